// The parts of the history that need no database: origin names, the rules for what is kept, and
// the export formats.
#include <chrono>
#include <cstdio>

#include "app/historystore.h"
#include "engine/text/text.h"

namespace quillara {

namespace {
// The position of each name is the numeric value of its HistoryOrigin, so shortcut3 stands last
// here as it does in the enum. These strings are also stored in the file: changing one would make
// rows already saved under it read back as window.
constexpr const char* kOriginNames[] = {"window", "shortcut1", "shortcut2", "selection",
                                        "typing", "hover",     "shortcut3"};
}  // namespace

// Indexes the table without a range check, so the value must be one of the declared enumerators.
const char* historyOriginName(HistoryOrigin origin) {
    return kOriginNames[static_cast<int>(origin)];
}

HistoryOrigin historyOriginFromName(const std::string& name) {
    for (int i = 0; i < static_cast<int>(std::size(kOriginNames)); ++i)
        if (name == kOriginNames[i]) return static_cast<HistoryOrigin>(i);
    return HistoryOrigin::window;
}

// The order of the tests decides the verdict when several apply: a blank text is emptyText even if
// its translation is blank too.
HistoryVerdict historyVerdict(const std::u16string& text, const std::u16string& translation,
                              const std::u16string& sourceLang, const std::u16string& targetLang) {
    if (text::trim(text).empty()) return HistoryVerdict::emptyText;
    if (text::trim(translation).empty()) return HistoryVerdict::failed;
    // An empty source language means undetermined, so it is not taken as equal to the target.
    if (!sourceLang.empty() && sourceLang == targetLang) return HistoryVerdict::sameLanguage;
    // Compared without outer blanks, so "OK" for the text "OK " counts as an echo.
    if (text::trim(translation) == text::trim(text)) return HistoryVerdict::echo;
    return HistoryVerdict::keep;
}

namespace {

// Quoting each field lets commas and line breaks stay in it as they are; a quote inside is
// doubled, so say "hi" becomes "say ""hi""".
std::string csvField(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string historyUtcTime(std::int64_t ms, HistoryTimeStyle style) {
    using namespace std::chrono;
    const sys_time<milliseconds> at{milliseconds(ms)};
    // floor rounds towards the past, which keeps the time of day between 0 and 24 hours even
    // before 1970: -1 ms gives 1969-12-31 and 23:59:59.
    const auto day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{floor<seconds>(at - day)};
    const char* format = style == HistoryTimeStyle::iso        ? "%04d-%02u-%02uT%02d:%02d:%02dZ"
                         : style == HistoryTimeStyle::readable ? "%04d-%02u-%02u %02d:%02d:%02d"
                                                               : "%04d%02u%02u-%02d%02d%02d";
    char buf[40];
    std::snprintf(buf, sizeof buf, format, int(date.year()), unsigned(date.month()), unsigned(date.day()),
                  int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count()));
    return buf;
}

bool exportHistory(HistoryStore& store, HistoryExportFormat format, std::ostream& out) {
    bool first = true;
    if (format == HistoryExportFormat::csv)
        out << "\xEF\xBB\xBF"
            << "time,source_lang,target_lang,source,translation,origin,starred\r\n";
    else
        out << "[";
    // Rows are written as they are read, so the whole history is not held here. Returning the
    // stream's state stops the walk at the first failed write.
    store.forEach([&](const HistoryEntry& e) {
        const std::string fields[] = {historyUtcTime(e.time, HistoryTimeStyle::iso),
                                      text::toUtf8(e.sourceLang),
                                      text::toUtf8(e.targetLang),
                                      text::toUtf8(e.sourceText),
                                      text::toUtf8(e.translation),
                                      historyOriginName(e.origin)};
        if (format == HistoryExportFormat::csv) {
            for (const auto& f : fields) out << csvField(f) << ',';
            out << (e.starred ? "1" : "0") << "\r\n";
        } else {
            // The separator goes before an entry, not after it, so no comma trails the last one.
            out << (first ? "\n" : ",\n") << "  {\"time\": " << text::jsonQuoted(fields[0])
                << ", \"source_lang\": " << text::jsonQuoted(fields[1])
                << ", \"target_lang\": " << text::jsonQuoted(fields[2])
                << ", \"source\": " << text::jsonQuoted(fields[3])
                << ", \"translation\": " << text::jsonQuoted(fields[4])
                << ", \"origin\": " << text::jsonQuoted(fields[5])
                << ", \"starred\": " << (e.starred ? "true" : "false") << "}";
        }
        first = false;
        return bool(out);
    });
    // With no entries the array closes at once as "[]".
    if (format == HistoryExportFormat::json) out << (first ? "]\n" : "\n]\n");
    // Flushing first lets an error in buffered output show in the returned state.
    out.flush();
    return bool(out);
}

}  // namespace quillara

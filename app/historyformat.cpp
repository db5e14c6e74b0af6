// The parts of the history that need no database: origin names, the rules for what is kept, and
// the export formats.
#include <cstdio>
#include <ctime>

#include "app/historystore.h"
#include "text/text.h"

namespace quillara {

namespace {
constexpr const char* kOriginNames[] = {"window", "shortcut1", "shortcut2", "selection", "typing", "hover"};
}  // namespace

const char* historyOriginName(HistoryOrigin origin) { return kOriginNames[static_cast<int>(origin)]; }

HistoryOrigin historyOriginFromName(const std::string& name) {
    for (int i = 0; i < static_cast<int>(std::size(kOriginNames)); ++i)
        if (name == kOriginNames[i]) return static_cast<HistoryOrigin>(i);
    return HistoryOrigin::window;
}

HistoryVerdict historyVerdict(const std::u16string& text, const std::u16string& translation,
                              const std::u16string& sourceLang, const std::u16string& targetLang) {
    if (text::trim(text).empty()) return HistoryVerdict::emptyText;
    if (text::trim(translation).empty()) return HistoryVerdict::failed;
    if (!sourceLang.empty() && sourceLang == targetLang) return HistoryVerdict::sameLanguage;
    if (text::trim(translation) == text::trim(text)) return HistoryVerdict::echo;
    return HistoryVerdict::keep;
}

namespace {

std::string isoTime(std::int64_t ms) {
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string csvField(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace

bool exportHistory(HistoryStore& store, HistoryExportFormat format, std::ostream& out) {
    bool first = true;
    if (format == HistoryExportFormat::csv)
        out << "\xEF\xBB\xBF" << "time,source_lang,target_lang,source,translation,origin,starred\r\n";
    else
        out << "[";
    store.forEach([&](const HistoryEntry& e) {
        const std::string fields[] = {isoTime(e.time), text::toUtf8(e.sourceLang), text::toUtf8(e.targetLang),
                                      text::toUtf8(e.sourceText), text::toUtf8(e.translation),
                                      historyOriginName(e.origin)};
        if (format == HistoryExportFormat::csv) {
            for (const auto& f : fields) out << csvField(f) << ',';
            out << (e.starred ? "1" : "0") << "\r\n";
        } else {
            out << (first ? "\n" : ",\n") << "  {\"time\": " << jsonString(fields[0])
                << ", \"source_lang\": " << jsonString(fields[1]) << ", \"target_lang\": " << jsonString(fields[2])
                << ", \"source\": " << jsonString(fields[3]) << ", \"translation\": " << jsonString(fields[4])
                << ", \"origin\": " << jsonString(fields[5]) << ", \"starred\": " << (e.starred ? "true" : "false")
                << "}";
        }
        first = false;
        return bool(out);
    });
    if (format == HistoryExportFormat::json) out << (first ? "]\n" : "\n]\n");
    out.flush();
    return bool(out);
}

}  // namespace quillara

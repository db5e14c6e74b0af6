#include "ocr/screentext.h"

#include <allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "engine/text/text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

namespace quillara::ocr {

namespace {

// Language-table codes and the Tesseract models for them. Every language of the table has one.
const std::map<std::string_view, std::vector<std::string>>& modelTable() {
    static const std::map<std::string_view, std::vector<std::string>> table = {
        {"ko", {"kor"}},
        {"ja", {"jpn", "jpn_vert"}},
        {"en", {"eng"}},
        {"zh-hans", {"chi_sim", "chi_sim_vert"}},
        {"zh-hant", {"chi_tra", "chi_tra_vert"}},
        {"es", {"spa"}},
        {"fr", {"fra"}},
        {"de", {"deu"}},
        {"it", {"ita"}},
        {"nl", {"nld"}},
        {"ru", {"rus"}},
        {"pl", {"pol"}},
        {"vi", {"vie"}},
        {"th", {"tha"}},
        {"id", {"ind"}},
        {"ms", {"msa"}},
        {"tl", {"fil"}},
        {"ceb", {"ceb"}},
        {"jv", {"jav"}},
        {"hi", {"hin"}},
        {"mr", {"mar"}},
        {"ne", {"nep"}},
        {"bn", {"ben"}},
        {"gu", {"guj"}},
        {"pa", {"pan"}},
        {"ta", {"tam"}},
        {"te", {"tel"}},
        {"ml", {"mal"}},
        {"si", {"sin"}},
        {"ur", {"urd"}},
        {"ar", {"ara"}},
        {"fa", {"fas"}},
        {"he", {"heb"}},
        {"my", {"mya"}},
        {"km", {"khm"}},
        {"ka", {"kat"}},
        {"hy", {"hye"}},
        {"be", {"bel"}},
        {"bg", {"bul"}},
        {"sr", {"srp"}},
        {"kk", {"kaz"}},
        {"uz", {"uzb"}},
        {"az", {"aze"}},
        {"hr", {"hrv"}},
        {"sk", {"slk"}},
        {"sl", {"slv"}},
        {"hu", {"hun"}},
        {"et", {"est"}},
        {"lv", {"lav"}},
        {"lt", {"lit"}},
        {"ca", {"cat"}},
        {"eu", {"eus"}},
        {"sw", {"swa"}},
    };
    return table;
}

// Text is scaled so that a line is about this many pixels high (the LSTM models read lines of
// about this size best); a line already that large is left as it is.
constexpr double kTargetLineSize = 40.0;
constexpr double kMaxScale = 4.0;
// White margin around the picture: text touching the edge of a region is often cut off by the
// page layout otherwise.
constexpr int kBorder = 12;

struct PixDeleter {
    void operator()(Pix* p) const {
        if (p) pixDestroy(&p);
    }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

std::u32string decode(std::string_view s) {
    const auto points = text::codePoints(text::fromUtf8(s));
    return std::u32string(points.begin(), points.end());
}

// Chinese characters, kana and the CJK punctuation and full-width forms: text written without
// spaces between words. (Hangul is not: Korean puts spaces between words.)
bool unspaced(char32_t c) {
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Trims the line and drops the spaces the recogniser puts between Chinese or Japanese characters.
std::string tidyLine(std::string_view line) {
    const std::u32string s = decode(line);
    std::u16string out;
    auto isSpace = [](char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r'; };
    std::size_t begin = 0, end = s.size();
    while (begin < end && isSpace(s[begin])) ++begin;
    while (end > begin && isSpace(s[end - 1])) --end;
    for (std::size_t i = begin; i < end; ++i) {
        if (isSpace(s[i])) {
            std::size_t j = i;
            while (j < end && isSpace(s[j])) ++j;
            if (!(unspaced(s[i - 1]) && unspaced(s[j]))) out += u' ';
            i = j - 1;
            continue;
        }
        text::appendCodePoint(out, s[i]);
    }
    return text::toUtf8(out);
}

char32_t firstChar(std::string_view s) {
    const std::u32string points = decode(s);
    return points.empty() ? 0 : points.front();
}

char32_t lastChar(std::string_view s) {
    const std::u32string points = decode(s);
    return points.empty() ? 0 : points.back();
}

// True when `line` ends with a sentence's final punctuation, closing quotes and brackets aside.
bool endsSentence(std::string_view line) {
    std::u32string s = decode(line);
    while (!s.empty() && std::u32string_view(U"\"')]」』）”’").find(s.back()) != std::u32string_view::npos)
        s.pop_back();
    return !s.empty() && std::u32string_view(U".!?。！？…").find(s.back()) != std::u32string_view::npos;
}

double median(std::vector<int> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

std::vector<std::string> modelsForLanguage(std::string_view code) {
    const auto& table = modelTable();
    const auto it = table.find(code);
    return it == table.end() ? std::vector<std::string>{} : it->second;
}

std::string defaultModelDir() {
    // Debian's tesseract-ocr-* packages install here (TESSDATA_PREFIX overrides it, as for
    // Tesseract's own tools).
    if (const char* env = std::getenv("TESSDATA_PREFIX"); env && *env) return env;
#ifdef _WIN32
    // The Windows folder carries its models in tessdata\ beside the programs.
    std::wstring exe(32768, L'\0');
    exe.resize(GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size())));
    return (std::filesystem::path(exe).parent_path() / "tessdata").string();
#else
    return "/usr/share/tesseract-ocr/5/tessdata";
#endif
}

std::vector<std::string> installedLanguages(const std::vector<std::string>& codes,
                                            const std::string& modelDir) {
    std::vector<std::string> out;
    for (const std::string& code : codes) {
        if (std::find(out.begin(), out.end(), code) != out.end()) continue;
        const std::vector<std::string> models = modelsForLanguage(code);
        if (models.empty()) continue;
        const bool all = std::all_of(models.begin(), models.end(), [&](const std::string& model) {
            std::error_code error;
            return std::filesystem::is_regular_file(
                std::filesystem::path(modelDir) / (model + ".traineddata"), error);
        });
        if (all) out.push_back(code);
    }
    return out;
}

std::string joinLines(const std::vector<Line>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.text.empty()) continue;
        if (!out.empty()) {
            const Line& prev = lines[i - 1];
            bool join = false;
            if (prev.block == line.block && prev.vertical == line.vertical && !prev.text.empty()) {
                // The block's far edge along the lines: the end of its longest line.
                int edge = 0;
                for (const Line& l : lines)
                    if (l.block == line.block) edge = std::max(edge, line.vertical ? l.bottom : l.right);
                const int prevEnd = line.vertical ? prev.bottom : prev.right;
                const int size = line.vertical ? prev.right - prev.left : prev.bottom - prev.top;
                // Gap between the lines across them: a blank line's worth or more is a new paragraph.
                const int gap = line.vertical ? prev.left - line.right : line.top - prev.bottom;
                // The previous line wrapped when this line's first word would not have fitted in
                // the room left at its end (a space's worth of slack for measuring).
                const bool wrapped = edge - prevEnd < line.nextUnitSize + size / 2;
                // A line that ends a sentence is taken as a line of its own (chat messages, list
                // items); a paragraph whose sentence happened to end at the edge keeps a break.
                join = wrapped && gap < size && !endsSentence(prev.text);
            }
            if (join) {
                const bool space = !(unspaced(lastChar(out)) && unspaced(firstChar(line.text)));
                if (space) out += ' ';
            } else {
                out += '\n';
            }
        }
        out += line.text;
    }
    return out;
}

// The models of one set of languages, loaded.
struct ScreenText::Engine {
    std::string languages;  // Tesseract's form: "kor+jpn+jpn_vert"
    tesseract::TessBaseAPI api;
};

// A picture in recognition's form: 8-bit grey.
struct ScreenText::Pixels {
    PixPtr pix;
};

ScreenText::ScreenText() : ScreenText(Options{}) {}

ScreenText::ScreenText(Options options) : m_options(std::move(options)) {
    // Leptonica writes its warnings to standard error; failures come back as results instead.
    setMsgSeverity(L_SEVERITY_NONE);
    m_idleWatcher = std::thread([this] { watchIdle(); });
}

ScreenText::~ScreenText() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_idleWatcher.join();
}

bool ScreenText::loaded() const {
    std::lock_guard lock(m_mutex);
    return m_engine != nullptr;
}

void ScreenText::watchIdle() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_engine) {
            m_wake.wait(lock);
            continue;
        }
        const auto due = m_lastUse + m_options.idleTime;
        if (std::chrono::steady_clock::now() >= due) {
            m_engine.reset();
#if defined(__GLIBC__)
            // The models' memory is many small blocks; hand the freed pages back to the system
            // so that an idle program really is small again.
            malloc_trim(0);
#endif
            continue;
        }
        m_wake.wait_until(lock, due);
    }
}

Result ScreenText::recognize(const ImageView& image, const std::vector<std::string>& languages) {
    if (!image.data || image.width <= 0 || image.height <= 0)
        return {Status::BadImage, {}, "the picture is empty"};
    const int bytesPerPixel = image.format == PixelFormat::Gray8 ? 1 : 4;
    if (image.width > kMaxSide || image.height > kMaxSide ||
        std::int64_t(image.width) * image.height > kMaxPixels)
        return {Status::BadImage, {}, "the picture is too large"};
    if (image.bytesPerLine < image.width * bytesPerPixel)
        return {Status::BadImage, {}, "the picture's lines are shorter than its width"};
    Pixels pixels{PixPtr(pixCreate(image.width, image.height, 8))};
    if (!pixels.pix) return {Status::Failed, {}, "out of memory"};
    l_uint32* data = pixGetData(pixels.pix.get());
    const int wpl = pixGetWpl(pixels.pix.get());
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.data + std::ptrdiff_t(y) * image.bytesPerLine;
        l_uint32* dst = data + std::ptrdiff_t(y) * wpl;
        for (int x = 0; x < image.width; ++x) {
            int grey;
            if (image.format == PixelFormat::Gray8) {
                grey = src[x];
            } else {
                std::uint32_t px;
                std::memcpy(&px, src + 4 * x, 4);
                grey = (299 * int((px >> 16) & 0xFF) + 587 * int((px >> 8) & 0xFF) + 114 * int(px & 0xFF)) /
                       1000;
            }
            SET_DATA_BYTE(dst, x, grey);
        }
    }
    return run(pixels, languages);
}

Result ScreenText::recognizeFile(const std::string& path, const std::vector<std::string>& languages) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {Status::BadImage, {}, "no such file: " + path};
    l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
    // The header first, so that a huge picture is refused before it is decoded.
    if (pixReadHeader(path.c_str(), &format, &w, &h, &bps, &spp, &cmap) != 0 || w <= 0 || h <= 0)
        return {Status::BadImage, {}, "not a picture file: " + path};
    if (w > kMaxSide || h > kMaxSide || std::int64_t(w) * h > kMaxPixels)
        return {Status::BadImage, {}, "the picture is too large: " + path};
    PixPtr read(pixRead(path.c_str()));
    if (!read) return {Status::BadImage, {}, "cannot read the picture: " + path};
    // Colour pictures turn grey with the same weights as the screen's pixels do in `recognize`,
    // so that a screenshot saved to a file reads the same as the region itself.
    Pixels pixels{PixPtr(pixGetDepth(read.get()) == 32
                             ? pixConvertRGBToGray(read.get(), 0.299f, 0.587f, 0.114f)
                             : pixConvertTo8(read.get(), 0))};
    if (!pixels.pix) return {Status::BadImage, {}, "cannot read the picture: " + path};
    return run(pixels, languages);
}

Result ScreenText::run(Pixels& pixels, const std::vector<std::string>& languages) {
    // Tesseract's form of the languages, in the order given (the first is tried first).
    std::string wanted;
    std::vector<std::string> seen;
    for (const std::string& code : languages.empty() ? std::vector<std::string>{"ko", "ja"} : languages) {
        const auto models = modelsForLanguage(code);
        if (models.empty()) return {Status::NoModel, {}, "no text recognition for language '" + code + "'"};
        for (const std::string& model : models) {
            if (std::find(seen.begin(), seen.end(), model) != seen.end()) continue;
            seen.push_back(model);
            const auto file = std::filesystem::path(m_options.modelDir) / (model + ".traineddata");
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec))
                return {Status::NoModel, {}, "the recognition model " + file.string() + " is not installed"};
            if (!wanted.empty()) wanted += '+';
            wanted += model;
        }
    }

    Pix* pix = pixels.pix.get();
    // Light text on a dark background is turned round: the models read dark on light. The
    // background is the commonest grey level.
    {
        NUMA* hist = pixGetGrayHistogram(pix, 1);
        l_float32 mode = 255;
        if (hist) {
            l_int32 index = 0;
            numaGetMax(hist, nullptr, &index);
            mode = static_cast<l_float32>(index);
            numaDestroy(&hist);
        }
        if (mode < 128) pixInvert(pix, pix);
    }
    PixPtr framed(pixAddBorder(pix, kBorder, 255));
    if (!framed) return {Status::Failed, {}, "out of memory"};

    std::lock_guard lock(m_mutex);
    m_lastUse = std::chrono::steady_clock::now();
    if (!m_engine || m_engine->languages != wanted) {
        m_engine.reset();
        auto engine = std::make_unique<Engine>();
        engine->languages = wanted;
        // Its progress notes and load errors would otherwise go to standard error; a failed load
        // comes back as this call's result instead.
        engine->api.SetVariable("debug_file", "/dev/null");
        if (engine->api.Init(m_options.modelDir.c_str(), wanted.c_str(), tesseract::OEM_LSTM_ONLY) != 0)
            return {Status::NoModel, {}, "cannot load the recognition models " + wanted};
        // Init succeeds when any one of the models loads; recognition with the others missing
        // would read text of one language as another's, so every model must have loaded.
        std::vector<std::string> loaded;
        engine->api.GetLoadedLanguagesAsVector(&loaded);
        for (const std::string& model : seen)
            if (std::find(loaded.begin(), loaded.end(), model) == loaded.end())
                return {Status::NoModel, {}, "the recognition model " + model + ".traineddata is unusable"};
        engine->api.SetPageSegMode(tesseract::PSM_AUTO);
        m_engine = std::move(engine);
        m_wake.notify_all();
    }
    tesseract::TessBaseAPI& api = m_engine->api;

    // The size and direction of the text, from the page layout of the picture as it is: the short
    // side of each line's box (a line's height, a vertical column's width), and whether vertical
    // columns cover more of the picture than horizontal lines.
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(framed.get());
    api.SetSourceResolution(300);
    double scale = 1.0;
    bool vertical = false;
    {
        std::unique_ptr<tesseract::PageIterator> layout(api.AnalyseLayout());
        std::vector<int> sizes;
        long long verticalArea = 0, horizontalArea = 0;
        if (layout && !layout->Empty(tesseract::RIL_TEXTLINE)) {
            do {
                int l, t, r, b;
                if (!layout->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b)) continue;
                sizes.push_back(std::min(r - l, b - t));
                (b - t > 2 * (r - l) ? verticalArea : horizontalArea) += (long long)(r - l) * (b - t);
            } while (layout->Next(tesseract::RIL_TEXTLINE));
        }
        vertical = verticalArea > horizontalArea;
        const double size = median(sizes);
        if (size > 0 && size < kTargetLineSize) scale = std::min(kMaxScale, kTargetLineSize / size);
    }
    PixPtr scaled;
    if (scale > 1.0) {
        const double area = double(pixGetWidth(framed.get())) * pixGetHeight(framed.get()) * scale * scale;
        if (area > double(kMaxPixels)) scale = std::max(1.0, std::sqrt(double(kMaxPixels) / area) * scale);
        scaled.reset(pixScaleGrayLI(framed.get(), float(scale), float(scale)));
        if (!scaled) return {Status::Failed, {}, "out of memory"};
    }
    // Reads the picture as one block of text in the layout's direction: a screen region is one
    // block, and read as such a short word is not broken into pieces the way the full page
    // layout breaks small text. False when recognition failed.
    std::vector<Line> lines;
    auto read = [&](bool columns, std::vector<Line>& into) {
        api.SetPageSegMode(columns ? tesseract::PSM_SINGLE_BLOCK_VERT_TEXT : tesseract::PSM_SINGLE_BLOCK);
        api.SetImage(scaled ? scaled.get() : framed.get());
        api.SetSourceResolution(300);
        if (api.Recognize(nullptr) != 0) return false;
        std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
        int block = -1;
        if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
            do {
                if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) ++block;
                std::unique_ptr<char[]> raw(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                Line line;
                line.text = tidyLine(raw ? std::string_view(raw.get()) : std::string_view());
                if (line.text.empty()) continue;
                it->BoundingBox(tesseract::RIL_TEXTLINE, &line.left, &line.top, &line.right, &line.bottom);
                line.block = block;
                line.vertical = columns;
                // The first word's share of the line (one character of Chinese or Japanese): the
                // recogniser's own word boxes split Korean words into syllables.
                const std::u32string chars = decode(line.text);
                const std::size_t firstSpace =
                    unspaced(chars[0]) ? 1 : std::min(chars.find(U' '), chars.size());
                const int extent = columns ? line.bottom - line.top : line.right - line.left;
                line.nextUnitSize = int(double(extent) * double(firstSpace) / double(chars.size()));
                into.push_back(std::move(line));
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
        return true;
    };
    if (!read(vertical, lines)) {
        api.Clear();
        return {Status::Failed, {}, "text recognition failed"};
    }
    api.Clear();
    m_lastUse = std::chrono::steady_clock::now();
    return {Status::Ok, joinLines(lines), {}};
}

}  // namespace quillara::ocr

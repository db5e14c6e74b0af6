// Screen text recognition: the text in a picture of part of the screen, in the languages of the
// current pair, over Tesseract's LSTM models. Plain C++; no Qt.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quillara::ocr {

// The Tesseract models that recognise language `code` (a code of the language table): {"kor"},
// {"jpn", "jpn_vert"} for Japanese (horizontal and vertical), … Empty for a code without a model.
std::vector<std::string> modelsForLanguage(std::string_view code);

// The folder with the `.traineddata` files the system's Tesseract uses.
std::string defaultModelDir();

// Those of `codes` whose every model is in `modelDir`, in order, without repeats: what a
// recognition of a pair's languages can use here.
std::vector<std::string> installedLanguages(const std::vector<std::string>& codes,
                                            const std::string& modelDir = defaultModelDir());

enum class PixelFormat {
    Gray8,  // one byte a pixel
    Rgb32,  // one 32-bit word a pixel, 0xAARRGGBB in native byte order (alpha ignored)
};

// Pixels the caller owns; read during `recognize` only.
struct ImageView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    PixelFormat format = PixelFormat::Rgb32;
};

enum class Status {
    Ok,        // `text` holds what was recognised (empty when the picture has no text)
    BadImage,  // the picture is empty, unreadable or too large
    NoModel,   // a language has no model, or its file is missing or unusable
    Failed,    // recognition itself failed
};

struct Result {
    Status status = Status::Failed;
    std::string text;     // UTF-8; lines separated by "\n", no trailing line break
    std::string problem;  // for the user when status is not Ok
};

// One line of recognised text with its box in the picture recognition saw.
struct Line {
    std::string text;  // UTF-8, without line break
    int left = 0, top = 0, right = 0, bottom = 0;
    int block = 0;          // lines of one block share this number
    int nextUnitSize = 0;   // extent along the line of this line's first word (first character for
                            // Chinese and Japanese): what would have had to fit on the line before
    bool vertical = false;  // a column of vertical text (read top to bottom, columns right to left)
};

// Joins recognised lines into the text: lines of one paragraph that wrapped at the block's edge
// become one line (with a space, or none between Chinese or Japanese characters), and lines that
// ended early or stand apart keep their line break. Lines are in reading order.
std::string joinLines(const std::vector<Line>& lines);

// The largest picture accepted, in pixels a side and in total.
constexpr int kMaxSide = 16384;
constexpr std::int64_t kMaxPixels = std::int64_t(64) << 20;

class ScreenText {
public:
    struct Options {
        std::string modelDir = defaultModelDir();
        // The models are released when no recognition ran for this long (as the translation model).
        std::chrono::milliseconds idleTime = std::chrono::seconds(180);
    };

    ScreenText();
    explicit ScreenText(Options options);
    ~ScreenText();
    ScreenText(const ScreenText&) = delete;
    ScreenText& operator=(const ScreenText&) = delete;

    // Recognises the text of `image` in `languages` (codes of the language table; empty means
    // "ko" and "ja"). Callable from any thread; calls run one at a time. Loads the models on first
    // use and when the languages change.
    Result recognize(const ImageView& image, const std::vector<std::string>& languages);
    // The same for a picture file (PNG, JPEG, BMP, …).
    Result recognizeFile(const std::string& path, const std::vector<std::string>& languages);

    // True while models are loaded.
    bool loaded() const;

private:
    struct Engine;
    struct Pixels;
    Result run(Pixels& pixels, const std::vector<std::string>& languages);
    void watchIdle();

    Options m_options;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::unique_ptr<Engine> m_engine;
    std::chrono::steady_clock::time_point m_lastUse;
    bool m_stopping = false;
    std::thread m_idleWatcher;
};

}  // namespace quillara::ocr

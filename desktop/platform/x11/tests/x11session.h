// The X11 end-to-end tests' world: an Xvfb of their own, the real `quillara` and other X clients
// in their own processes, and a harness connection that acts as the user (XTest) and looks at the
// screen (windows, pixels, the bell, the clipboard through xclip). Every wait is bounded.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

typedef struct _XDisplay Display;

namespace quillara::x11test {

inline constexpr int kScreenWidth = 1920, kScreenHeight = 1080;

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
};

// What the engine makes of `text` for a user of `me` with a partner of `partner` (the same model and
// pipeline through the command line), so the tests know the translation to look for.
QString expectedTranslation(const QString& text, const QString& me = "ko", const QString& partner = "ja");

// Waits until `done` holds, checking every 10 ms, for at most `timeoutMs`; true when it held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

class X11Session {
public:
    // Starts Xvfb (kScreenWidth x kScreenHeight, 24-bit) with `dpi` in Xft.dpi when not 0; a new settings
    // folder whose preferences hold `myLang` and `partnerLang`.
    explicit X11Session(int dpi = 0, const QString& myLang = "ko", const QString& partnerLang = "ja");
    ~X11Session();

    bool ok() const { return m_display != nullptr; }
    // Ends the X server at once (SIGKILL), as a crash of the server would; the harness connection goes too.
    void killServer();
    QProcess* process(const QString& name) const {
        const auto it = m_processes.find(name);
        return it == m_processes.end() ? nullptr : it->second.get();
    }
    Display* display() const { return m_display; }
    QString displayName() const { return m_displayName; }
    QProcessEnvironment env() const;
    QString dir() const { return m_dir.path(); }

    // Processes (all stopped when the session ends).
    QProcess* start(const QString& program, const QStringList& args, const QString& name,
                    const QStringList& extraEnv = {});
    bool startQuillara(const QStringList& extraEnv = {});
    // The program's settings file as text.
    QString settings() const;
    QString log() const;
    // The program's data folder (its history lives there) for this session.
    QString dataDir() const { return m_dir.filePath("data"); }
    bool waitLog(const QString& line, int timeoutMs);
    int logCount(const QString& line) const;
    // Our test application; `state()` reads what it holds.
    bool startTestApp(const QString& label, const QString& line, const QString& multi);
    std::map<QString, QString> state() const;
    QString field(const QString& name) const;
    Geometry widget(const QString& name) const;
    // A session bus with the accessibility bus on it (for AT-SPI); false when it cannot start.
    bool startAccessibilityBus();

    // The user's hands (XTest on the harness connection).
    void move(int x, int y);
    void button(int button, bool down);
    void click(int x, int y, int count = 1);
    void drag(int x0, int y0, int x1, int y1);
    // Presses the keys in order and releases them in reverse, e.g. {"Control_L", "k"}; with `holdMs`
    // the keys stay down that long, as a person's fingers do (the release then comes well after the
    // program has reacted to the press).
    void chord(const QStringList& keys, int holdMs = 0);
    void type(const QString& asciiText);
    // Holds a key grab on the root window, as another program with that shortcut does.
    bool grabKey(const char* keysym, unsigned int modifiers);
    // The same for exactly these modifiers (no lock variants).
    bool grabKeyExactly(const char* keysym, unsigned int modifiers);
    // Whether a key grab would succeed now (no other client holds it); leaves nothing grabbed.
    bool keyGrabbable(const char* keysym, unsigned int modifiers);

    // The screen.
    unsigned long findWindow(const QString& name) const;
    // Asks a window to close, as its title bar's close button does (WM_DELETE_WINDOW).
    void closeWindow(unsigned long window);
    // The title of the window the window manager names active.
    QString activeWindowName() const;
    Geometry geometry(unsigned long window) const;
    bool viewable(const QString& overlay) const;
    Geometry overlay(const QString& overlay) const;
    // Pixels of a screen rectangle as 0xRRGGBB.
    std::vector<uint32_t> pixels(const Geometry& g) const;
    bool savePng(const Geometry& g, const QString& file) const;
    // Bell notifications seen so far.
    int bells();

    // The CLIPBOARD through xclip: an owner process holding `bytes` as `target`; the bytes of a target.
    bool ownClipboard(const QByteArray& bytes, const QString& target = "UTF8_STRING");
    std::optional<QByteArray> readClipboard(const QString& target = "UTF8_STRING") const;
    // Takes the CLIPBOARD for a window of the harness that never answers a request (a hung owner).
    bool ownClipboardAndHang();
    // Resident memory of a process in KiB; 0 when unknown.
    static long rssKiB(qint64 pid);
    // How many windows hang directly under the root window.
    int topLevelWindows() const;

private:
    QTemporaryDir m_dir;
    pid_t m_xvfb = 0;
    QString m_displayName;
    Display* m_display = nullptr;
    int m_xkbEvent = 0;
    int m_bells = 0;
    std::map<QString, std::unique_ptr<QProcess>> m_processes;
    QString m_stateFile;
    QString m_busAddress;
    QProcess* m_quillara = nullptr;
};

}  // namespace quillara::x11test

// `quillara-cli agent`: the desktop agent on the scripted desktop of the tests, driven by JSON
// lines (what the user does, what the foreground application holds and answers, the clock) and
// answering with its transcript as JSON lines. The format is in docs/agent-scenarios.md.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

#include "desktop/core/hotkeys.h"
#include "desktop/core/testing/agentharness.h"
#include "desktop/overlay/overlay.h"
#include "tools/cli/command.h"

namespace quillara::cli {
namespace {

namespace dt = quillara::desktop::testing;
using quillara::desktop::Point;
using quillara::desktop::Rect;

// A fault in the scenario line itself. runAgent() catches it apart from other exceptions and puts
// the line number before the message, so the text here need not name the line.
struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a real desktop could hold; a line outside these bounds is an error line, so that a typo or
// a hostile number cannot make the run take gigabytes or hours.
constexpr int kMaxCoordinate = 32767;      // screen coordinates, either sign
constexpr int kMaxDpi = overlay::kMaxDpi;  // a scale of 5
constexpr int kMaxMonitors = 64;
// Checked against "size" only, where a short line can ask for a large block. Data written out in
// the line is already bounded by kMaxLineBytes.
constexpr int kMaxClipboardBytes = 16 << 20;  // one clipboard format's data
constexpr int kMaxMs = 24 * 60 * 60 * 1000;   // one advance, one answer's delay: a day
constexpr uint32_t kMaxClock = 1u << 31;      // the scenario's clock: about 24 days
constexpr int kMaxClicks = 100;               // one click line
constexpr int kMaxNotches = 10000;            // one wheel line, either way
constexpr int kMaxLockedTries = 100000;       // failed attempts to open the clipboard
// Counted in bytes of the raw input, before any JSON is parsed.
constexpr std::size_t kMaxLineBytes = std::size_t(1) << 20;

// Passes the length explicitly, so a U+0000 inside the string does not cut it short.
std::u16string u16(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())};
}
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// A missing key and an explicit null both fail the string test, so callers with an optional field
// ask contains() first. An empty string is accepted.
std::u16string text(const QJsonObject& o, const char* key) {
    if (!o.value(key).isString()) throw ScenarioError(std::string("\"") + key + "\" must be a string");
    return u16(o.value(key).toString());
}

// A whole number of JSON from `min` to `max` (the range is checked before any conversion: a
// double out of range has no integer value to convert to).
int64_t integer(const QJsonValue& v, const char* what, int64_t min, int64_t max) {
    const double d = v.toDouble();
    if (!v.isDouble() || std::trunc(d) != d || d < double(min) || d > double(max))
        throw ScenarioError(std::string(what) + " must be an integer from " + std::to_string(min) + " to " +
                            std::to_string(max));
    return static_cast<int64_t>(d);
}

// For values with no narrower limit of their own: anything a 32-bit integer holds.
int integer(const QJsonValue& v, const char* what) {
    return static_cast<int>(
        integer(v, what, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int coordinate(const QJsonValue& v, const char* what) {
    return static_cast<int>(integer(v, what, -kMaxCoordinate, kMaxCoordinate));
}

// Exactly two entries are required. Both pass through coordinate(), so 32767 is accepted and 32768
// is not.
Point point(const QJsonObject& o, const char* key) {
    const QJsonArray a = o.value(key).toArray();
    if (!o.value(key).isArray() || a.size() != 2)
        throw ScenarioError(std::string("\"") + key + "\" must be [x, y]");
    const std::string what = std::string("\"") + key + "\"";
    return {coordinate(a[0], what.c_str()), coordinate(a[1], what.c_str())};
}

// Null and a missing field both mean no rectangle. The order of the edges is not checked here; the
// "monitors" branch, which needs a real area, tests that itself.
std::optional<Rect> rect(const QJsonValue& v, const char* what) {
    if (v.isNull() || v.isUndefined()) return std::nullopt;
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 4)
        throw ScenarioError(std::string(what) + " must be [left, top, right, bottom] or null");
    return Rect{coordinate(a[0], what), coordinate(a[1], what), coordinate(a[2], what),
                coordinate(a[3], what)};
}

// Key names of the scenario format: what keyName() shows, plus the keys it has no name for.
int keyCode(const QJsonValue& v) {
    // A number is taken as the key code itself, which reaches keys that have no name.
    if (v.isDouble()) return static_cast<int>(integer(v, "a key code", 1, 254));
    const std::string name = v.toString().toStdString();
    // Looked up before keyName(), so these spellings win. Case matters: "Enter" is found here,
    // "enter" is not.
    static const std::map<std::string, int> extra = {{"Ctrl", 0x11},   {"Alt", 0x12},     {"Shift", 0x10},
                                                     {"Win", 0x5B},    {"RWin", 0x5C},    {"Enter", 0x0D},
                                                     {"Esc", 0x1B},    {"Tab", 0x09},     {"Backspace", 0x08},
                                                     {"Delete", 0x2E}, {"CapsLock", 0x14}};
    if (auto it = extra.find(name); it != extra.end()) return it->second;
    // Inverts keyName() by trying each code; the lowest code with that name wins. The empty test
    // keeps a value that is neither string nor number from matching a code whose name is empty.
    for (int code = 0; code < 256; ++code)
        if (!name.empty() && quillara::desktop::keyName(code) == name) return code;
    throw ScenarioError("unknown key " + (name.empty() ? std::string("(not a string or number)") : name));
}

// A missing field is an empty list, but null is refused. Every key is resolved before the list is
// returned, so callers change no held key when one name is unknown.
std::vector<int> keyList(const QJsonValue& v) {
    std::vector<int> keys;
    if (v.isUndefined()) return keys;
    if (!v.isArray()) throw ScenarioError("\"hold\" must be a list of keys");
    for (const auto& k : v.toArray()) keys.push_back(keyCode(k));
    return keys;
}

// Converts the JSON arguments of a "call" line, going down into lists and maps. A bad number at
// any depth refuses the whole line before the call is made.
channels::Value value(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Bool:
            return channels::Value(v.toBool());
        case QJsonValue::Double: {
            // The channels carry 32- and 64-bit integers only; 2^53 is the last double that
            // stands for one integer exactly.
            const int64_t n = integer(v, "a number in \"args\"", -(int64_t(1) << 53), int64_t(1) << 53);
            // Takes the narrower type whenever the number fits: 2147483647 goes out as 32 bits,
            // 2147483648 as 64.
            if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
                return channels::Value(static_cast<int32_t>(n));
            return channels::Value(n);
        }
        case QJsonValue::String:
            return channels::Value(v.toString().toStdString());
        case QJsonValue::Array: {
            channels::List list;
            for (const auto& item : v.toArray()) list.push_back(value(item));
            return channels::Value(std::move(list));
        }
        case QJsonValue::Object: {
            channels::Map map;
            const QJsonObject o = v.toObject();
            for (auto it = o.begin(); it != o.end(); ++it) map[it.key().toStdString()] = value(it.value());
            return channels::Value(std::move(map));
        }
        default:
            // Null, and "args" left out altogether, become a default-constructed value.
            return {};
    }
}

// Builds an element and, by recursion, its chain of parents, which ends at the first missing or
// null "parent". Each call makes new objects, so equal descriptions still give distinct elements.
std::shared_ptr<dt::FakeElement> element(const QJsonValue& v) {
    if (v.isNull() || v.isUndefined()) return nullptr;
    if (!v.isObject()) throw ScenarioError("an element must be an object or null");
    const QJsonObject o = v.toObject();
    auto e = std::make_shared<dt::FakeElement>();
    e->id = o.value("id").toString().toStdString();
    // The presence of "text" is what turns the text pattern on, so an empty string gives an
    // element that has the pattern but no content.
    if (o.contains("text")) e->textPattern = true, e->paragraph = text(o, "text");
    if (o.contains("value")) e->value = text(o, "value");
    if (o.contains("name")) e->name = text(o, "name");
    if (o.contains("type")) e->controlType = integer(o.value("type"), "\"type\"");
    e->bounds = rect(o.value("bounds"), "\"bounds\"");
    e->parent = element(o.value("parent"));
    return e;
}

// The field is required: a missing or non-string "window" reads as an empty string and ends in the
// error.
dt::FakePlatform::Window window(const QJsonObject& o) {
    const QString w = o.value("window").toString();
    if (w == "app") return dt::FakePlatform::Window::App;
    if (w == "main") return dt::FakePlatform::Window::Main;
    if (w == "none") return dt::FakePlatform::Window::None;
    if (w == "other") return dt::FakePlatform::Window::Other;
    throw ScenarioError("\"window\" must be \"app\", \"main\", \"other\" or \"none\"");
}

// The delay is left at 0 or its default here, because the "translator" branch sets it on all
// answers afterwards.
dt::TranslatorAnswer answer(const QJsonValue& v) {
    dt::TranslatorAnswer a;
    if (v.isString()) {
        a.text = u16(v.toString());
        return a;
    }
    // Null is an answer in its own right, so it is tested before toObject(), which would turn it
    // into an empty object and lead to the error below.
    if (v.isNull()) return {dt::TranslatorAnswer::Null, u"", "", 0};
    const QJsonObject o = v.toObject();
    // "error" is looked at first and wins if "notImplemented" is present too. An object with
    // neither, or with "notImplemented" false, is refused.
    if (o.contains("error"))
        return {dt::TranslatorAnswer::Error, u"", o.value("error").toString().toStdString(), 0};
    if (o.value("notImplemented").toBool()) return {dt::TranslatorAnswer::NotImplemented, u"", "", 0};
    throw ScenarioError("an answer is a string, null, {\"error\": CODE} or {\"notImplemented\": true}");
}

// Holds one harness for the whole input, so each line acts on what the earlier ones left. The
// caller alternates run() and flush(), reports failures through error(), and finishes with
// startIfNeverStarted() and a last flush().
class Scenario {
public:
    // Carries out one line. The first group of operations only changes the fake platform or the
    // translator and does not start the agent; the rest go through ensureStarted(), except "stop".
    // Faults leave as exceptions for the caller to report.
    void run(const std::string& line) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        if (error.error != QJsonParseError::NoError)
            throw ScenarioError("bad JSON: " + error.errorString().toStdString());
        if (!doc.isObject()) throw ScenarioError("expected an object");
        const QJsonObject o = doc.object();
        // A missing or non-string "op" becomes an empty string, matches no branch and is reported
        // at the end of the chain.
        const std::string op = o.value("op").toString().toStdString();
        auto& p = h.platform;
        // Set-up that the agent reads when it is built (allowed at any time; it applies from then on).
        if (op == "settings") {
            const QJsonObject values = o.value("values").toObject();
            // Merges into the settings: names not listed keep their earlier values.
            for (auto it = values.begin(); it != values.end(); ++it)
                p.settings[it.key().toStdString()] = static_cast<uint32_t>(
                    integer(it.value(), "a setting", 0, std::numeric_limits<uint32_t>::max()));
        } else if (op == "monitors") {
            const QJsonArray list = o.value("list").toArray();
            if (list.isEmpty()) throw ScenarioError("\"list\" needs at least one monitor");
            if (list.size() > kMaxMonitors)
                throw ScenarioError("\"list\" holds at most " + std::to_string(kMaxMonitors) + " monitors");
            // Collected apart and moved in only when all entries have passed, so a bad monitor
            // leaves the previous set in place.
            std::vector<dt::FakeMonitor> monitors;
            for (const auto& m : list) {
                const QJsonObject mo = m.toObject();
                const auto bounds = rect(mo.value("bounds"), "\"bounds\"");
                if (!bounds) throw ScenarioError("a monitor needs \"bounds\"");
                // [0, 0, 1920, 1080] passes; [1920, 0, 0, 1080] has its right edge left of its
                // left edge and is refused.
                if (bounds->right <= bounds->left || bounds->bottom <= bounds->top)
                    throw ScenarioError("a monitor's \"bounds\" must have a width and a height");
                const int dpi = mo.contains("dpi")
                                    ? static_cast<int>(integer(mo.value("dpi"), "\"dpi\"", 1, kMaxDpi))
                                    : 96;
                monitors.push_back({*bounds, rect(mo.value("work"), "\"work\""), dpi});
            }
            p.monitors = std::move(monitors);
        } else if (op == "uia") {
            // A line without the field switches accessibility back on; only an explicit false
            // turns it off.
            p.accessibilityWorks = o.value("available").toBool(true);
        } else if (op == "hooks") {
            p.hookMouseWorks = o.value("mouse").toBool(true);
            p.hookKeyboardWorks = o.value("keyboard").toBool(true);
        } else if (op == "taken") {
            // The new list replaces the old one, so a line without "combinations" frees every
            // hotkey.
            p.takenHotkeys.clear();
            for (const auto& c : o.value("combinations").toArray()) {
                const QJsonArray pair = c.toArray();
                if (pair.size() != 2) throw ScenarioError("a combination is [modifierBits, key]");
                p.takenHotkeys.insert(
                    {static_cast<int>(integer(pair[0], "modifier bits", 0, 15)), keyCode(pair[1])});
            }
        } else if (op == "translator") {
            if (o.contains("installed")) h.translator = o.value("installed").toBool();
            const QJsonObject answers = o.value("answers").toObject();
            // Answers are added to those of earlier lines, and a source text given again gets the
            // new answer.
            for (auto it = answers.begin(); it != answers.end(); ++it)
                h.answers[u16(it.key())] = answer(it.value());
            if (o.contains("default")) h.fallback = answer(o.value("default"));
            const uint32_t delay =
                o.contains("delay") ? static_cast<uint32_t>(integer(o.value("delay"), "\"delay\"", 0, kMaxMs))
                                    : 0;
            // The delay covers every answer, old and new, and must be set after the new ones are
            // stored. A line without "delay" resets all to 0, even if an earlier line had set 500.
            for (auto& [k, a] : h.answers) a.delayMs = delay;
            h.fallback.delayMs = delay;
        } else if (op == "app") {
            // Only the fields present are changed, so one line can alter the selection and keep
            // the text.
            if (o.contains("text")) p.app.text = text(o, "text");
            if (o.contains("selection")) p.app.selection = text(o, "selection");
            if (o.contains("copies")) p.app.answersCopy = o.value("copies").toBool();
            if (o.contains("tripleClick")) p.app.tripleClickSelects = text(o, "tripleClick");
        } else if (op == "clipboard") {
            // Everything is checked before the clipboard changes: a refused line leaves it as it was.
            std::vector<std::pair<uint32_t, std::pair<std::string, std::string>>> formats;
            for (const auto& f : o.value("formats").toArray()) {
                const QJsonObject fo = f.toObject();
                const auto id = static_cast<uint32_t>(integer(fo.value("id"), "\"id\"", 1, 0xFFFF));
                // "size" wins over "data" and makes a block of that many identical filler bytes,
                // so large contents need no long line.
                const std::string bytes =
                    fo.contains("size")
                        ? std::string(static_cast<size_t>(
                                          integer(fo.value("size"), "\"size\"", 0, kMaxClipboardBytes)),
                                      '\x5a')
                        : fo.value("data").toString().toStdString();
                formats.push_back({id, {fo.value("name").toString().toStdString(), bytes}});
            }
            // Read before the clear below, since text() may still refuse the line.
            const std::optional<std::u16string> copied =
                o.contains("text") ? std::optional(text(o, "text")) : std::nullopt;
            // The order matters: clear first, then the copied text, then the listed formats
            // appended after it. With neither field given the clipboard ends up empty.
            p.clipboard.clear();
            if (copied) p.userCopies(*copied);
            for (auto& [id, format] : formats)
                p.clipboard.push_back({{id, std::move(format.first)}, std::move(format.second)});
        } else if (op == "clipboardLocked") {
            p.clipboardLockedTries =
                static_cast<int>(integer(o.value("tries"), "\"tries\"", 0, kMaxLockedTries));
        } else if (op == "foreground") {
            p.foreground = window(o);
        } else if (op == "under") {
            p.underPointer = window(o);
        } else if (op == "cursor") {
            p.textCursor = o.value("text").toBool();
        } else if (op == "caret") {
            p.caret = rect(o.value("rect"), "\"rect\"");
        } else if (op == "appWindow") {
            p.appClient = rect(o.value("client"), "\"client\"");
        } else if (op == "element") {
            // "at" is applied first, so "same" in the same line refers to the new element. It
            // shares the pointer, which is the only way here to make focus and pointer meet on one
            // object.
            if (o.contains("at")) p.elementAtPointer = element(o.value("at"));
            if (o.value("focused").toString() == "same")
                p.focused = p.elementAtPointer;
            else if (o.contains("focused"))
                p.focused = element(o.value("focused"));
        } else if (op == "hold") {
            for (int k : keyList(o.value("keys"))) p.keysHeld.insert(k);
        } else if (op == "release") {
            // Without "keys" everything is released, and the loop below then runs over an empty
            // list. An empty list, by contrast, releases nothing.
            if (o.value("keys").isUndefined()) p.keysHeld.clear();
            for (int k : keyList(o.value("keys"))) p.keysHeld.erase(k);
        } else {
            // Everything else acts on a running agent.
            if (op == "stop") {
                // Handled before ensureStarted(), which would otherwise start an agent just to
                // stop it. A later line that needs an agent starts one again.
                h.stop();
                return;
            }
            // From here on an agent exists, which state() relies on. An unknown operation also
            // passes this point before it is refused.
            ensureStarted();
            // Nothing is left to do: ensureStarted() has just started the agent, or it was already
            // running.
            if (op == "start") {
            } else if (op == "advance") {
                const auto ms = static_cast<uint32_t>(integer(o.value("ms"), "\"ms\"", 0, kMaxMs));
                // Tested before the clock moves. With 1000 ms left, an advance of 1000 is allowed
                // and 1001 is refused.
                if (ms > kMaxClock - p.now())
                    throw ScenarioError("the clock may not pass " + std::to_string(kMaxClock) + " ms");
                p.advance(ms);
            } else if (op == "move") {
                p.userMove(point(o, "at"));
            } else if (op == "down") {
                // A missing button, or a name other than "right" and "middle", counts as the left
                // one.
                const QString b = o.value("button").toString("left");
                p.userDown(point(o, "at"), b == "right"    ? quillara::desktop::kMouseRightDown
                                           : b == "middle" ? quillara::desktop::kMouseMiddleDown
                                                           : quillara::desktop::kMouseLeftDown);
            } else if (op == "up") {
                p.userUp(point(o, "at"));
            } else if (op == "click") {
                const int count =
                    o.contains("count")
                        ? static_cast<int>(integer(o.value("count"), "\"count\"", 1, kMaxClicks))
                        : 1;
                for (int i = 0; i < count; ++i) {
                    // Time passes between clicks but not after the last, so three clicks take 100
                    // ms. A bad point is refused in the first round, before anything is pressed.
                    if (i > 0) p.advance(50);
                    p.userDown(point(o, "at"));
                    p.userUp(point(o, "at"));
                }
            } else if (op == "drag") {
                // Both ends are read before the press, so a bad "to" cannot leave the button down.
                const Point from = point(o, "from"), to = point(o, "to");
                p.userDown(from);
                p.userMove(to);
                p.userUp(to);
            } else if (op == "key") {
                // All keys are resolved before the first is held, so an unknown name does not
                // leave a modifier down.
                const std::vector<int> hold = keyList(o.value("hold"));
                const int key = keyCode(o.value("key"));
                for (int k : hold) p.keysHeld.insert(k);
                p.userKey(key);
                for (int k : hold) p.keysHeld.erase(k);
            } else if (op == "type") {
                const std::u16string typed = text(o, "text");
                const auto typeable = [](char16_t c) {
                    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u' ' || c == u'\n';
                };
                // Checked whole first, so that a refused line types nothing.
                for (char16_t c : typed)
                    if (!typeable(c))
                        throw ScenarioError("\"type\" takes letters, digits, blanks and line breaks");
                for (char16_t c : typed) {
                    // Small and capital letters give the same key code and no Shift is added: "q"
                    // and "Q" both become 0x41 + 16 = 0x51. The digit "7" becomes 0x37.
                    if (c >= u'a' && c <= u'z')
                        p.userKey(0x41 + (c - u'a'));
                    else if (c >= u'A' && c <= u'Z')
                        p.userKey(0x41 + (c - u'A'));
                    else if (c >= u'0' && c <= u'9')
                        p.userKey(0x30 + (c - u'0'));
                    else if (c == u' ')
                        p.userKey(0x20);
                    else if (c == u'\n')
                        p.userKey(0x0D);
                    else
                        throw ScenarioError("\"type\" takes letters, digits, blanks and line breaks");
                }
            } else if (op == "wheel") {
                p.userWheel(point(o, "at"), static_cast<int>(integer(o.value("notches"), "\"notches\"",
                                                                     -kMaxNotches, kMaxNotches)));
            } else if (op == "hotkey") {
                p.userHotkey(integer(o.value("id"), "\"id\""));
            } else if (op == "call") {
                h.call(o.value("method").toString().toStdString(), value(o.value("args")));
            } else if (op == "state") {
                state();
            } else {
                throw ScenarioError(op.empty() ? "missing \"op\"" : "unknown op \"" + op + "\"");
            }
        }
    }

    void ensureStarted() {
        // Does nothing while an agent exists, so each acting line may call it.
        if (!h.agent) h.start();
        m_everStarted = true;
    }

    // At the end of the input: a scenario of set-up lines only still shows the agent's start-up,
    // but one that ended with "stop" stays stopped.
    void startIfNeverStarted() {
        // Tests the flag and not h.agent, because a missing agent alone could also mean that the
        // scenario stopped it.
        if (!m_everStarted) ensureStarted();
    }

    // Prints the transcript lines that are new since the last call.
    void flush() {
        // m_printed is an index into the transcript, so entries must only ever be appended;
        // removing some would make later ones go unprinted.
        auto& t = h.platform.transcript;
        for (; m_printed < t.size(); ++m_printed) {
            const auto& e = t[m_printed];
            QJsonObject o{{"t", static_cast<qint64>(e.time)}, {"kind", q(e.kind)}, {"text", q(e.text)}};
            // Only these two kinds describe an overlay, so other entries are printed without the
            // fields for its place, size and texts.
            if (e.kind == "show" || e.kind == "redraw") {
                QJsonArray texts;
                for (const auto& s : e.texts) texts.append(q(s));
                o["overlay"] = q(e.role);
                o["type"] = q(e.overlayKind);
                o["texts"] = texts;
                o["x"] = e.position.x;
                o["y"] = e.position.y;
                o["width"] = e.size.width;
                o["height"] = e.size.height;
                o["fill"] = q(e.fill);
            }
            // The compact form keeps each entry on one line, as JSON Lines output requires.
            std::cout << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString() << '\n';
        }
        flushResults();
    }

    // Notes the error in the transcript, so it appears in order after whatever the line had
    // already caused. Nothing is printed until the next flush(), and the count decides the exit
    // status.
    void error(const std::string& message) {
        h.platform.note("error", message);
        ++m_errors;
    }
    int errors() const { return m_errors; }

private:
    // Adds one "state" entry summing up the agent and the platform. It dereferences h.agent, so an
    // agent must be running.
    void state() {
        auto& p = h.platform;
        auto& a = *h.agent;
        std::string overlays;
        // Joins the roles of the visible overlays with commas, in this fixed order, so equal
        // states print equal text.
        for (auto* w : {&a.resultBubble(), &a.selectionButton(), &a.typingButton(), &a.hoverButton()})
            if (w->visible()) overlays += (overlays.empty() ? "" : ",") + w->role();
        // The quotes in the output tell the cases apart: an empty text prints as "" and no text at
        // all as none.
        const auto clip = p.clipboardTextNow();
        p.note("state",
               std::string("busy=") + (a.busy() ? "1" : "0") + " typing=" + (a.typing() ? "1" : "0") +
                   " recording=" + (a.recording() ? "1" : "0") + " lang=" + a.lang() +
                   " shortcut1=" + quillara::desktop::hotkeyText(a.hotkeys()[0]) +
                   " shortcut2=" + quillara::desktop::hotkeyText(a.hotkeys()[1]) +
                   " overlays=" + (overlays.empty() ? "none" : overlays) + " clipboard=" +
                   (clip ? "\"" + dt::utf8(*clip) + "\"" : "none") + " app=\"" + dt::utf8(p.app.text) + "\"");
    }

    dt::AgentHarness h;
    // Number of transcript entries already printed.
    size_t m_printed = 0;
    // Stays true after a stop, unlike the presence of an agent.
    bool m_everStarted = false;
    int m_errors = 0;
};

// Reads one line into `line` without its line break. A line longer than kMaxLineBytes is read to
// its end but kept only as kMaxLineBytes + 1 bytes, which the caller refuses. False at the end.
bool readLine(std::istream& in, std::string& line) {
    line.clear();
    char buffer[4096];
    bool any = false;
    for (;;) {
        // Stores at most 4095 bytes and sets the fail bit when the line does not fit. A line of
        // 5000 bytes comes as 4095 and then 905, the second time with a count of 906 for the line
        // break.
        in.getline(buffer, sizeof buffer);
        const std::size_t n = std::size_t(in.gcount());
        // Nothing taken from a failed stream is the end of the input. An empty line is different:
        // its line break makes n 1.
        if (n == 0 && !in) return any;
        any = true;
        // The last line may lack a line break; reaching the end of the input completes it as well.
        const bool whole = !in.fail() || in.eof();
        // gcount() counts the line break getline() took out; a full buffer has none.
        const std::size_t text = whole && !in.eof() ? n - 1 : n;
        // Appends only what still fits under the limit. The one byte beyond kMaxLineBytes is what
        // lets the caller see that the line was too long, and the inner min keeps the unsigned
        // subtraction from wrapping.
        line.append(buffer, std::min(text, kMaxLineBytes + 1 - std::min(line.size(), kMaxLineBytes + 1)));
        if (whole) return true;
        in.clear();  // a full buffer: the line goes on
    }
}

// Runs the scenario from standard input. Returns 0 when every line ran, 1 when at least one failed
// and 2 for a wrong argument.
int runAgent(const std::vector<std::string>& args) {
    if (!args.empty()) {
        // Asked-for help goes to standard output; a wrong argument gets it on standard error.
        const bool help = args[0] == "-h" || args[0] == "--help";
        (help ? std::cout : std::cerr) << "usage: quillara-cli agent < scenario.jsonl\n"
                                          "Runs the desktop agent on a scripted desktop; see "
                                          "docs/agent-scenarios.md.\n";
        return help ? 0 : 2;
    }
    // Comes before the first read, because its effect is implementation-defined once the standard
    // streams have been used.
    std::ios::sync_with_stdio(false);
    Scenario scenario;
    std::string input;
    int number = 0;
    while (readLine(std::cin, input)) {
        // Counts blank, comment and overlong lines too, so the number in a message matches the
        // line in the scenario file.
        ++number;
        // The line is reported without being parsed, and reading goes on with the next one.
        if (input.size() > kMaxLineBytes) {
            scenario.error("line " + std::to_string(number) + ": longer than " +
                           std::to_string(kMaxLineBytes) + " bytes");
            scenario.flush();
            continue;
        }
        // Accepts files with CRLF line ends; readLine() removes only the line feed.
        if (!input.empty() && input.back() == '\r') input.pop_back();
        const auto first = input.find_first_not_of(" \t");
        if (first == std::string::npos || input[first] == '#') continue;  // blank lines and comments
        // A failed line does not end the run. ScenarioError must be caught first, as it is itself
        // a std::exception and would otherwise get the "cannot be run" wording.
        try {
            scenario.run(input);
        } catch (const ScenarioError& e) {
            scenario.error("line " + std::to_string(number) + ": " + e.what());
        } catch (const std::exception& e) {
            // Not a fault of the line's form, but the line could not be run all the same.
            scenario.error("line " + std::to_string(number) + ": cannot be run (" + e.what() + ")");
        }
        scenario.flush();
    }
    // Has to come before the last flush(), or the start-up entries it causes would not be printed.
    scenario.startIfNeverStarted();
    scenario.flush();
    return scenario.errors() == 0 ? 0 : 1;
}

const Command kAgentCommand{"agent", "run the desktop agent on a scripted desktop (JSON lines)", runAgent};

}  // namespace
}  // namespace quillara::cli

// `quillara-cli agent`: the desktop agent on the scripted desktop of the tests, driven by JSON
// lines (what the user does, what the foreground application holds and answers, the clock) and
// answering with its transcript as JSON lines. The format is in docs/agent-scenarios.md.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>

#include "command.h"
#include "desktop/core/hotkeys.h"
#include "desktop/core/testing/agentharness.h"

namespace quillara::cli {
namespace {

namespace dt = quillara::desktop::testing;
using quillara::desktop::Point;
using quillara::desktop::Rect;

struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::u16string u16(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())};
}
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

std::u16string text(const QJsonObject& o, const char* key) {
    if (!o.value(key).isString()) throw ScenarioError(std::string("\"") + key + "\" must be a string");
    return u16(o.value(key).toString());
}

int integer(const QJsonValue& v, const char* what) {
    if (!v.isDouble() || v.toDouble() != static_cast<double>(static_cast<int>(v.toDouble())))
        throw ScenarioError(std::string(what) + " must be an integer");
    return static_cast<int>(v.toDouble());
}

Point point(const QJsonObject& o, const char* key) {
    const QJsonArray a = o.value(key).toArray();
    if (!o.value(key).isArray() || a.size() != 2)
        throw ScenarioError(std::string("\"") + key + "\" must be [x, y]");
    return {integer(a[0], key), integer(a[1], key)};
}

std::optional<Rect> rect(const QJsonValue& v, const char* what) {
    if (v.isNull() || v.isUndefined()) return std::nullopt;
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 4)
        throw ScenarioError(std::string(what) + " must be [left, top, right, bottom] or null");
    return Rect{integer(a[0], what), integer(a[1], what), integer(a[2], what), integer(a[3], what)};
}

// Key names of the scenario format: what keyName() shows, plus the keys it has no name for.
int keyCode(const QJsonValue& v) {
    if (v.isDouble()) return integer(v, "key");
    const std::string name = v.toString().toStdString();
    static const std::map<std::string, int> extra = {{"Ctrl", 0x11},   {"Alt", 0x12},     {"Shift", 0x10},
                                                     {"Win", 0x5B},    {"RWin", 0x5C},    {"Enter", 0x0D},
                                                     {"Esc", 0x1B},    {"Tab", 0x09},     {"Backspace", 0x08},
                                                     {"Delete", 0x2E}, {"CapsLock", 0x14}};
    if (auto it = extra.find(name); it != extra.end()) return it->second;
    for (int code = 0; code < 256; ++code)
        if (!name.empty() && quillara::desktop::keyName(code) == name) return code;
    throw ScenarioError("unknown key " + (name.empty() ? std::string("(not a string or number)") : name));
}

std::vector<int> keyList(const QJsonValue& v) {
    std::vector<int> keys;
    if (v.isUndefined()) return keys;
    if (!v.isArray()) throw ScenarioError("\"hold\" must be a list of keys");
    for (const auto& k : v.toArray()) keys.push_back(keyCode(k));
    return keys;
}

channels::Value value(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Bool:
            return channels::Value(v.toBool());
        case QJsonValue::Double: {
            const double d = v.toDouble();
            if (d == static_cast<double>(static_cast<int32_t>(d)))
                return channels::Value(static_cast<int32_t>(d));
            return channels::Value(static_cast<int64_t>(d));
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
            return {};
    }
}

std::shared_ptr<dt::FakeElement> element(const QJsonValue& v) {
    if (v.isNull() || v.isUndefined()) return nullptr;
    if (!v.isObject()) throw ScenarioError("an element must be an object or null");
    const QJsonObject o = v.toObject();
    auto e = std::make_shared<dt::FakeElement>();
    e->id = o.value("id").toString().toStdString();
    if (o.contains("text")) e->textPattern = true, e->paragraph = text(o, "text");
    if (o.contains("value")) e->value = text(o, "value");
    if (o.contains("name")) e->name = text(o, "name");
    if (o.contains("type")) e->controlType = integer(o.value("type"), "\"type\"");
    e->bounds = rect(o.value("bounds"), "\"bounds\"");
    e->parent = element(o.value("parent"));
    return e;
}

dt::FakePlatform::Window window(const QJsonObject& o) {
    const QString w = o.value("window").toString();
    if (w == "app") return dt::FakePlatform::Window::App;
    if (w == "main") return dt::FakePlatform::Window::Main;
    if (w == "none") return dt::FakePlatform::Window::None;
    if (w == "other") return dt::FakePlatform::Window::Other;
    throw ScenarioError("\"window\" must be \"app\", \"main\", \"other\" or \"none\"");
}

dt::TranslatorAnswer answer(const QJsonValue& v) {
    dt::TranslatorAnswer a;
    if (v.isString()) {
        a.text = u16(v.toString());
        return a;
    }
    if (v.isNull()) return {dt::TranslatorAnswer::Null, u"", "", 0};
    const QJsonObject o = v.toObject();
    if (o.contains("error"))
        return {dt::TranslatorAnswer::Error, u"", o.value("error").toString().toStdString(), 0};
    if (o.value("notImplemented").toBool()) return {dt::TranslatorAnswer::NotImplemented, u"", "", 0};
    throw ScenarioError("an answer is a string, null, {\"error\": CODE} or {\"notImplemented\": true}");
}

class Scenario {
public:
    void run(const std::string& line) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        if (error.error != QJsonParseError::NoError)
            throw ScenarioError("bad JSON: " + error.errorString().toStdString());
        if (!doc.isObject()) throw ScenarioError("expected an object");
        const QJsonObject o = doc.object();
        const std::string op = o.value("op").toString().toStdString();
        auto& p = h.platform;
        // Set-up that the agent reads when it is built (allowed at any time; it applies from then on).
        if (op == "settings") {
            const QJsonObject values = o.value("values").toObject();
            for (auto it = values.begin(); it != values.end(); ++it)
                p.settings[it.key().toStdString()] = static_cast<uint32_t>(integer(it.value(), "a setting"));
        } else if (op == "monitors") {
            p.monitors.clear();
            for (const auto& m : o.value("list").toArray()) {
                const QJsonObject mo = m.toObject();
                const auto bounds = rect(mo.value("bounds"), "\"bounds\"");
                if (!bounds) throw ScenarioError("a monitor needs \"bounds\"");
                p.monitors.push_back({*bounds, rect(mo.value("work"), "\"work\""),
                                      mo.contains("dpi") ? integer(mo.value("dpi"), "\"dpi\"") : 96});
            }
            if (p.monitors.empty()) throw ScenarioError("\"list\" needs at least one monitor");
        } else if (op == "uia") {
            p.accessibilityWorks = o.value("available").toBool(true);
        } else if (op == "hooks") {
            p.hookMouseWorks = o.value("mouse").toBool(true);
            p.hookKeyboardWorks = o.value("keyboard").toBool(true);
        } else if (op == "taken") {
            p.takenHotkeys.clear();
            for (const auto& c : o.value("combinations").toArray()) {
                const QJsonArray pair = c.toArray();
                if (pair.size() != 2) throw ScenarioError("a combination is [modifierBits, key]");
                p.takenHotkeys.insert({integer(pair[0], "modifier bits"), keyCode(pair[1])});
            }
        } else if (op == "translator") {
            if (o.contains("installed")) h.translator = o.value("installed").toBool();
            const QJsonObject answers = o.value("answers").toObject();
            for (auto it = answers.begin(); it != answers.end(); ++it)
                h.answers[u16(it.key())] = answer(it.value());
            if (o.contains("default")) h.fallback = answer(o.value("default"));
            const uint32_t delay =
                o.contains("delay") ? static_cast<uint32_t>(integer(o.value("delay"), "\"delay\"")) : 0;
            for (auto& [k, a] : h.answers) a.delayMs = delay;
            h.fallback.delayMs = delay;
        } else if (op == "app") {
            if (o.contains("text")) p.app.text = text(o, "text");
            if (o.contains("selection")) p.app.selection = text(o, "selection");
            if (o.contains("copies")) p.app.answersCopy = o.value("copies").toBool();
            if (o.contains("tripleClick")) p.app.tripleClickSelects = text(o, "tripleClick");
        } else if (op == "clipboard") {
            p.clipboard.clear();
            if (o.contains("text")) p.userCopies(text(o, "text"));
            for (const auto& f : o.value("formats").toArray()) {
                const QJsonObject fo = f.toObject();
                const std::string data = fo.value("data").toString().toStdString();
                const std::string bytes =
                    fo.contains("size")
                        ? std::string(static_cast<size_t>(integer(fo.value("size"), "\"size\"")), '\x5a')
                        : data;
                p.clipboard.push_back({{static_cast<uint32_t>(integer(fo.value("id"), "\"id\"")),
                                        fo.value("name").toString().toStdString()},
                                       bytes});
            }
        } else if (op == "clipboardLocked") {
            p.clipboardLockedTries = integer(o.value("tries"), "\"tries\"");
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
            if (o.contains("at")) p.elementAtPointer = element(o.value("at"));
            if (o.value("focused").toString() == "same")
                p.focused = p.elementAtPointer;
            else if (o.contains("focused"))
                p.focused = element(o.value("focused"));
        } else if (op == "hold") {
            for (int k : keyList(o.value("keys"))) p.keysHeld.insert(k);
        } else if (op == "release") {
            if (o.value("keys").isUndefined()) p.keysHeld.clear();
            for (int k : keyList(o.value("keys"))) p.keysHeld.erase(k);
        } else {
            // Everything else acts on a running agent.
            if (op == "stop") {
                h.stop();
                return;
            }
            ensureStarted();
            if (op == "start") {
            } else if (op == "advance") {
                p.advance(static_cast<uint32_t>(integer(o.value("ms"), "\"ms\"")));
            } else if (op == "move") {
                p.userMove(point(o, "at"));
            } else if (op == "down") {
                const QString b = o.value("button").toString("left");
                p.userDown(point(o, "at"), b == "right"    ? quillara::desktop::kMouseRightDown
                                           : b == "middle" ? quillara::desktop::kMouseMiddleDown
                                                           : quillara::desktop::kMouseLeftDown);
            } else if (op == "up") {
                p.userUp(point(o, "at"));
            } else if (op == "click") {
                const int count = o.contains("count") ? integer(o.value("count"), "\"count\"") : 1;
                for (int i = 0; i < count; ++i) {
                    if (i > 0) p.advance(50);
                    p.userDown(point(o, "at"));
                    p.userUp(point(o, "at"));
                }
            } else if (op == "drag") {
                p.userDown(point(o, "from"));
                p.userMove(point(o, "to"));
                p.userUp(point(o, "to"));
            } else if (op == "key") {
                const std::vector<int> hold = keyList(o.value("hold"));
                for (int k : hold) p.keysHeld.insert(k);
                p.userKey(keyCode(o.value("key")));
                for (int k : hold) p.keysHeld.erase(k);
            } else if (op == "type") {
                for (char16_t c : text(o, "text")) {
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
                p.userWheel(point(o, "at"), integer(o.value("notches"), "\"notches\""));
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
        if (!h.agent) h.start();
        m_everStarted = true;
    }

    // At the end of the input: a scenario of set-up lines only still shows the agent's start-up,
    // but one that ended with "stop" stays stopped.
    void startIfNeverStarted() {
        if (!m_everStarted) ensureStarted();
    }

    // Prints the transcript lines that are new since the last call.
    void flush() {
        auto& t = h.platform.transcript;
        for (; m_printed < t.size(); ++m_printed) {
            const auto& e = t[m_printed];
            QJsonObject o{{"t", static_cast<qint64>(e.time)}, {"kind", q(e.kind)}, {"text", q(e.text)}};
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
            std::cout << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString() << '\n';
        }
        std::cout.flush();
    }

    void error(const std::string& message) {
        h.platform.note("error", message);
        ++m_errors;
    }
    int errors() const { return m_errors; }

private:
    void state() {
        auto& p = h.platform;
        auto& a = *h.agent;
        std::string overlays;
        for (auto* w : {&a.resultBubble(), &a.selectionButton(), &a.typingButton(), &a.hoverButton()})
            if (w->visible()) overlays += (overlays.empty() ? "" : ",") + w->role();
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
    size_t m_printed = 0;
    bool m_everStarted = false;
    int m_errors = 0;
};

int runAgent(const std::vector<std::string>& args) {
    if (!args.empty()) {
        // Asked-for help goes to standard output; a wrong argument gets it on standard error.
        const bool help = args[0] == "-h" || args[0] == "--help";
        (help ? std::cout : std::cerr) << "usage: quillara-cli agent < scenario.jsonl\n"
                                          "Runs the desktop agent on a scripted desktop; see "
                                          "docs/agent-scenarios.md.\n";
        return help ? 0 : 2;
    }
    std::ios::sync_with_stdio(false);
    Scenario scenario;
    std::string input;
    int number = 0;
    while (std::getline(std::cin, input)) {
        ++number;
        if (!input.empty() && input.back() == '\r') input.pop_back();
        const auto first = input.find_first_not_of(" \t");
        if (first == std::string::npos || input[first] == '#') continue;  // blank lines and comments
        try {
            scenario.run(input);
        } catch (const ScenarioError& e) {
            scenario.error("line " + std::to_string(number) + ": " + e.what());
        }
        scenario.flush();
    }
    scenario.startIfNeverStarted();
    scenario.flush();
    return scenario.errors() == 0 ? 0 : 1;
}

const Command kAgentCommand{"agent", "run the desktop agent on a scripted desktop (JSON lines)", runAgent};

}  // namespace
}  // namespace quillara::cli

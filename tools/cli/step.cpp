#include "tools/cli/step.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cmath>
#include <iostream>
#include <map>
#include <string>

#include "engine/text/text.h"
#include "tools/cli/command.h"

namespace quillara::cli {

namespace {

std::map<std::string, const Step*>& steps() {
    static std::map<std::string, const Step*> all;
    return all;
}

// Text entering the engine is well-formed: a lone surrogate from a "\ud800" escape becomes U+FFFD.
std::u16string toU16(const QString& s) {
    return text::wellFormed(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), s.size()));
}
QString toQ(const std::u16string& s) {
    // Not QString::fromUtf16, which would take a leading U+FEFF for a byte-order mark and drop it.
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

std::string line(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

std::string errorLine(const std::string& message) {
    return line(QJsonObject{{"error", QString::fromStdString(message)}});
}

constexpr const char* kUsage =
    "usage: quillara-cli step [--list] < requests.jsonl\n"
    "Runs one pure text step per input line, {\"fn\": NAME, \"args\": [...]}, and answers each\n"
    "line with one line, {\"ok\": RESULT} or {\"error\": MESSAGE}. --list names the steps.\n";

// A U+FEFF written as raw UTF-8 inside a JSON string is text like any other character, but Qt's
// JSON reader drops it where a string begins; written as the escape it is kept. So every raw one
// becomes the escape, which means the same inside a string (and is no JSON outside one). A
// byte-order mark opening the line, before any JSON, is dropped.
std::string escapeRawBom(std::string line) {
    static const std::string kBom = "\xEF\xBB\xBF";
    if (line.compare(0, kBom.size(), kBom) == 0) line.erase(0, kBom.size());
    for (std::size_t at = 0; (at = line.find(kBom, at)) != std::string::npos;) {
        // After an unpaired backslash the character is an (invalid) escape: left as it came.
        std::size_t backslashes = 0;
        while (backslashes < at && line[at - 1 - backslashes] == '\\') ++backslashes;
        if (backslashes % 2 == 1) {
            at += kBom.size();
            continue;
        }
        line.replace(at, kBom.size(), "\\ufeff");
        at += 6;
    }
    return line;
}

int runStep(const std::vector<std::string>& args) {
    if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
        std::cout << kUsage;
        return 0;
    }
    if (!args.empty() && (args[0] == "--list" || args[0] == "-l")) {
        for (const auto& [name, step] : steps()) std::cout << name << '\n';
        return 0;
    }
    if (!args.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    std::ios::sync_with_stdio(false);
    std::string input;
    while (std::getline(std::cin, input)) {
        if (!input.empty() && input.back() == '\r') input.pop_back();
        // Every input line gets its answer line, a blank one included, so that answers pair
        // with requests by line number.
        std::cout << runStepLine(input) << '\n';
        // An answer that cannot be written ends the run (the caller reports it): going on would
        // only read the rest of the input for nothing.
        if (!flushResults()) return 1;
    }
    return 0;
}

const Command kStepCommand{"step", "run pure text steps over JSON lines on standard input", runStep};

}  // namespace

Step::Step(const char* name_, StepFn run_) : name(name_), run(std::move(run_)) {
    steps()[name] = this;
}

void Args::expect(int min, int max) const {
    if (size() < min || size() > max) {
        throw StepError(
            min == max ? "expected " + std::to_string(min) + (min == 1 ? " argument" : " arguments")
                       : "expected " + std::to_string(min) + " to " + std::to_string(max) + " arguments");
    }
}

QJsonValue Args::at(int i) const {
    if (i >= size()) throw StepError("missing argument " + std::to_string(i + 1));
    return m_values.at(i);
}

const QJsonValue Args::raw(int i) const {
    return at(i);
}

std::u16string Args::text(int i) const {
    auto v = at(i);
    if (!v.isString()) throw StepError("argument " + std::to_string(i + 1) + " must be a string");
    return toU16(v.toString());
}

bool Args::boolean(int i) const {
    auto v = at(i);
    if (!v.isBool()) throw StepError("argument " + std::to_string(i + 1) + " must be true or false");
    return v.toBool();
}

double Args::number(int i) const {
    auto v = at(i);
    if (!v.isDouble()) throw StepError("argument " + std::to_string(i + 1) + " must be a number");
    return v.toDouble();
}

int Args::integer(int i) const {
    double d = number(i);
    if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        throw StepError("argument " + std::to_string(i + 1) + " must be an integer");
    return static_cast<int>(d);
}

std::vector<std::u16string> Args::texts(int i) const {
    auto v = at(i);
    if (!v.isArray()) throw StepError("argument " + std::to_string(i + 1) + " must be an array of strings");
    std::vector<std::u16string> out;
    for (const auto& e : v.toArray()) {
        if (!e.isString())
            throw StepError("argument " + std::to_string(i + 1) + " must be an array of strings");
        out.push_back(toU16(e.toString()));
    }
    return out;
}

TextPairs Args::pairs(int i) const {
    auto v = at(i);
    const std::string bad = "argument " + std::to_string(i + 1) + " must be an array of [text, text] pairs";
    if (!v.isArray()) throw StepError(bad);
    TextPairs out;
    for (const auto& e : v.toArray()) {
        auto pair = e.toArray();
        if (!e.isArray() || pair.size() != 2 || !pair[0].isString() || !pair[1].isString())
            throw StepError(bad);
        out.emplace_back(toU16(pair[0].toString()), toU16(pair[1].toString()));
    }
    return out;
}

QJsonValue json(const std::u16string& text) {
    return toQ(text);
}
QJsonValue json(const std::optional<std::u16string>& text) {
    return text ? json(*text) : QJsonValue(QJsonValue::Null);
}
QJsonValue json(bool value) {
    return value;
}
QJsonValue json(int value) {
    return value;
}
QJsonValue json(double value) {
    return value;
}
QJsonValue json(const std::vector<std::u16string>& texts) {
    QJsonArray a;
    for (const auto& t : texts) a.append(toQ(t));
    return a;
}
QJsonValue json(const TextPairs& pairs) {
    QJsonArray a;
    for (const auto& [x, y] : pairs) a.append(QJsonArray{toQ(x), toQ(y)});
    return a;
}

std::string runStepLine(const std::string& input) {
    if (input.find_first_not_of(" \t") == std::string::npos) return errorLine("bad JSON: empty line");
    QJsonParseError err{};
    auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(escapeRawBom(input)), &err);
    if (err.error != QJsonParseError::NoError)
        return errorLine("bad JSON: " + err.errorString().toStdString());
    if (!doc.isObject()) return errorLine("bad request: expected an object");
    auto request = doc.object();
    auto fn = request.value("fn");
    if (!fn.isString()) return errorLine("bad request: \"fn\" must be a string");
    auto args = request.value("args");
    if (!args.isUndefined() && !args.isArray()) return errorLine("bad request: \"args\" must be an array");
    auto found = steps().find(fn.toString().toStdString());
    if (found == steps().end()) return errorLine("unknown function: " + fn.toString().toStdString());
    try {
        return line(QJsonObject{{"ok", found->second->run(Args(args.toArray()))}});
    } catch (const std::exception& e) {
        return errorLine(fn.toString().toStdString() + ": " + e.what());
    } catch (...) {
        return errorLine(fn.toString().toStdString() + ": failed");
    }
}

}  // namespace quillara::cli

// The JSON-lines step runner of `quillara-cli step`: one pure engine function per input line.
//
// Each engine module registers its functions from its own tools/cli/steps_<module>.cpp:
//
//   static const quillara::cli::Step kTrim{"trim", [](const Args& a) {
//       return json(quillara::text::trim(a.text(0)));
//   }};
//
// A step reads its positional arguments through Args (which throws StepError on a missing or
// mistyped argument) and returns its result as a QJsonValue.
#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quillara::cli {

// Bad arguments of one step call; becomes that line's {"error": …}.
struct StepError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using TextPairs = std::vector<std::pair<std::u16string, std::u16string>>;

// Positional arguments of one call.
class Args {
public:
    explicit Args(QJsonArray values) : m_values(std::move(values)) {}
    int size() const { return static_cast<int>(m_values.size()); }
    // Throws StepError unless there are exactly `n` arguments (or between `min` and `max`).
    void expect(int n) const { expect(n, n); }
    void expect(int min, int max) const;
    bool has(int i) const { return i < size() && !m_values.at(i).isNull(); }

    std::u16string text(int i) const;
    bool boolean(int i) const;
    double number(int i) const;
    int integer(int i) const;
    std::vector<std::u16string> texts(int i) const;
    // A list of 2-element arrays of texts.
    TextPairs pairs(int i) const;
    const QJsonValue raw(int i) const;

private:
    QJsonValue at(int i) const;
    QJsonArray m_values;
};

QJsonValue json(const std::u16string& text);
QJsonValue json(const std::optional<std::u16string>& text);  // none -> null
QJsonValue json(bool value);
QJsonValue json(int value);
QJsonValue json(double value);
QJsonValue json(const std::vector<std::u16string>& texts);
QJsonValue json(const TextPairs& pairs);

using StepFn = std::function<QJsonValue(const Args&)>;

struct Step {
    Step(const char* name, StepFn run);
    const char* name;
    StepFn run;
};

// Runs one input line; returns the output line (without the line break).
std::string runStepLine(const std::string& line);

}  // namespace quillara::cli

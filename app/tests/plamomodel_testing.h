// Helpers for the PlamoModel tests: waiting on the event loop (always bounded), recording states,
// capturing the debug output, reading files, restoring environment variables.
#pragma once

#include "app/plamomodel.h"
#include "tools/testing/testlog.h"

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <string>
#include <vector>

namespace quillara::test {

inline bool logHas(const QString& text) {
    for (const QString& line : debugLog())
        if (line.contains(text)) return true;
    return false;
}

inline std::string fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// Runs the event loop until `done()` or `ms` have passed; returns done().
template <typename Done>
bool spin(Done done, int ms) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start(2);
    if (!done()) loop.exec();
    return done();
}

inline void waitForCheck(PlamoModel& m) {
    spin([&] { return m.state().status != PlamoStatus::checking; }, 5000);
}

// Waits for the download already started to end.
inline bool waitFinished(PlamoModel& m, int ms) {
    bool finished = false;
    auto c = QObject::connect(&m, &PlamoModel::downloadFinished, [&] { finished = true; });
    const PlamoStatus s = m.state().status;
    if (s != PlamoStatus::downloading && s != PlamoStatus::verifying) finished = true;
    spin([&] { return finished; }, ms);
    QObject::disconnect(c);
    return finished;
}

// Starts a download and waits (at most 20 s) for it to end.
inline bool runDownload(PlamoModel& m, int ms = 20000) {
    bool finished = false;
    auto c = QObject::connect(&m, &PlamoModel::downloadFinished, [&] { finished = true; });
    m.download();
    spin([&] { return finished; }, ms);
    QObject::disconnect(c);
    return finished;
}

class StateLog {
public:
    explicit StateLog(PlamoModel& m) {
        QObject::connect(&m, &PlamoModel::stateChanged, &m,
                         [this](PlamoModelState s) { m_states.push_back(s); });
    }
    std::size_t size() const { return m_states.size(); }
    PlamoModelState at(std::size_t i) const { return i < m_states.size() ? m_states[i] : PlamoModelState{}; }
    PlamoModelState last() const { return m_states.empty() ? PlamoModelState{} : m_states.back(); }

private:
    std::vector<PlamoModelState> m_states;
};

// Restores an environment variable when the scope ends.
class EnvGuard {
public:
    explicit EnvGuard(const char* name)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name)) {}
    ~EnvGuard() {
        if (m_had)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_value;
};

}  // namespace quillara::test

// A Wine desktop session for the `wine` tests on Xvfb: programs started in the background whose
// standard output is read line by line, waits on output markers, xdotool input and screenshots.
// Every wait is bounded; the session's processes are killed (by their own handles) when it ends.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>
#include <vector>

#include "tools/tests/winesession.h"

namespace quillara::wine {

// Waits until `f` returns true, checking every 50 ms for at most `timeoutMs`.
template <class F>
bool eventually(F f, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (f()) return true;
        QThread::msleep(50);
    }
    return f();
}

// A program running under Wine in the background.
class Background {
public:
    explicit Background(QProcess* p) : m_p(p) {}
    // Waits at most `timeoutMs` for an output line after the last matched one that matches
    // `pattern`. Returns the line, or an empty string on time-out (and the next wait starts from the
    // same place).
    QString waitFor(const QString& pattern, int timeoutMs = 15000) {
        const QRegularExpression re(pattern);
        QElapsedTimer clock;
        clock.start();
        qsizetype i = m_next;
        for (;;) {
            while (i < m_lines.size()) {
                const QString line = m_lines[i++];
                if (re.match(line).hasMatch()) {
                    m_next = i;
                    return line;
                }
            }
            if (clock.elapsed() > timeoutMs) return {};
            if (!m_p->waitForReadyRead(50)) QThread::msleep(10);
            readLines();
        }
    }
    // Whether any line read so far (matched or not) matches `pattern`.
    bool saw(const QString& pattern) { return !lines().filter(QRegularExpression(pattern)).isEmpty(); }
    // Every line read so far.
    QStringList lines() {
        readLines();
        return m_lines;
    }
    QProcess* process() { return m_p; }

private:
    void readLines() {
        while (m_p->canReadLine()) m_lines << QString::fromUtf8(m_p->readLine()).trimmed();
    }
    QProcess* m_p;
    QStringList m_lines;
    qsizetype m_next = 0;
};

class Desktop : public Session {
public:
    ~Desktop() {
        for (auto& p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Starts `program` (see programPath) in the background.
    Background& start(const QString& program, const QStringList& args = {}) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment());
        p->setWorkingDirectory(windowsDir());
        p->start(QStringLiteral(QUILLARA_WINE), QStringList{programPath(program)} + args);
        p->waitForStarted(10000);
        m_processes.push_back(std::move(p));
        m_backgrounds.push_back(std::make_unique<Background>(m_processes.back().get()));
        return *m_backgrounds.back();
    }

    // Runs xdotool with the arguments (bounded by 10 s); returns its output.
    static QString xdotool(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("xdotool"), args);
        if (!p.waitForFinished(10000)) p.kill();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // The first X window whose name matches, waiting at most `timeoutMs`; empty on time-out.
    static QString waitForWindow(const QString& name, int timeoutMs = 30000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const QString ids = xdotool({"search", "--onlyvisible", "--name", name});
            if (!ids.isEmpty()) return ids.split('\n').first();
            QThread::msleep(100);
        }
        return {};
    }

    // A screenshot of the whole X screen into `file` (PNG); false when it could not be taken.
    static bool screenshot(const QString& file) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        return QProcess::execute(QStringLiteral("import"), {"-window", "root", file}) == 0;
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
    std::vector<std::unique_ptr<Background>> m_backgrounds;
};

}  // namespace quillara::wine

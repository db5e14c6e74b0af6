// Runs Windows programs of the installed Windows folder under Wine for the `wine` tests.
// Every call is bounded by a time-out; the destructor waits for the Wine server to finish (and
// kills it when it does not within 30 s), so no Wine process outlives the test.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quillara::wine {

struct Run {
    int status = -1;
    bool finished = false;
    QString out;
    QString err;
};

inline QString windowsDir() {
    return QStringLiteral(QUILLARA_WINDOWS_DIR);
}

// The Wine prefix of this run: the copy of the `wineprefix` fixture's prefix that
// scripts/wine-test-case.sh made for this test case (QUILLARA_WINEPREFIX), so that cases run side
// by side each with a Wine server of its own; run by hand, the fixture's prefix itself.
inline QString prefix() {
    const QString own = qEnvironmentVariable("QUILLARA_WINEPREFIX");
    return own.isEmpty() ? QStringLiteral(QUILLARA_WINEPREFIX_TEMPLATE) : own;
}

// Whether the Windows folder has been built and installed (cmake --install of the windows preset).
inline bool windowsBuilt(const char* program) {
    return QFileInfo::exists(QDir(windowsDir()).filePath(QString::fromLatin1(program)));
}

// The Windows form of a Linux path: Wine's drive Z: is the Linux root.
inline QString winPath(const QString& unixPath) {
    return QStringLiteral("Z:") + QFileInfo(unixPath).absoluteFilePath().replace('/', '\\');
}

// A file under %LOCALAPPDATA% of the test prefix's user ("Quillara/Quillara.log"), or an empty
// string when there is none.
inline QString localAppDataFile(const QString& relative) {
    const QDir users(prefix() + QStringLiteral("/drive_c/users"));
    for (const QString& user : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString p = users.filePath(user + QStringLiteral("/AppData/Local/") + relative);
        if (QFileInfo::exists(p)) return p;
    }
    return {};
}

inline QProcessEnvironment environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), prefix());
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml=;winedbg.exe=d"));
    // Wine turns the Linux command line into UTF-16 by the locale's character set.
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

// A file of the Windows folder ("quillara-cli.exe"), an absolute Linux or Windows path, or a
// program of Wine's own ("notepad", "reg").
inline QString programPath(const QString& program) {
    if (!program.contains('.') && !program.contains('/')) return program;
    if (program.size() > 2 && program[1] == ':') return program;
    return QDir(windowsDir()).filePath(program);
}

class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // Waits for the session's Windows programs to end, then ends the Wine server too, so that
    // the next session never meets a server that is just shutting down.
    ~Session() {
        QProcess wait;
        wait.setProcessEnvironment(environment());
        wait.start(QStringLiteral(QUILLARA_WINESERVER), {QStringLiteral("-w")});
        if (!wait.waitForFinished(30000)) {
            wait.kill();
            wait.waitForFinished(5000);
        }
        QProcess kill;
        kill.setProcessEnvironment(environment());
        kill.start(QStringLiteral(QUILLARA_WINESERVER), {QStringLiteral("-k")});
        if (!kill.waitForFinished(10000)) kill.kill();
        kill.waitForFinished(5000);
    }

    // Runs `program` (a file of the Windows folder) with the arguments and standard input, and
    // the variables of `extraEnv` added to the environment; waits at most `timeoutMs`, then kills
    // it (finished = false).
    Run run(const QString& program, const QStringList& args, const QByteArray& input = {},
            int timeoutMs = 120000, const QProcessEnvironment& extraEnv = {}) {
        QProcess p;
        QProcessEnvironment env = environment();
        env.insert(extraEnv);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(windowsDir());
        p.start(QStringLiteral(QUILLARA_WINE), QStringList{programPath(program)} + args);
        Run r;
        if (!p.waitForStarted(10000)) return r;
        if (!input.isEmpty()) p.write(input);
        p.closeWriteChannel();
        r.finished = p.waitForFinished(timeoutMs);
        if (!r.finished) {
            p.kill();
            p.waitForFinished(5000);
        }
        r.status = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
};

}  // namespace quillara::wine

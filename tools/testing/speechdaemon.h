// A private speech-dispatcher for tests: its own socket, the espeak-ng voices, and ALSA as its only
// output with ALSA's default device a file, so a test hears what was spoken without a sound card.
#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/prctl.h>
#include <csignal>

namespace quillara::testing {

// speech-dispatcher on its own socket, with ALSA as its only output and ALSA's default device a
// file. Started once for the whole program; ended when the program ends.
class SpeechDaemon {
public:
    static SpeechDaemon& get() {
        static SpeechDaemon daemon;
        return daemon;
    }
    bool ok() const { return m_ok; }
    QString why() const { return m_why; }
    QString audioFile() const { return m_dir.filePath(QStringLiteral("spoken.raw")); }
    qint64 audioBytes() const { return QFileInfo(audioFile()).size(); }
    qint64 pid() const { return m_process.processId(); }
    // The value of SPEECHD_ADDRESS that reaches it.
    QString address() const { return m_address; }

    ~SpeechDaemon() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    SpeechDaemon() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher"));
        if (program.isEmpty()) {
            m_why =
                QStringLiteral("speech-dispatcher is not installed (scripts/install-deps.sh installs it)");
            return;
        }
        const QString conf = m_dir.filePath(QStringLiteral("conf"));
        QDir().mkpath(conf + QStringLiteral("/modules"));
        for (const QString& name :
             QDir(QStringLiteral("/etc/speech-dispatcher/modules")).entryList(QDir::Files))
            QFile::copy(QStringLiteral("/etc/speech-dispatcher/modules/") + name,
                        conf + QStringLiteral("/modules/") + name);
        QFile main(conf + QStringLiteral("/speechd.conf"));
        main.open(QIODevice::WriteOnly);
        main.write(
            "AudioOutputMethod \"alsa\"\nDefaultModule espeak-ng\nAddModule \"espeak-ng\" \"sd_espeak-ng\" "
            "\"espeak-ng.conf\"\nLogLevel 2\n");
        main.close();
        QFile asound(m_dir.filePath(QStringLiteral(".asoundrc")));
        asound.open(QIODevice::WriteOnly);
        asound.write("pcm.!default { type file slave.pcm \"null\" file \"" + audioFile().toUtf8() +
                     "\" format \"raw\" }\n");
        asound.close();

        const QString socket = m_dir.filePath(QStringLiteral("speechd.sock"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());  // ALSA reads ~/.asoundrc
        m_process.setProcessEnvironment(env);
        m_process.setProgram(program);
        // The daemon ends with the test program, even when that dies without cleaning up.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.setArguments(
            {"-s", "-t", "0", "-c", "unix_socket", "-S", socket, "-C", conf, "-L", m_dir.path()});
        m_process.start();
        QDeadlineTimer deadline(10000);
        while (!QFileInfo::exists(socket) && m_process.state() != QProcess::NotRunning &&
               !deadline.hasExpired())
            m_process.waitForFinished(20);
        if (!QFileInfo::exists(socket) || m_process.state() == QProcess::NotRunning) {
            m_why = QStringLiteral("speech-dispatcher did not start: ") +
                    QString::fromLocal8Bit(m_process.readAllStandardError());
            return;
        }
        // Every speech client of this process (and of the programs it starts) talks to this daemon.
        m_address = "unix_socket:" + socket;
        qputenv("SPEECHD_ADDRESS", m_address.toUtf8());
        m_ok = true;
    }

    QTemporaryDir m_dir;
    QString m_address;
    QProcess m_process;
    bool m_ok = false;
    QString m_why;
};

}  // namespace quillara::testing

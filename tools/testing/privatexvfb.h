// A private Xvfb display for the programs that start the real desktop program (the end-to-end test
// and the start-up benchmark): the first free display number from `first` on whose server comes
// up, tried at most 20 times.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>

namespace quillara::testing {

// Starts Xvfb in `xvfb` with one screen of `screen` ("WxHxDepth") and returns its display (":N"),
// or "" when no server came up.
inline QString startPrivateXvfb(QProcess& xvfb, int first,
                                const QString& screen = QStringLiteral("1280x1024x24")) {
    for (int n = first, tries = 0; tries < 20; ++n, ++tries) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (QFile::exists(socket)) continue;
        xvfb.start("Xvfb", {QStringLiteral(":%1").arg(n), "-screen", "0", screen, "-nolisten", "tcp"});
        if (!xvfb.waitForStarted(5000)) return {};
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(socket) && xvfb.state() == QProcess::Running && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (QFile::exists(socket) && xvfb.state() == QProcess::Running) return QStringLiteral(":%1").arg(n);
        xvfb.kill();
        xvfb.waitForFinished(2000);
    }
    return {};
}

}  // namespace quillara::testing

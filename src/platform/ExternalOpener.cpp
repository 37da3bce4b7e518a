/*
 * Starts xdg-open for a URL and reports a failure through a callback. Each call creates its own
 * QProcess, which is released by whichever of two handlers ends it: one for a program that could
 * not start, one for a program that has finished. The exit status is turned into a readable
 * reason.
 */
#include "platform/ExternalOpener.h"

#include "platform/Trace.h"

#include <QProcess>

namespace tesuvo::platform {

QString xdgOpenFailure(int exitStatus) {
    switch (exitStatus) {
        case 1:
            return QStringLiteral("xdg-open did not understand the request");
        case 2:
            return QStringLiteral("the file does not exist");
        case 3:
            return QStringLiteral("no program is set up to open it (xdg-open found no handler)");
        case 4:
            return QStringLiteral("the program that should open it failed");
        default:
            return QStringLiteral("xdg-open ended with status %1").arg(exitStatus);
    }
}

void openExternally(const QUrl& url, std::function<void(const QString& reason)> failed) {
    // The process deletes itself once it has ended or could not start; the handler it starts
    // (a browser, a file manager) outlives it.
    auto* process = new QProcess;
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({target});
    process->setStandardOutputFile(QProcess::nullDevice());
    // Error messages of xdg-open go to this program's own error stream.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(
        process, &QProcess::errorOccurred, process,
        [process, failed](QProcess::ProcessError error) {
            // Other errors, such as a crash, are followed by finished, which reports them.
            // Handling them here too would call the callback twice. After a failed start finished
            // never comes, so this handler has to release the process itself.
            if (error != QProcess::FailedToStart) return;
            trace("open-externally-failed", process->errorString());
            if (failed)
                failed(QStringLiteral("xdg-open cannot be run (%1)").arg(process->errorString()));
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int exitCode, QProcess::ExitStatus status) {
                         // Deletion waits for the event loop, so the process remains valid while
                         // this handler runs.
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0) return;
                         const QString reason = status == QProcess::NormalExit
                                                    ? xdgOpenFailure(exitCode)
                                                    : QStringLiteral("xdg-open ended abnormally");
                         trace("open-externally-failed", reason);
                         if (failed) failed(reason);
                     });
    trace("open-externally", target);
    // Started last, with both handlers connected, so that an early failure is not missed.
    process->start();
}

}  // namespace tesuvo::platform

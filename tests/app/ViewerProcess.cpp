/*
 * Runs the viewer as a child process, sorts its standard error into trace lines and other lines,
 * and sends it keys through xdotool. Trace waits share one cursor, consumed_, that only moves
 * forward: waiting for an event also skips the lines before it, so a test must wait for events in
 * the order they are written. Nothing is read in the background, so sawTrace and errorLines know
 * only what an earlier wait has read.
 */
#include "ViewerProcess.h"

#include <algorithm>
#include "../support/TimeScale.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>

#include <optional>

ViewerProcess::ViewerProcess(const Options& options) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESUVO_HOME", options.home);
    environment.insert("TESUVO_TRACE", "1");
    // Splits at the first "=" only, so "A=b=c" sets A to "b=c".
    for (const QString& setting : options.environment)
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    process_.setProcessEnvironment(environment);
    if (!options.workingDirectory.isEmpty()) process_.setWorkingDirectory(options.workingDirectory);
    process_.setProgram(options.program.isEmpty() ? QStringLiteral(TESUVO_PROGRAM_DIR "/tesuvo")
                                                  : options.program);
    process_.setArguments(options.arguments);
    process_.start();
    process_.waitForStarted();
}

ViewerProcess::~ViewerProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

// A read can end inside a line or a UTF-8 character, so bytes stay in partial_ until their newline
// arrives.
void ViewerProcess::readTrace() {
    partial_ += process_.readAllStandardError();
    qsizetype newline;
    while ((newline = partial_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(partial_.left(newline));
        partial_.remove(0, newline + 1);
        if (!line.startsWith("tesuvo-trace ")) {
            errorLines_.append(line);
            continue;
        }
        // "tesuvo-trace <ms> <event> <text>" kept as "<event> <text>".
        traceLines_.append(line.section(' ', 2));
    }
}

std::optional<QString> ViewerProcess::waitForTrace(const QString& event, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    qsizetype& seen = consumed_;
    for (;;) {
        readTrace();
        for (; seen < traceLines_.size(); ++seen) {
            const QString& line = traceLines_[seen];
            if (line.section(' ', 0, 0) == event) {
                ++seen;
                return line.section(' ', 1);
            }
        }
        if (timer.elapsed() > tesuvo::test::scaledMs(timeoutMs)) return std::nullopt;
        // Output may have arrived between the last read and the exit, so it is read once more and
        // any new lines are searched before giving up.
        if (process_.state() == QProcess::NotRunning) {
            readTrace();
            if (seen == traceLines_.size()) return std::nullopt;
            continue;
        }
        process_.waitForReadyRead(100);
    }
}

bool ViewerProcess::sawTrace(const QString& event, const QString& text) const {
    return traceLines_.contains(event + ' ' + text);
}

int ViewerProcess::traceCount(const QString& event) const {
    // The space keeps an event from matching longer names that begin with it.
    const QString prefix = event + ' ';
    const auto end = traceLines_.begin() + consumed_;
    return int(std::count_if(traceLines_.begin(), end, [&](const QString& line) {
        return line.startsWith(prefix) || line == event;
    }));
}

QStringList ViewerProcess::visibleWindows(bool wait) {
    QStringList arguments = {"search"};
    if (wait) arguments << "--sync";
    arguments << "--onlyvisible"
              << "--pid" << QString::number(pid());
    return run("xdotool", arguments, 15000).split('\n', Qt::SkipEmptyParts);
}

void ViewerProcess::pressKey(const QString& key) {
    const QStringList windows = visibleWindows(true);
    if (windows.isEmpty()) return;
    // The key goes to whichever window has the focus, so that must be settled first.
    run("xdotool", {"windowfocus", "--sync", windows.front()});
    run("xdotool", {"key", key});
}

void ViewerProcess::pressKeyInEveryWindow(const QString& key) {
    for (const QString& window : visibleWindows(true)) {
        run("xdotool", {"windowfocus", "--sync", window});
        run("xdotool", {"key", key});
    }
}

bool ViewerProcess::waitForExit(int timeoutMs) {
    // An ended process is tested for first, because waitForFinished returns false for it.
    const bool finished = process_.state() == QProcess::NotRunning ||
                          process_.waitForFinished(tesuvo::test::scaledMs(timeoutMs));
    readTrace();
    return finished;
}

void ViewerProcess::kill() {
    process_.kill();
    process_.waitForFinished(5000);
}

QString ViewerProcess::run(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess tool;
    tool.start(program, arguments);
    // A tool that fails or runs out of time is not reported; the caller gets whatever it printed,
    // possibly nothing.
    if (!tool.waitForFinished(tesuvo::test::scaledMs(timeoutMs))) {
        tool.kill();
        tool.waitForFinished();
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// The real tesuvo program, started as a user would under the test's X server, watched through
// its TESUVO_TRACE lines and driven with xdotool.
class ViewerProcess {
public:
    struct Options {
        QString home;  // TESUVO_HOME
        QStringList arguments;
        QString program;  // the executable; the built tesuvo when empty
        QString workingDirectory;
        QStringList environment;  // "NAME=value" added to the test's own
    };

    explicit ViewerProcess(const Options& options);
    ~ViewerProcess();

    qint64 pid() const { return process_.processId(); }

    // Waits for the next trace line "<event> <text>" after those already waited for; returns the
    // text, or nullopt on time-out or exit.
    std::optional<QString> waitForTrace(const QString& event, int timeoutMs = 20000);
    bool sawTrace(const QString& event, const QString& text) const;
    // What the program wrote to its standard error besides trace lines.
    const QStringList& errorLines() const { return errorLines_; }
    // How many lines of this event came up to the last line waited for.
    int traceCount(const QString& event) const;

    // The visible top-level windows of this process.
    QStringList visibleWindows(bool wait);
    void pressKey(const QString& key);
    // The key pressed in each visible window in turn (a message box among them takes it).
    void pressKeyInEveryWindow(const QString& key);
    bool waitForExit(int timeoutMs = 20000);
    int exitCode() const { return process_.exitCode(); }
    void kill();
    void terminate() { process_.terminate(); }  // SIGTERM

    // Runs a tool and returns its standard output, trimmed.
    static QString run(const QString& program, const QStringList& arguments, int timeoutMs = 20000);

private:
    void readTrace();

    QProcess process_;
    QStringList traceLines_;
    QStringList errorLines_;
    qsizetype consumed_ = 0;
    QByteArray partial_;
};

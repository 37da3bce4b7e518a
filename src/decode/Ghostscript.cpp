#include "decode/Ghostscript.h"

#include "decode/DecodeSettings.h"
#include "decode/DocumentCache.h"
#include "decode/DocumentPages.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace tesuvo::decode {

namespace {

// A bitmap file header and an information header: the least a rendered page holds.
constexpr qint64 kBitmapHeaderBytes = 14 + 40;

// Set on the thread that must never wait for Ghostscript (the GUI thread).
thread_local bool interactiveThread = false;

// Raised by AbortGhostscriptRuns: every run started before it ends at once.
std::atomic<uint64_t> abortGeneration{0};

enum class RunEnd { Finished, OutOfTime, Stopped };

// Waits for a run in short steps, so that a run can be stopped (the program ends) without
// waiting for its deadline.
RunEnd waitForRun(QProcess& process, int deadline, uint64_t generation) {
    constexpr int kStepMs = 50;
    for (int waited = 0; waited < deadline; waited += kStepMs) {
        if (process.waitForFinished(std::min(kStepMs, deadline - waited))) return RunEnd::Finished;
        if (abortGeneration.load() != generation) return RunEnd::Stopped;
    }
    return RunEnd::OutOfTime;
}

std::timed_mutex& ghostscriptLock() {
    static std::timed_mutex lock;
    return lock;
}

// The output file is a template to Ghostscript: "%d" would be the page number.
QString escapedOutputPath(const QString& path) {
    return QString(path).replace(u'%', QStringLiteral("%%"));
}

bool isBitmapFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kBitmapHeaderBytes) return false;
    return file.read(2) == "BM";
}

// Whether the helper's standard error holds a sanitizer's report (a memory error, a leak,
// undefined behaviour, a data race).
bool isSanitizerReport(const QByteArray& text) {
    return text.contains("Sanitizer") || text.contains("runtime error:");
}

// What the helper wrote on its standard error: a sanitizer's report goes on this process's own,
// where tests and people look; anything else (Ghostscript writes some complaints straight to
// it) to the trace.
void passOnHelperReport(const QByteArray& report) {
    if (report.isEmpty()) return;
    if (!isSanitizerReport(report)) {
        platform::trace("ghostscript", QString::fromUtf8(report).trimmed());
        return;
    }
    std::fwrite(report.constData(), 1, size_t(report.size()), stderr);
    if (!report.endsWith('\n')) std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Why Ghostscript could not count a document's pages, from what it printed: "the document needs
// a password", "the document is damaged (...)", ...
QString documentProblemOf(const QByteArray& output) {
    const QString text = QString::fromUtf8(output);
    if (text.contains(QStringLiteral("requires a password"), Qt::CaseInsensitive))
        return QStringLiteral("the document needs a password");
    for (const QString& line : text.split(u'\n')) {
        const qsizetype error = line.indexOf(QStringLiteral("Error:"));
        if (error >= 0)
            return QStringLiteral("the document is damaged (Ghostscript: %1)")
                .arg(line.mid(error + 6).trimmed());
    }
    return QStringLiteral("the document has no pages Ghostscript can read");
}

}  // namespace

GhostscriptRun RunGhostscript(const QStringList& arguments) {
    const DecodeSettings& settings = DecodeSettings::process();
    const int deadline = std::max(100, settings.ghostscriptDeadlineMs.load());
    GhostscriptRun run;
    std::unique_lock lock(ghostscriptLock(), std::chrono::milliseconds(deadline));
    if (!lock.owns_lock()) {
        run.error = QStringLiteral("Ghostscript is busy with another document");
        return run;
    }
    const uint64_t generation = abortGeneration.load();
    const QString host = settings.ghostscriptHost();
    if (interactiveThread)
        platform::trace("ghostscript-on-gui-thread", arguments.join(u' ').right(80));
    if (host.isEmpty() || !QFileInfo(host).isExecutable()) {
        run.error = QStringLiteral("the Ghostscript host %1 is missing").arg(host);
        return run;
    }
    platform::trace("ghostscript-start", arguments.join(u' ').right(120));
    QProcess process;
    // The interpreter's output and complaints go to the trace; a sanitizer's report, which comes
    // on the helper's standard error, to this process's terminal.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(host, QStringList{settings.ghostscriptLibrary()} + arguments);
    if (!process.waitForStarted(deadline)) {
        run.error = QStringLiteral("%1 did not start: %2").arg(host, process.errorString());
        return run;
    }
    process.closeWriteChannel();
    if (const RunEnd end = waitForRun(process, deadline, generation); end != RunEnd::Finished) {
        process.kill();
        process.waitForFinished(2000);
        run.output = process.readAllStandardOutput();
        passOnHelperReport(process.readAllStandardError());
        run.error = end == RunEnd::Stopped
                        ? QStringLiteral("the Ghostscript run was stopped")
                        : QStringLiteral("Ghostscript did not finish within %1 ms").arg(deadline);
        platform::trace("ghostscript", run.error);
        return run;
    }
    run.output = process.readAllStandardOutput();
    const QByteArray report = process.readAllStandardError();
    passOnHelperReport(report);
    const bool exited = process.exitStatus() == QProcess::NormalExit;
    const int status = process.exitCode();
    // Exit status 2 is the helper's own: the library could not be loaded.
    run.ran = exited && (status == 0 || status == 1);
    platform::trace("ghostscript-end");
    if (!run.output.isEmpty())
        platform::trace("ghostscript", QString::fromUtf8(run.output).trimmed());
    run.ok = exited && status == 0;
    if (run.ok) return run;
    if (!exited)
        run.error = QStringLiteral("tesuvo-gs crashed");
    else if (status == 1)
        run.error = QStringLiteral("Ghostscript failed: %1")
                        .arg(QString::fromUtf8(run.output).trimmed().right(400));
    else if (status == 2)
        run.error = QStringLiteral("the Ghostscript library cannot be loaded: %1")
                        .arg(QString::fromUtf8(report).trimmed());
    else
        run.error = QStringLiteral("tesuvo-gs ended with status %1").arg(status);
    if (!exited || status > 2) platform::trace("ghostscript", run.error);
    return run;
}

QStringList pageRenderArguments(const QString& documentPath, const QString& extension, int page,
                                const QString& outputPath, bool lowResolution, int dpi,
                                bool interpolate) {
    QStringList arguments{QStringLiteral("gs"), QStringLiteral("-dSAFER"),
                          QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH")};
    const QString ext = extension.toLower();
    if (ext == u"eps") arguments << QStringLiteral("-dEPSFitPage");
    if (ext == u"pdf") arguments << QStringLiteral("-dUseCropBox");
    if (lowResolution)
        arguments << QStringLiteral("-r36") << QStringLiteral("-dNOINTERPOLATE");
    else
        arguments << QStringLiteral("-r%1").arg(dpi)
                  << (interpolate ? QStringLiteral("-dDOINTERPOLATE")
                                  : QStringLiteral("-dNOINTERPOLATE"));
    arguments << QStringLiteral("-dTextAlphaBits=4") << QStringLiteral("-dGraphicsAlphaBits=4")
              << QStringLiteral("-sDEVICE=bmp16m") << QStringLiteral("-dFirstPage=%1").arg(page)
              << QStringLiteral("-dLastPage=%1").arg(page)
              << QStringLiteral("-sOutputFile=") + escapedOutputPath(outputPath)
              << QStringLiteral("-c") << QStringLiteral("3000000")
              << QStringLiteral("setvmthreshold") << QStringLiteral("-f") << documentPath;
    return arguments;
}

int CountPagesWithGhostscript(const QString& path, QString* problem) {
    // The file's name reaches the interpreter as a string of its own or as the file to run,
    // never as program text. A PostScript program's pages are known only by running it: every
    // page goes to the device that draws nothing, which counts them.
    QStringList arguments{QStringLiteral("gs"), QStringLiteral("-q"), QStringLiteral("-dSAFER"),
                          QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH")};
    if (filelist::FileListEntry::extensionOf(path).toLower() == u"ps")
        arguments << QStringLiteral("-sDEVICE=nullpage") << QStringLiteral("-f") << path
                  << QStringLiteral("-c")
                  << QStringLiteral("currentpagedevice /PageCount get = quit");
    else
        arguments << QStringLiteral("-dNODISPLAY") << QStringLiteral("--permit-file-read=") + path
                  << QStringLiteral("-sTesuvoDocument=") + path << QStringLiteral("-c")
                  << QStringLiteral("TesuvoDocument (r) file runpdfbegin pdfpagecount = quit");
    const GhostscriptRun run = RunGhostscript(arguments);
    if (!run.ran) return 0;  // not asked: the caller falls back on what the bytes say
    // The count is the last line printed; anything else (warnings) comes before it. A document
    // Ghostscript cannot open still prints 0 after its error lines.
    const QList<QByteArray> lines = run.output.trimmed().split('\n');
    bool ok = false;
    const int count = lines.isEmpty() ? 0 : lines.last().trimmed().toInt(&ok);
    // A count it gives is trusted, also after complaints about a table it repaired.
    if (run.ok && ok && count > 0) return std::min(count, kMaxDocumentPages);
    if (problem) *problem = documentProblemOf(run.output);
    platform::trace("document-unreadable", path);
    return kUnreadableDocument;
}

std::vector<filelist::FileListEntry> ListDocumentPages(const QString& path, QString* problem) {
    DocumentCache& cache = DocumentCache::process();
    if (const std::optional<DocumentCache::Count> known = cache.count(path)) {
        if (known->pages == 0 && problem) *problem = known->problem;
        return documentPages(path, known->pages);
    }
    const DecodeSettings& settings = DecodeSettings::process();
    QString why;
    bool unanswered = false;  // Ghostscript could not be asked: the count is a guess
    const auto askGhostscript = [&why, &unanswered](const QString& document) {
        const int count = CountPagesWithGhostscript(document, &why);
        unanswered = count == 0;
        return count;
    };
    int count = 0;
    if (!CountPages(path, filelist::FileListEntry::extensionOf(path),
                    settings.ghostscriptDefaultPageCount, askGhostscript, count)) {
        if (problem) *problem = QStringLiteral("the file cannot be opened");
        return {};
    }
    if (count == 0 && problem) *problem = why;
    if (!unanswered) cache.storeCount(path, {count, count == 0 ? why : QString()});
    return documentPages(path, count);
}

void MarkInteractiveThread() {
    interactiveThread = true;
}

void AbortGhostscriptRuns() {
    ++abortGeneration;
}

bool RenderPage(const filelist::FileListEntry& page, const QString& outputPath,
                bool lowResolution) {
    const int number = documentPageNumber(page);
    if (number <= 0) return false;
    const DecodeSettings& settings = DecodeSettings::process();
    const GhostscriptRun run = RunGhostscript(pageRenderArguments(
        page.archivePath(), filelist::FileListEntry::extensionOf(page.archive), number, outputPath,
        lowResolution, settings.ghostscriptDpi, settings.ghostscriptInterpolate));
    // Ghostscript may answer success without writing (a page past the real end).
    if (!run.ok || !isBitmapFile(outputPath)) {
        QFile::remove(outputPath);
        return false;
    }
    // Thumbnails are made in the background: leave the processor to others for a moment.
    if (lowResolution) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

bool ReadPageIntoMemory(const filelist::FileListEntry& page, QByteArray& data, bool lowResolution) {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tesuvoXXXXXX.bmp"));
    if (!file.open()) return false;
    const QString path = file.fileName();
    file.close();
    if (!RenderPage(page, path, lowResolution)) return false;
    QFile rendered(path);
    if (!rendered.open(QIODevice::ReadOnly)) return false;
    data = rendered.readAll();
    return !data.isEmpty();
}

void InstallGhostscriptHooks() {
    DecoderHooks& hooks = DecoderHooks::process();
    hooks.renderDocumentPage = ReadPageIntoMemory;
    hooks.renderDocumentPageToFile = [](const filelist::FileListEntry& page, const QString& path) {
        return RenderPage(page, path, false);
    };
}

}  // namespace tesuvo::decode

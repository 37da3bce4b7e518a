// Document pages through Ghostscript: page counts of everyday and awkward PDFs, the page members,
// pages rendered exactly as Ghostscript renders them by itself, and documents that never end or
// read their input failing within the deadline. The fixtures are made here, with Ghostscript's
// `gs` and by hand.
#include "../support/TimeScale.h"
#include "decode/DecodeSettings.h"
#include "decode/DocumentPages.h"
#include "decode/Ghostscript.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesuvo::decode {
namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs the system's `gs`; false when it failed.
bool gs(const QStringList& arguments) {
    QProcess process;
    process.start("gs", arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// A PDF of `pages` pages, each saying its number, written by Ghostscript; linearised on request.
QString makePdf(const QTemporaryDir& dir, const QString& name, int pages, bool linearised) {
    const QString path = dir.filePath(name);
    QStringList arguments{"-q", "-dSAFER", "-sDEVICE=pdfwrite", "-o", path};
    if (linearised) arguments << "-dFastWebView=true";
    arguments << "-c"
              << QString(
                     "/Helvetica findfont 40 scalefont setfont 1 1 %1 { 100 400 moveto "
                     "(Page ) show 3 string cvs show showpage } for")
                     .arg(pages);
    EXPECT_TRUE(gs(arguments)) << name.toStdString();
    return path;
}

// A PDF written by hand: objects in order, the cross-reference table and the trailer; `update`
// appends a second revision whose objects replace or add to the first.
class HandPdf {
public:
    void object(int number, const QByteArray& body) { objects_.push_back({number, body}); }
    QByteArray revision(const QByteArray& before, int size, qint64 previousXref) {
        QByteArray out = before;
        if (out.isEmpty()) out = "%PDF-1.4\n";
        std::vector<std::pair<int, qint64>> offsets;
        for (const auto& [number, body] : objects_) {
            offsets.push_back({number, out.size()});
            out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
        }
        const qint64 xref = out.size();
        out += "xref\n";
        for (const auto& [number, offset] : offsets)
            out += QByteArray::number(number) + " 1\n" +
                   QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(size) + " /Root 1 0 R";
        if (previousXref >= 0) out += " /Prev " + QByteArray::number(previousXref);
        out += " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        objects_.clear();
        lastXref_ = xref;
        return out;
    }
    qint64 lastXref() const { return lastXref_; }

private:
    std::vector<std::pair<int, QByteArray>> objects_;
    qint64 lastXref_ = -1;
};

QByteArray pageObject(int contents) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
           QByteArray::number(contents) + " 0 R >>";
}

QByteArray contentObject() {
    const QByteArray stream = "0 0 1 rg 20 20 160 160 re f";
    return "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream +
           "\nendstream";
}

class Documents : public ::testing::Test {
protected:
    void SetUp() override {
        DecodeSettings& settings = DecodeSettings::process();
        settings.setGhostscript(QString(), TESUVO_PROGRAM_DIR "/tesuvo-gs");
        settings.ghostscriptDeadlineMs = test::scaledMs(4000);
        settings.ghostscriptDefaultPageCount = 5;
        settings.ghostscriptDpi = 72;
    }
    int listed(const QString& path) { return int(ListDocumentPages(path).size()); }

    QTemporaryDir dir_;
};

TEST(DocumentPages, PageNamesAndNumbers) {
    EXPECT_EQ(documentPageName("report.pdf", 3), "report.pdf00003.bmp");
    filelist::FileListEntry page;
    page.archive = "report.pdf";
    page.setName("report.pdf00003.bmp");
    EXPECT_EQ(documentPageNumber(page), 3);
    page.setName("report.pdf100000.bmp");  // six digits: only five are read
    EXPECT_EQ(documentPageNumber(page), 10000);
    page.setName("report.pdf0x003.bmp");
    EXPECT_EQ(documentPageNumber(page), 0);
}

TEST(DocumentPages, APageIsShownAsItsDocumentAndNumber) {
    filelist::FileListEntry page;
    page.folder = "/docs/";
    page.archive = "report.pdf";
    page.setName("report.pdf00003.bmp");
    EXPECT_EQ(shownName(page, 8), "report.pdf \u2014 page 3/8");
    EXPECT_EQ(shownName(page), "report.pdf \u2014 page 3");
    EXPECT_EQ(shownPath(page, 8), "/docs/report.pdf \u2014 page 3/8");

    // Other entries keep their names: a picture in an archive, a member named like a page of an
    // archive that is no document, a file.
    filelist::FileListEntry member = page;
    member.archive = "pages.zip";
    member.setName("sub/pages.zip00003.bmp");
    EXPECT_EQ(shownName(member), "pages.zip00003.bmp");
    EXPECT_EQ(shownPath(member), member.displayPath());
    filelist::FileListEntry file;
    file.folder = "/docs/";
    file.setName("report.pdf00003.bmp");
    EXPECT_FALSE(isDocumentPage(file));
    EXPECT_EQ(shownName(file), "report.pdf00003.bmp");
}

TEST(DocumentPages, TheByteScanIsBoundedAndClamped) {
    struct Case {
        QByteArray bytes;
        int count;
    };
    const QByteArray far = "%PDF-1.4\n" + QByteArray(3000, ' ') + "/Type /Pages /COUNT 23 ";
    for (const Case& c : {
             Case{"%PD", 0},
             Case{"%PDF-1.4 /Linearized 1 /N ", 0},  // under 1024 bytes, ending in "/N "
             Case{"%PDF-1.4 /Linearized 1 /N 12 /Count 3 ", 12},
             Case{"%PDF /Kids [] /count 7 /Count 2 ", 7},
             Case{"%PDF /Count 99999999999999999999 ", kMaxDocumentPages},
             Case{"%PDF /Count 0 ", 0},
             Case{far, 23},
         }) {
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(scanPdfPageCount(buffer), c.count) << c.bytes.left(60).constData();
    }
    // A key split across two of the scan's chunks is still found.
    QByteArray big = "%PDF-1.4\n" + QByteArray((1 << 20) - 12, ' ') + "/Count 41 ";
    QBuffer buffer(&big);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(scanPdfPageCount(buffer), 41);
}

TEST(DocumentPages, PostScriptCommentsAreTrustedOnlyWhenTheyAgree) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int declared, lastOrdinal, trusted;
    };
    const QByteArray longPage = "%%Page: 1 1\n" + QByteArray(70 * 1024, ' ') + "\n";
    const Case cases[] = {
        {"header and pages agree", "%!PS\n%%Pages: 3\n%%Page: 1 1\n%%Page: 2 2\n%%Page: 3 3\n", 3,
         3, 3},
        {"count at the end", "%!PS\n%%Pages: (atend)\n%%Page: a 1\n%%Page: b 2\n%%Pages: 2\n", 2, 2,
         2},
        {"header says more than the pages", "%!PS\n%%Pages: 9\n%%Page: 1 1\n", 9, 1, 0},
        {"no comments", "%!PS\nshowpage showpage\n", 0, 0, 0},
        {"keys only at the start of a line", "%!PS\n% %%Pages: 4\n(%%Page: 1 1) pop\n", 0, 0, 0},
        {"a count that is no number", "%!PS\n%%Pages: many\n%%Page: 1 1\n", 0, 1, 0},
        {"last page comment beyond the tail", "%!PS\n%%Pages: 1\n" + longPage, 1, 0, 0},
    };
    for (const Case& c : cases) {
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const PostScriptPageComments comments = scanPostScriptPageComments(buffer);
        EXPECT_EQ(comments.declared, c.declared) << c.name;
        EXPECT_EQ(comments.lastOrdinal, c.lastOrdinal) << c.name;
        EXPECT_EQ(comments.trustedCount(), c.trusted) << c.name;
    }
}

TEST_F(Documents, PostScriptListsEveryPage) {
    // As Ghostscript's PostScript writer makes it from an eight-page PDF: "%%Pages: 8".
    const QString pdf = makePdf(dir_, "eight.pdf", 8, false);
    const QString written = dir_.filePath("eight-pages-ps2write.ps");
    ASSERT_TRUE(gs({"-q", "-dSAFER", "-sDEVICE=ps2write", "-o", written, pdf}));
    EXPECT_EQ(listed(written), 8);
    // Without any comments the interpreter counts what the program shows.
    const QString bare = dir_.filePath("three-pages-no-comments.ps");
    writeFile(bare, "%!PS\n0 0 1 setrgbcolor 10 10 80 80 rectfill showpage showpage showpage\n");
    EXPECT_EQ(listed(bare), 3);
    // A later page renders, and is that page.
    const std::vector<filelist::FileListEntry> pages = ListDocumentPages(written);
    ASSERT_EQ(pages.size(), 8u);
    const QString out = dir_.filePath("page-6.bmp");
    EXPECT_TRUE(RenderPage(pages[5], out, true));
    EXPECT_TRUE(QFile::exists(out));
}

TEST_F(Documents, PageCountsOfEverydayAndAwkwardFiles) {
    // A linearised file says its count at its start.
    const QString linearised = makePdf(dir_, "linearised.pdf", 12, true);
    QFile head(linearised);
    ASSERT_TRUE(head.open(QIODevice::ReadOnly));
    EXPECT_EQ(scanLinearisedPageCount(head), 12);
    EXPECT_EQ(listed(linearised), 12);

    // The first count key (lower case, 7) is not the document's count (2): the interpreter's
    // count wins over the scan.
    HandPdf pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /count 7 /Count 2 >>");
    pdf.object(3, pageObject(5));
    pdf.object(4, pageObject(5));
    pdf.object(5, contentObject());
    const QString lowerCase = dir_.filePath("lower-case-count.pdf");
    writeFile(lowerCase, pdf.revision({}, 6, -1));
    EXPECT_EQ(listed(lowerCase), 2);

    // Pages added in a second revision: the first revision's count (1) comes first in the file.
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object(3, pageObject(4));
    pdf.object(4, contentObject());
    const QByteArray first = pdf.revision({}, 5, -1);
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R 5 0 R 6 0 R] /Count 3 >>");
    pdf.object(5, pageObject(4));
    pdf.object(6, pageObject(4));
    const QString updated = dir_.filePath("incremental-update.pdf");
    writeFile(updated, pdf.revision(first, 7, pdf.lastXref()));
    EXPECT_EQ(listed(updated), 3);

    // EPS is one page.
    const QString eps = dir_.filePath("one.eps");
    writeFile(eps,
              "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"
              "1 0 0 setrgbcolor 10 10 80 80 rectfill\n");
    EXPECT_EQ(listed(eps), 1);
    EXPECT_EQ(listed(dir_.filePath("absent.pdf")), 0);
}

TEST_F(Documents, ADocumentGhostscriptCannotOpenListsNoPagesAndSaysWhy) {
    const QString locked = dir_.filePath("locked.pdf");
    ASSERT_TRUE(gs({"-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-sOwnerPassword=owner",
                    "-sUserPassword=user", "-sOutputFile=" + locked, "-c", "showpage"}));
    const QString two = makePdf(dir_, "two.pdf", 2, false);
    QFile source(two);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString noTree = dir_.filePath("no-page-tree.pdf");
    writeFile(noTree, source.readAll().replace("/Pages", "/Pagez"));
    const QString header = dir_.filePath("header-only.pdf");
    writeFile(header, "%PDF-1.4\n%nothing else follows here\n");
    const QString threeBytes = dir_.filePath("three-bytes.pdf");
    writeFile(threeBytes, "%PD");

    const struct {
        QString path;
        const char* problem;
    } cases[] = {{locked, "the document needs a password"},
                 {noTree, "the document is damaged (Ghostscript: "},
                 {header, "the document is damaged (Ghostscript: "},
                 {threeBytes, "the document is damaged (Ghostscript: "}};
    for (const auto& c : cases) {
        QString problem;
        EXPECT_TRUE(ListDocumentPages(c.path, &problem).empty()) << c.path.toStdString();
        EXPECT_TRUE(problem.startsWith(c.problem)) << problem.toStdString();
    }

    // Without Ghostscript the bytes decide, and a PDF that says nothing gets the default count.
    DecodeSettings::process().setGhostscript(QString(), dir_.filePath("no-such-host"));
    EXPECT_EQ(listed(threeBytes), 5);
    EXPECT_EQ(listed(two), 2);
}

TEST_F(Documents, PagesRenderAsGhostscriptRendersThemAndPastTheEndFails) {
    const QString path = makePdf(dir_, "five.pdf", 5, false);
    const std::vector<filelist::FileListEntry> pages = ListDocumentPages(path);
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[2].name, "five.pdf00003.bmp");
    EXPECT_EQ(pages[2].archivePath(), path);

    QByteArray bitmap;
    ASSERT_TRUE(ReadPageIntoMemory(pages[2], bitmap, false));
    const QString reference = dir_.filePath("reference.bmp");
    ASSERT_TRUE(
        gs({"-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-dUseCropBox", "-r72", "-dDOINTERPOLATE",
            "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", "-sDEVICE=bmp16m", "-dFirstPage=3",
            "-dLastPage=3", "-sOutputFile=" + reference, path}));
    QFile expected(reference);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bitmap == expected.readAll());

    // A thumbnail's page is small.
    QByteArray small;
    ASSERT_TRUE(ReadPageIntoMemory(pages[0], small, true));
    EXPECT_LT(small.size(), bitmap.size() / 3);

    // Past the real end: Ghostscript writes nothing, and no file is left behind.
    filelist::FileListEntry beyond = pages[0];
    beyond.setName(documentPageName("five.pdf", 9));
    const QString out = dir_.filePath("beyond.bmp");
    EXPECT_FALSE(RenderPage(beyond, out, false));
    EXPECT_FALSE(QFile::exists(out));
    // A "%" in the output path is not taken as a page number.
    const QString percent = dir_.filePath("page %d 100%.bmp");
    EXPECT_TRUE(RenderPage(pages[1], percent, true));
    EXPECT_TRUE(QFile::exists(percent));
}

TEST_F(Documents, DocumentsThatWaitOrLoopFailWithinTheDeadline) {
    DecodeSettings::process().ghostscriptDeadlineMs = test::scaledMs(2000);
    const QString reads = dir_.filePath("reads-stdin.ps");
    writeFile(reads, "%!PS\n(%stdin) (r) file 100 string readstring pop pop showpage\n");
    const QString loops = dir_.filePath("loops.ps");
    writeFile(loops, "%!PS\n{ 1 pop } loop\n");
    for (const QString& path : {reads, loops}) {
        const std::vector<filelist::FileListEntry> pages = ListDocumentPages(path);
        ASSERT_EQ(pages.size(), 1u);
        QElapsedTimer clock;
        clock.start();
        QByteArray bitmap;
        const bool rendered = ReadPageIntoMemory(pages[0], bitmap, false);
        EXPECT_LT(clock.elapsed(), test::scaledMs(6000)) << path.toStdString();
        if (path == loops) {
            EXPECT_FALSE(rendered);
        }
    }
}

TEST_F(Documents, TheHelpersOwnReportReachesThisProcessAndItsStatusTheCaller) {
    // A helper that chats on standard output, reports a leak on standard error and ends as a
    // leak checker makes it end.
    const QString host = dir_.filePath("reporting-helper");
    writeFile(host,
              "#!/bin/sh\necho 'GPL Ghostscript chatter'\n"
              "echo '==7==ERROR: LeakSanitizer: detected memory leaks' >&2\nexit 23\n");
    QFile::setPermissions(host, QFile::permissions(host) | QFile::ExeOwner);
    DecodeSettings::process().setGhostscript(QString(), host);
    testing::internal::CaptureStderr();
    const GhostscriptRun run = RunGhostscript({"gs", "-q"});
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(run.ok);
    EXPECT_FALSE(run.ran);
    EXPECT_EQ(run.error, "tesuvo-gs ended with status 23");
    EXPECT_EQ(run.output.trimmed(), "GPL Ghostscript chatter");
    EXPECT_NE(terminal.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos);
    EXPECT_EQ(terminal.find("chatter"), std::string::npos) << "the interpreter's talk is traced";

    // Complaints Ghostscript writes straight to standard error stay off the terminal.
    writeFile(host, "#!/bin/sh\necho '   **** Error: Couldn'\\''t initialise file.' >&2\nexit 0\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RunGhostscript({"gs", "-q"}).ok);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Documents, TheRenderArgumentsKeepSafeModeAndFitTheKind) {
    const QStringList eps = pageRenderArguments("/d/a.eps", "EPS", 1, "/t/o.bmp", true, 144, true);
    EXPECT_TRUE(eps.contains("-dSAFER"));
    EXPECT_TRUE(eps.contains("-dEPSFitPage"));
    EXPECT_TRUE(eps.contains("-r36"));
    EXPECT_TRUE(eps.contains("-dNOINTERPOLATE"));
    const QStringList pdf = pageRenderArguments("/d/a.pdf", "pdf", 7, "/t/o.bmp", false, 144, true);
    EXPECT_TRUE(pdf.contains("-dUseCropBox"));
    EXPECT_TRUE(pdf.contains("-r144"));
    EXPECT_TRUE(pdf.contains("-dDOINTERPOLATE"));
    EXPECT_TRUE(pdf.contains("-dFirstPage=7"));
    EXPECT_EQ(pdf.last(), "/d/a.pdf");
}

}  // namespace
}  // namespace tesuvo::decode

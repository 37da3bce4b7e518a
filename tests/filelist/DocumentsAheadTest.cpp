// Documents while a GUI thread waits for nothing: listing a document and rendering its pages
// happen on the prefetch thread, the page comes once they are ready, only the latest request
// counts, and pages that fail are passed over as the page fills. Ghostscript is stood in for by
// hooks that record the thread they run on; the pages decode through a stand-in plug-in.
#include "../support/CoreApplication.h"
#include "decode/DecodeSettings.h"
#include "decode/DocumentCache.h"
#include "decode/DocumentPages.h"
#include "filelist/Navigator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "FreshListSettings.h"

namespace tesuvo::filelist {
namespace {

class DocumentsAhead : public ::testing::Test {
protected:
    void SetUp() override {
        ensureCoreApplication();
        useFreshListSettings();
        decode::DecoderTables& tables = decode::DecoderTables::process();
        decode::DecoderRecord bitmaps;
        bitmaps.isPlugin = bitmaps.isGdiPlugin = true;
        bitmaps.description = "bitmaps";
        bitmaps.extensions = decode::parseExtensionList(QStringLiteral("*.bmp"));
        tables.imageDecoders.push_back(bitmaps);
        tables.gdiPlugin = bitmaps;
        decode::DecodeSettings::process().respectGhostscript = true;
        decode::DecoderHooks& hooks = decode::DecoderHooks::process();
        hooks.loadWithPlugin = [](decode::ImageSlot& slot, const decode::DecodeSource&,
                                  const decode::DecoderRecord& plugin, bool) {
            decode::ImageInfo info;
            info.width = info.height = 2;
            decode::PixelStore pixels;
            pixels.bitsPerPixel = 24;
            pixels.pixels.assign(size_t(decode::bitmapStride(2, 24) * 2), 0x80);
            pixels.byteCount = uint32_t(pixels.pixels.size());
            slot.setImage(info, pixels, plugin.description);
            return true;
        };
        hooks.renderDocumentPage = [this](const FileListEntry& page, QByteArray& data, bool) {
            const int number = decode::documentPageNumber(page);
            record(QStringLiteral("page %1").arg(number));
            if (failing_.count(number)) return false;
            data = "BM page";
            return true;
        };
        FileListSettings::process().listDocumentPages = [this](const QString& path, QString*) {
            record(QStringLiteral("count"));
            return decode::documentPages(path, 6);
        };
        QFile pdf(dir_.filePath("manual.pdf"));
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4 stand-in");
        pdf.close();
        document_.SetDisplayReady();
        document_.setRendersDocumentsAhead(true);
        document_.onShown = [this] { ++shown_; };
    }
    void TearDown() override {
        decode::DecoderHooks::process() = decode::DecoderHooks();
        FileListSettings::process().listDocumentPages = {};
        decode::DocumentCache::process().clear();
    }

    void record(const QString& call) {
        const std::lock_guard guard(lock_);
        calls_ << call;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            onThisThread_ << call;
    }
    QStringList calls() {
        const std::lock_guard guard(lock_);
        return calls_;
    }
    QStringList callsOnThisThread() {
        const std::lock_guard guard(lock_);
        return onThisThread_;
    }
    // Runs the event loop until `done` holds (continuations are queued to this thread).
    bool processEventsUntil(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return done();
    }
    int shownPage() {
        const std::lock_guard load(document_.loadLock());
        if (document_.pageSize() == 0) return -1;
        return decode::documentPageNumber(document_.slot(document_.currentSlot()).entry());
    }
    QString pdfPath() const { return dir_.filePath("manual.pdf"); }
    void openAndWait() {
        ASSERT_TRUE(document_.OpenPath(pdfPath()));
        ASSERT_TRUE(processEventsUntil([this] { return shown_ == 1; }));
    }

    QTemporaryDir dir_;
    Document document_;
    std::set<int> failing_;
    int shown_ = 0;
    std::mutex lock_;
    QStringList calls_;         // lock_
    QStringList onThisThread_;  // lock_
};

TEST_F(DocumentsAhead, AnOpenedDocumentIsListedAndRenderedElsewhereAndShownOnceReady) {
    ASSERT_TRUE(document_.OpenPath(pdfPath()));
    // Nothing waited for Ghostscript: the open answers at once and shows later.
    EXPECT_EQ(shown_, 0);
    EXPECT_EQ(document_.list(), nullptr);
    ASSERT_TRUE(processEventsUntil([this] { return shown_ == 1; }));
    ASSERT_NE(document_.list(), nullptr);
    EXPECT_EQ(document_.list()->count(), 6);
    EXPECT_EQ(shownPage(), 1);
    EXPECT_EQ(calls(), (QStringList{"count", "page 1"}));  // the GUI thread took the rendered page
    EXPECT_TRUE(callsOnThisThread().isEmpty()) << callsOnThisThread().join(", ").toStdString();

    // The document open already is kept, and its rendered page shows again without a run.
    ASSERT_TRUE(document_.OpenPath(pdfPath()));
    EXPECT_EQ(shown_, 2);
    EXPECT_EQ(shownPage(), 1);
    EXPECT_EQ(calls().size(), 2);
}

TEST_F(DocumentsAhead, AMoveWaitsForItsPagesAndFailingPagesArePassedOverAsThePageFills) {
    class Ui : public NavigatorUi {
    public:
        FolderAnswer askNextFolder(const FileList&, bool, bool) override { return {}; }
        void showMessage(const QString&) override {}
        void pageChanged(const PageChange&) override { ++pages; }
        void playSound(const QString&) override {}
        void setBusy(bool) override {}
        void redraw() override {}
        void raisePanels(bool) override {}
        int hidePanelsForStep(bool) override { return 0; }
        void restorePanels(int) override {}
        int pages = 0;
    } ui;
    platform::SettingsSnapshot settings;
    Navigator navigator(document_, settings, ui);
    openAndWait();
    failing_ = {2, 3};

    // Pages 2 and 3 fail: the page after 1 is 4, rendered on the prefetch thread.
    EXPECT_TRUE(navigator.MovePage(true, StepKind::Image));
    EXPECT_EQ(ui.pages, 0);
    EXPECT_EQ(shownPage(), 1);
    ASSERT_TRUE(processEventsUntil([&] { return ui.pages == 1; }));
    EXPECT_EQ(shownPage(), 4);
    EXPECT_TRUE(callsOnThisThread().isEmpty()) << callsOnThisThread().join(", ").toStdString();
    // A failed page is not asked again; a page shown before comes straight back.
    EXPECT_TRUE(navigator.MovePage(false, StepKind::Image));
    EXPECT_EQ(ui.pages, 2);
    EXPECT_EQ(shownPage(), 1);
    EXPECT_EQ(calls(), (QStringList{"count", "page 1", "page 2", "page 3", "page 4"}));
}

TEST_F(DocumentsAhead, ARecentPageOfADocumentOpensOnceItsDocumentIsListedAgain) {
    openAndWait();
    ASSERT_TRUE(document_.ShowFrom(true, 4, false));  // page 5 was rendered on this thread
    ASSERT_TRUE(document_.OpenPath(dir_.path()));
    const int before = shown_;
    decode::DocumentCache::process().clear();  // as if the document had changed

    EXPECT_TRUE(document_.OpenHistoryEntry(History::Images, 0));
    EXPECT_EQ(shown_, before);  // listed and rendered elsewhere first
    ASSERT_TRUE(processEventsUntil([this] { return shownPage() == 5; }));
    EXPECT_EQ(callsOnThisThread(), QStringList{"page 5"});  // the ShowFrom above only
}

TEST_F(DocumentsAhead, OnlyTheLatestRequestIsCarriedOut) {
    openAndWait();
    FileList* list = document_.list();
    ASSERT_NE(list, nullptr);
    QStringList ran;
    EXPECT_TRUE(document_.renderPagesFirst(*list, true, 2, [&] { ran << "third"; }));
    EXPECT_TRUE(document_.renderPagesFirst(*list, true, 4, [&] { ran << "fifth"; }));
    ASSERT_TRUE(processEventsUntil([&] { return !ran.isEmpty() && !document_.prefetchBusy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList{"fifth"});
    // Ready now: nothing is put off.
    EXPECT_FALSE(document_.renderPagesFirst(*list, true, 4, [&] { ran << "again"; }));

    // An open that comes meanwhile drops the page asked for before it.
    EXPECT_TRUE(document_.renderPagesFirst(*list, true, 5, [&] { ran << "sixth"; }));
    ASSERT_TRUE(document_.OpenPath(dir_.path()));
    ASSERT_TRUE(processEventsUntil([&] { return !document_.prefetchBusy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList{"fifth"});
    EXPECT_TRUE(callsOnThisThread().isEmpty()) << callsOnThisThread().join(", ").toStdString();
}

}  // namespace
}  // namespace tesuvo::filelist

// Opening with the desktop's handler: xdg-open's failures come back as a reason, its success
// says nothing. A stand-in xdg-open first on PATH plays the desktop.
#include "../support/CoreApplication.h"
#include "../support/TimeScale.h"
#include "platform/ExternalOpener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace tesuvo::platform {
namespace {

class ExternalOpener : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }
    void SetUp() override { savedPath_ = qgetenv("PATH"); }
    void TearDown() override { qputenv("PATH", savedPath_); }

    // PATH holds only a folder with an xdg-open that writes its argument and exits with `status`
    // (none at all when status < 0).
    void desktopWhoseOpenerExits(int status) {
        if (status >= 0) {
            QFile script(bin_.filePath("xdg-open"));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                             .arg(bin_.filePath("asked"))
                             .arg(status)
                             .toUtf8());
            script.close();
            script.setPermissions(script.permissions() | QFile::ExeOwner);
        }
        qputenv("PATH", bin_.path().toUtf8());
    }
    // The reason given, or nullopt when the opener ended without one.
    std::optional<QString> open(const QUrl& url) {
        std::optional<QString> reason;
        bool ended = false;
        openExternally(url, [&](const QString& why) { reason = why; });
        QElapsedTimer clock;
        clock.start();
        // Long enough for the stand-in to run and end; a failure arrives within it.
        while (clock.elapsed() < test::scaledMs(1500) && !reason && !ended) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            ended = QFile::exists(bin_.filePath("asked")) && clock.elapsed() > 300;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return reason;
    }
    QString asked() const {
        QFile file(bin_.filePath("asked"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir bin_;
    QByteArray savedPath_;
};

TEST_F(ExternalOpener, AHandlerThatOpensSaysNothing) {
    desktopWhoseOpenerExits(0);
    EXPECT_EQ(open(QUrl("https://www.openstreetmap.org/?mlat=1&mlon=2")), std::nullopt);
    EXPECT_EQ(asked(), "https://www.openstreetmap.org/?mlat=1&mlon=2");
}

TEST_F(ExternalOpener, NoHandlerOrNoOpenerIsToldWithTheReason) {
    desktopWhoseOpenerExits(3);
    EXPECT_EQ(open(QUrl::fromLocalFile("/tmp/some folder")),
              "no program is set up to open it (xdg-open found no handler)");
    EXPECT_EQ(asked(), "/tmp/some folder");  // a local path as a path, not a file: URL

    QFile::remove(bin_.filePath("xdg-open"));
    desktopWhoseOpenerExits(-1);
    const std::optional<QString> reason = open(QUrl("https://example.org/"));
    ASSERT_TRUE(reason.has_value());
    EXPECT_TRUE(reason->startsWith("xdg-open cannot be run")) << reason->toStdString();
}

}  // namespace
}  // namespace tesuvo::platform

/*
 * Opens the software GL driver and initialises fontconfig on a background thread while start-up
 * goes on. The constructor starts run, which asks mesaDriverPath for a file, opens it, then calls
 * FcInit; a driver that fails to open does not stop the font step. The destructor joins the thread
 * before the library members are destroyed.
 */
#include "platform/StartupWarmup.h"

#include "platform/Trace.h"

#include <QFileInfo>

#include <link.h>

namespace tesuvo::platform {

namespace {

// The folder of the first loaded object whose file name starts with one of the GL dispatch
// libraries' names.
int findDispatchFolder(dl_phdr_info* info, size_t, void* data) {
    const QString path = QString::fromLocal8Bit(info->dlpi_name ? info->dlpi_name : "");
    const QString name = QFileInfo(path).fileName();
    for (const char* prefix : {"libGLX.so", "libOpenGL.so", "libGL.so", "libEGL.so"}) {
        if (!name.startsWith(QLatin1String(prefix))) continue;
        *static_cast<QString*>(data) = QFileInfo(path).absolutePath();
        // A non-zero result ends dl_iterate_phdr, so the first match stands.
        return 1;
    }
    return 0;
}

bool nvidiaDriverRuns() {
    return qgetenv("__GLX_VENDOR_LIBRARY_NAME") == "nvidia" ||
           QFileInfo::exists(QStringLiteral("/proc/driver/nvidia/version"));
}

}  // namespace

QString StartupWarmup::mesaDriverPath() {
    if (nvidiaDriverRuns()) return {};
    QString folder;
    const QByteArray configured = qgetenv("LIBGL_DRIVERS_PATH");
    if (!configured.isEmpty()) {
        // With /a/dri:/b/dri only /a/dri is tried.
        folder = QString::fromLocal8Bit(configured.split(':').front());
    } else {
        QString libraries;
        dl_iterate_phdr(findDispatchFolder, &libraries);
        if (libraries.isEmpty()) return {};
        folder = libraries + QStringLiteral("/dri");
    }
    const QString driver = folder + QStringLiteral("/swrast_dri.so");
    return QFileInfo(driver).isFile() ? driver : QString();
}

// thread_ is declared last, so both library members exist before run can touch them.
StartupWarmup::StartupWarmup() : thread_([this] { run(); }) {}

StartupWarmup::~StartupWarmup() {
    if (thread_.joinable()) thread_.join();
}

void StartupWarmup::run() {
    const QString driver = mesaDriverPath();
    if (!driver.isEmpty() && driver_.open(driver)) trace("warmup", QStringLiteral("driver"));
    // The font configuration is parsed once per process, by whoever asks first.
    if (!fonts_.open(QStringLiteral("libfontconfig.so.1"))) return;
    using Init = int (*)();
    // Without the symbol the font configuration is left to its first user.
    if (const auto init = fonts_.find<Init>("FcInit")) {
        init();
        trace("warmup", QStringLiteral("fonts"));
    }
}

}  // namespace tesuvo::platform

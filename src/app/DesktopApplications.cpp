#include "app/DesktopApplications.h"

#include <QMimeDatabase>
#include <QSet>

// GLib names a structure field "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

namespace tesuvo::app {

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct ErrorFree {
    void operator()(GError* error) const {
        if (error) g_error_free(error);
    }
};

// A GList of GObjects owned by the list.
struct ObjectList {
    GList* items = nullptr;
    ~ObjectList() { g_list_free_full(items, g_object_unref); }
};

bool supportsType(GAppInfo* info, const char* type) {
    const char** types = g_app_info_get_supported_types(info);
    for (; types && *types; ++types)
        if (g_content_type_is_a(type, *types)) return true;
    return false;
}

QString mimeTypeOf(const QString& path) {
    return QMimeDatabase().mimeTypeForFile(path).name();
}

}  // namespace

std::vector<DesktopApplication> applicationsForFile(const QString& path) {
    std::vector<DesktopApplication> applications;
    const QByteArray type = mimeTypeOf(path).toUtf8();
    if (type.isEmpty()) return applications;
    const GObjectPtr<GAppInfo> preferred(g_app_info_get_default_for_type(type.constData(), FALSE));
    const char* preferredId = preferred ? g_app_info_get_id(preferred.get()) : nullptr;
    // GIO finds applications by type through each folder's MIME cache; an entry in a folder whose
    // cache is missing or stale (update-desktop-database never ran there, as in a user's own
    // folder after a plain copy) is only found by its own MimeType list, so both are read.
    ObjectList byType, every;
    byType.items = g_app_info_get_all_for_type(type.constData());
    every.items = g_app_info_get_all();
    QSet<QByteArray> seen;
    auto add = [&](GAppInfo* info, bool checkType) {
        const char* id = g_app_info_get_id(info);
        if (!id || seen.contains(id) || !g_app_info_should_show(info)) return;
        if (checkType && !supportsType(info, type.constData())) return;
        seen.insert(id);
        DesktopApplication application{QString::fromUtf8(id),
                                       QString::fromUtf8(g_app_info_get_name(info))};
        if (preferredId && qstrcmp(id, preferredId) == 0)
            applications.insert(applications.begin(), std::move(application));
        else
            applications.push_back(std::move(application));
    };
    for (GList* item = byType.items; item; item = item->next)
        add(static_cast<GAppInfo*>(item->data), false);
    for (GList* item = every.items; item; item = item->next)
        add(static_cast<GAppInfo*>(item->data), true);
    return applications;
}

bool launchApplication(const QString& id, const QStringList& paths, QString* error) {
    const GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new(id.toUtf8().constData()));
    if (!info) {
        if (error) *error = QStringLiteral("no application %1").arg(id);
        return false;
    }
    ObjectList files;
    for (const QString& path : paths)
        files.items = g_list_append(files.items, g_file_new_for_path(path.toUtf8().constData()));
    GError* failure = nullptr;
    const bool launched = g_app_info_launch(G_APP_INFO(info.get()), files.items, nullptr, &failure);
    const std::unique_ptr<GError, ErrorFree> owned(failure);
    if (!launched && error)
        *error = failure ? QString::fromUtf8(failure->message) : QStringLiteral("launch failed");
    return launched;
}

}  // namespace tesuvo::app

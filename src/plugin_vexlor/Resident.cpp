// Keeps GdkPixbuf loaded for the life of the process, even after the host unloads the plug-in.
//
// GLib cannot be unloaded: the types GdkPixbuf registers with GObject stay registered, and a
// second copy loaded later fails to register them again ("cannot register existing type"), after
// which every loader call fails. A host that unloads plug-ins and loads them again (on a rescan
// of the plug-in folders, say) would meet exactly that, so the library is pinned at load time.
// The plug-in itself still unloads normally.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <dlfcn.h>

namespace {

__attribute__((constructor)) void pinPixbufLibrary() {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&gdk_pixbuf_loader_new), &info) || !info.dli_fname)
        return;
    // Already loaded as our dependency: RTLD_NOLOAD only adds the "never unload" mark. The handle
    // is dropped on purpose; the mark stays with the library.
    ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

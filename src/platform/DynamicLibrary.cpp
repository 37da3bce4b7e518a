/*
 * Owns one dlopen handle and looks symbols up in it. Opening first closes what was open before,
 * and a failure leaves the object closed with the loader's message kept. Addresses from a lookup
 * must not be used once the library has been unloaded.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace tesuvo::platform {

DynamicLibrary::~DynamicLibrary() {
    close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      path_(std::move(other.path_)),
      error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool DynamicLibrary::open(const QString& pathOrSoname, Unload unload) {
    close();
    path_ = pathOrSoname;
    error_.clear();
    // With RTLD_NODELETE dlclose still gives up the handle, but the code stays mapped.
    const int keep = unload == Unload::Never ? RTLD_NODELETE : 0;
    handle_ = dlopen(pathOrSoname.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL | keep);
    if (!handle_) {
        const char* message = dlerror();
        error_ = QString::fromUtf8(message ? message : "cannot open library");
    }
    return handle_ != nullptr;
}

void DynamicLibrary::close() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

void* DynamicLibrary::lookup(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

void* DynamicLibrary::rawSymbol(const char* name) {
    if (!handle_) return nullptr;
    // Clears any older message, so that the one read below belongs to this lookup.
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address) {
        const char* message = dlerror();
        error_ = QString::fromUtf8(message ? message : "symbol not found");
    }
    return address;
}

}  // namespace tesuvo::platform

#pragma once

#include <QString>

namespace tesuvo::platform {

// A shared object opened with dlopen and closed when its owner goes. Move-only.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Whether closing unloads the object, or it stays mapped until the process ends (for a
    // library whose own dependencies must not come and go, as thread checkers require).
    enum class Unload { OnClose, Never };
    // Opens a path, or a bare soname through the loader's search path. Symbols are bound at once
    // and kept local, so two plug-ins exporting the same names do not see each other.
    bool open(const QString& pathOrSoname, Unload unload = Unload::OnClose);
    void close();

    bool isOpen() const { return handle_ != nullptr; }
    const QString& path() const { return path_; }
    // The loader's message of the last failed open or lookup.
    const QString& errorString() const { return error_; }

    void* rawSymbol(const char* name);
    // A lookup that records nothing, safe from several threads at once; null when absent.
    void* lookup(const char* name) const;

    template <typename Function>
    Function find(const char* name) const {
        return reinterpret_cast<Function>(lookup(name));
    }
    // Looks `name` up into `out`; false when it is missing (for tables of entry points that are
    // usable only when every one was found).
    template <typename Function>
    bool findInto(Function& out, const char* name) const {
        out = find<Function>(name);
        return out != nullptr;
    }

    template <typename Function>
    Function symbol(const char* name) {
        return reinterpret_cast<Function>(rawSymbol(name));
    }

private:
    void* handle_ = nullptr;
    QString path_;
    QString error_;
};

}  // namespace tesuvo::platform

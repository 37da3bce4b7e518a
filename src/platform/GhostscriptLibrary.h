#pragma once

#include "platform/DynamicLibrary.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace tesuvo::platform {

// Ghostscript's C interface, loaded at run time: a path, or the system's "libgs.so.10" when
// empty. One run makes an instance, gives it the arguments (UTF-8), lets it read nothing (its
// standard input is at its end) and hands everything it prints to `output`, then exits and
// deletes the instance.
class GhostscriptLibrary {
public:
    // Loads the library and finds its entry points; false with the reason in errorString().
    bool load(const QString& path);
    const QString& errorString() const { return error_; }

    // Ghostscript's result: 0, or -101 when it quit as asked, count as success.
    static constexpr int kQuit = -101;
    static bool succeeded(int code) { return code == 0 || code == kQuit; }
    // Runs one interpreter with `arguments` (the first is the program name). Returns its code,
    // or a negative code of its own when no instance could be made.
    int run(const QStringList& arguments, const std::function<void(const QByteArray&)>& output);

private:
    using NewInstance = int (*)(void**, void*);
    using DeleteInstance = void (*)(void*);
    using SetArgEncoding = int (*)(void*, int);
    using StdIn = int (*)(void*, char*, int);
    using StdOut = int (*)(void*, const char*, int);
    using SetStdio = int (*)(void*, StdIn, StdOut, StdOut);
    using InitWithArgs = int (*)(void*, int, char**);
    using Exit = int (*)(void*);

    DynamicLibrary library_;
    NewInstance newInstance_ = nullptr;
    DeleteInstance deleteInstance_ = nullptr;
    SetArgEncoding setArgEncoding_ = nullptr;
    SetStdio setStdio_ = nullptr;
    InitWithArgs initWithArgs_ = nullptr;
    Exit exit_ = nullptr;
    QString error_;
};

}  // namespace tesuvo::platform

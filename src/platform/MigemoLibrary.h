#pragma once

#include "platform/DynamicLibrary.h"

#include <QString>

#include <mutex>

namespace tesuvo::platform {

// C/Migemo, loaded at run time on first use ("libmigemo.so.1", or a library in the given
// folder), with its dictionaries (the system's in /usr/share/cmigemo/utf-8/ by default): turns a
// word typed in Latin letters into a regular expression that also matches it written in kana or
// kanji. Queries go in and come out in UTF-8. One per process; any thread (calls are serialised).
class MigemoLibrary {
public:
    static MigemoLibrary& process();
    ~MigemoLibrary();

    // The library is there with its five entry points (loaded once).
    bool IsAvailable();
    // Opens the Migemo object and loads the dictionaries once; true once it is open.
    bool LoadDictionary();
    // The expression for one word; empty when Migemo cannot answer.
    QString query(const QString& word);

    // Where the library and the dictionaries are looked for (before the first use).
    void setLocations(const QString& library, const QString& dictionaryFolder);

private:
    using Open = void* (*)(const char*);
    using Load = int (*)(void*, int, const char*);
    using Query = unsigned char* (*)(void*, const unsigned char*);
    using Release = void (*)(void*, unsigned char*);
    using Close = void (*)(void*);

    bool availableLocked();

    std::mutex mutex_;  // guards everything below
    QString library_ = QStringLiteral("libmigemo.so.1");
    QString dictionaryFolder_ = QStringLiteral("/usr/share/cmigemo/utf-8/");
    bool tried_ = false;
    DynamicLibrary handle_;
    Open open_ = nullptr;
    Load load_ = nullptr;
    Query query_ = nullptr;
    Release release_ = nullptr;
    Close close_ = nullptr;
    void* migemo_ = nullptr;
};

}  // namespace tesuvo::platform

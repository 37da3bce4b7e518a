/*
 * Loads the migemo library on demand and uses it to turn a typed word into a search expression.
 * setLocations has to come before the first IsAvailable or LoadDictionary for its library path to
 * count, since opening is tried once; LoadDictionary must then succeed before query gives anything
 * but an empty string. One mutex guards the paths, the handle and the migemo object in all these
 * calls.
 */
#include "platform/MigemoLibrary.h"

#include <QDir>
#include <QFile>

namespace tesuvo::platform {

MigemoLibrary& MigemoLibrary::process() {
    static MigemoLibrary migemo;
    return migemo;
}

MigemoLibrary::~MigemoLibrary() {
    // The object goes before the library that made it.
    if (migemo_ && close_) close_(migemo_);
}

void MigemoLibrary::setLocations(const QString& library, const QString& dictionaryFolder) {
    const std::lock_guard lock(mutex_);
    if (!library.isEmpty()) library_ = library;
    if (!dictionaryFolder.isEmpty()) dictionaryFolder_ = dictionaryFolder;
}

// Needs mutex_ held. A failure is remembered in tried_, so later calls return false without
// searching for the library again.
bool MigemoLibrary::availableLocked() {
    if (handle_.isOpen()) return true;
    if (tried_) return false;
    tried_ = true;
    if (!handle_.open(library_)) return false;
    const bool complete =
        handle_.findInto(open_, "migemo_open") && handle_.findInto(load_, "migemo_load") &&
        handle_.findInto(query_, "migemo_query") && handle_.findInto(release_, "migemo_release") &&
        handle_.findInto(close_, "migemo_close");
    // A handle left open here would pass the isOpen() test above with a function pointer missing.
    if (!complete) handle_.close();
    return complete;
}

bool MigemoLibrary::IsAvailable() {
    const std::lock_guard lock(mutex_);
    return availableLocked();
}

bool MigemoLibrary::LoadDictionary() {
    const std::lock_guard lock(mutex_);
    if (!availableLocked()) return false;
    // The files are loaded once; a folder set after this has no effect.
    if (migemo_) return true;
    // Opened without a dictionary, as the four files are loaded one by one below.
    migemo_ = open_(nullptr);
    if (!migemo_) return false;
    // The dictionary, then the tables from Latin letters to hiragana, hiragana to katakana and
    // half-width to full-width characters.
    const char* const files[] = {"migemo-dict", "roma2hira.dat", "hira2kata.dat", "han2zen.dat"};
    // The library numbers the file kinds from 1, the array from 0: kind 2 loads "roma2hira.dat".
    for (int kind = 1; kind <= 4; ++kind) {
        const QString path = QDir(dictionaryFolder_).filePath(QString::fromLatin1(files[kind - 1]));
        load_(migemo_, kind, QFile::encodeName(path).constData());
    }
    return true;
}

QString MigemoLibrary::query(const QString& word) {
    const std::lock_guard lock(mutex_);
    if (!migemo_) return {};
    const QByteArray utf8 = word.toUtf8();
    unsigned char* answer =
        query_(migemo_, reinterpret_cast<const unsigned char*>(utf8.constData()));
    if (!answer) return {};
    const QString expression = QString::fromUtf8(reinterpret_cast<const char*>(answer));
    // The answer belongs to the library and goes back through its own release function, after the
    // text has been copied into the QString.
    release_(migemo_, answer);
    return expression;
}

}  // namespace tesuvo::platform

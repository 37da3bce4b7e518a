#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <algorithm>
#include <cstdint>

// The entry of a file list is the value every layer passes around (decoders, the thumbnail store,
// the list itself), so it sits at the bottom with the platform layer. It keeps the file list's
// namespace, where most of its users live.
namespace tesuvo::filelist {

// Folds the ASCII letters A to Z to lower case; every other character (accented and full-width
// letters included) stays as it is.
inline QString asciiLower(const QString& text) {
    const QChar* begin = text.constData();
    const QChar* end = begin + text.size();
    const QChar* upper = std::find_if(begin, end, [](QChar c) { return c >= u'A' && c <= u'Z'; });
    if (upper == end) return text;  // shares the text, no copy
    QString result = text;
    for (QChar* c = result.data() + (upper - begin); c != result.data() + result.size(); ++c)
        if (*c >= u'A' && *c <= u'Z') *c = QChar(c->unicode() + 32);
    return result;
}

// Library files ("*.tfl") are listed in a group of their own and opened as lists.
inline bool isLibraryExtension(const QString& ext) {
    return ext == u"tfl";
}

// One item of a file list: a file, a folder, or a member of an archive. A value type, copied
// freely. Header-only so that the decoders can name it without linking the list code.
struct FileListEntry {
    enum Kind : uint8_t { File = 0, Folder = 1 };

    uint8_t kind = File;
    int64_t size = 0;  // bytes; 0 for folders
    int64_t time = 0;  // last write, seconds since 1970-01-01 UTC
    uint8_t useSound = 0;
    QString sound;
    uint8_t useEffect = 0;
    int32_t effect = -1;
    uint8_t mark = 0;
    uint8_t solid = 0;
    QString name;        // for an archive member, its path inside the archive
    QString archive;     // file name of the archive holding the member; empty otherwise
    QString folder;      // ends with "/"
    QString lowerName;   // name with ASCII letters lower-cased
    QString ext;         // extension of lowerName without the dot; empty when none
    QString link;        // the link through which the entry was found, if any
    QByteArray sortKey;  // only during an ordering run
    QString tieKey;      // only during an ordering run

    // Sets name, lowerName and ext together.
    void setName(const QString& newName) {
        name = newName;
        lowerName = asciiLower(newName);
        const qsizetype dot = lowerName.lastIndexOf(u'.');
        ext = dot > 0 ? lowerName.mid(dot + 1) : QString();
    }

    // The text after the last "." of a lower-cased name; empty when there is no dot or the dot is
    // the first character.
    static QString extensionOf(const QString& name) {
        const qsizetype dot = name.lastIndexOf(u'.');
        return dot > 0 ? asciiLower(name.mid(dot + 1)) : QString();
    }

    bool isFolder() const { return kind == Folder; }
    bool isArchiveMember() const { return !archive.isEmpty(); }

    // The name without any folder: an archive member's last path part.
    QString leafName() const { return name.mid(name.lastIndexOf(u'/') + 1); }
    // folder + name; for an archive member that is the member's path beside the archive.
    QString fullPath() const { return folder + name; }
    // folder + name, or folder + archive + "[" + name + "]" for an archive member.
    QString displayPath() const {
        if (archive.isEmpty()) return folder + name;
        return folder + archive + u'[' + name + u']';
    }
    // The archive file that holds a member.
    QString archivePath() const { return folder + archive; }

    // Two entries are the same entry when name, archive and folder are equal.
    bool sameEntry(const FileListEntry& other) const {
        return name == other.name && archive == other.archive && folder == other.folder;
    }
};

// The identity of an entry, usable as a hash key.
struct EntryIdentity {
    QString name, archive, folder;

    explicit EntryIdentity(const FileListEntry& entry)
        : name(entry.name), archive(entry.archive), folder(entry.folder) {}
    bool operator==(const EntryIdentity& other) const = default;
};

// The folder is left out of the hash: in most lists every entry has the same one.
inline size_t qHash(const EntryIdentity& identity, size_t seed = 0) {
    return qHashMulti(seed, identity.name, identity.archive);
}

}  // namespace tesuvo::filelist

#pragma once

#include "platform/FileListEntry.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tesuvo::decode {

// An ordered set of extensions: lower case, without the dot, in the order first seen.
class ExtensionSet {
public:
    ExtensionSet() = default;
    // A set that `fill` makes the first time it is read, on whichever thread reads it first; the
    // copies of it share that one fill. Plug-ins whose file types depend on the running system
    // are asked this way only when a file needs them.
    static ExtensionSet deferred(std::function<ExtensionSet()> fill);

    void insert(const QString& extension);
    bool contains(const QString& extension) const { return content().lookup.contains(extension); }
    // The extension of a file name that the set holds: its last two parts ("tar.gz") when the
    // set holds those, else its last part; empty when the set holds neither. ASCII letters are
    // folded first.
    QString extensionOfName(const QString& fileName) const;
    bool matchesName(const QString& fileName) const { return !extensionOfName(fileName).isEmpty(); }
    bool isEmpty() const { return content().ordered.isEmpty(); }
    const QStringList& items() const { return content().ordered; }

private:
    struct Content {
        QStringList ordered;
        QSet<QString> lookup;
    };
    struct Deferred;
    const Content& content() const;

    Content own_;
    std::shared_ptr<Deferred> deferred_;  // set only for a deferred set
};

// Parses an extension list such as ".avi;.wmv;" or "*.tif;*.tiff": from each "." up to the next
// ";" (or the end) is one extension, folded to lower case; the next search starts at that ";".
ExtensionSet parseExtensionList(const QString& list);

// One decoder, built in or a loaded plug-in.
struct DecoderRecord {
    bool isPlugin = false;
    bool isMovie = false;
    bool isGdiPlugin = false;
    QString path;            // the plug-in file; empty for built-in rows
    QByteArray apiVersion;   // "00IN" or "00AM"; empty for built-in rows
    QByteArray description;  // the plug-in's own text, or a fixed one for built-in rows
    QByteArray fileTypes;    // file-type descriptions, each followed by "; "
    ExtensionSet extensions;
    // The plug-in's file types are asked from it on first use: `extensions` is deferred and
    // `fileTypes` stays empty (the plug-in report asks for them itself).
    bool fileTypesDeferred = false;
};

// The process-wide decoder tables. Built once at start-up by BuildDecoderTables and only read
// afterwards, from any thread.
struct DecoderTables {
    std::vector<DecoderRecord> imageDecoders;    // row 0 JPEG, row 1 movies, then plug-ins
    std::vector<DecoderRecord> archiveDecoders;  // row 0 ZIP, then archive plug-ins
    DecoderRecord gdiPlugin;                     // a copy of the vexlor plug-in's row, if any
    ExtensionSet ignoreExtensions;               // no thumbnail for these
    bool enablePlayMovie = true;                 // EnablePlayMovie

    static DecoderTables& process();
};

// Settings the table builder reads.
struct DecoderTableSettings {
    QString movieExtensions;   // Movie.Extensions
    QString ignoreExtensions;  // Thumb.IgnoreExtensions
    bool enablePlayMovie = true;
    QStringList pluginFolders;  // SusiePathName's folder, then DefaultSPIs/ beside the program
};

// Empties and fills the process-wide tables: the built-in JPEG, movie and ZIP rows, then the
// plug-ins of each plug-in folder in turn.
void BuildDecoderTables(const DecoderTableSettings& settings);

// A file whose extension some image decoder handles (movie rows only while movies are enabled).
bool IsDecodable(const filelist::FileListEntry& entry);
bool IsDecodable(const DecoderTables& tables, const filelist::FileListEntry& entry);

// An entry the movie row claims. With checkAnimation, a GIF counts only when it is animated.
bool IsMovieEntry(const filelist::FileListEntry& entry, bool checkAnimation);
// A source that plays as a movie: never one in memory.
bool IsMovieSource(const struct DecodeSource& source);

// Documents whose pages Ghostscript renders: "pdf", "ai", "eps", "ps".
// The extensions of documents whose pages Ghostscript renders.
const QStringList& documentExtensions();
bool isDocumentExtension(const QString& extension);
// Vector pictures, which a plug-in can render at any size: "svg", "svgz", "wmf", "emf".
bool isVectorExtension(const QString& extension);
// A vector picture is rendered at most this many times its own size for the view, and into at
// most this many pixels.
constexpr double kMaxVectorScale = 16;
constexpr double kMaxVectorPixels = 48.0 * 1024 * 1024;
// The scale a vector picture of this size is rendered at to be shown `wanted` times its size.
double vectorScaleFor(int width, int height, double wanted);

// Inserts every archive decoder's extensions, then "zip" and "cbz".
void CollectArchiveExtensions(ExtensionSet& set);
void CollectArchiveExtensions(const DecoderTables& tables, ExtensionSet& set);

}  // namespace tesuvo::decode

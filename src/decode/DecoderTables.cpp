/*
 * Holds the process-wide lists of which decoder handles which extension, and answers questions
 * from them. BuildDecoderTables fills the tables in a fixed row order and must finish before other
 * threads read them, since nothing here locks them. Lookups go through ExtensionSet, which either
 * owns its extensions or shares a block that is filled on first read. The remaining functions
 * classify entries as decodable, movie, document or vector picture, and bound the scale of vector
 * pictures.
 */
#include "decode/DecoderTables.h"

#include "decode/GifReader.h"
#include "decode/ImageSlot.h"
#include "decode/JpegCodec.h"
#include "decode/SusieHost.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tesuvo::decode {

// Kept behind a shared_ptr because a once_flag cannot be copied: copies of a set point to the same
// block, so one fill serves them all.
struct ExtensionSet::Deferred {
    std::once_flag once;
    std::function<ExtensionSet()> fill;
    Content content;
};

ExtensionSet ExtensionSet::deferred(std::function<ExtensionSet()> fill) {
    ExtensionSet set;
    set.deferred_ = std::make_shared<Deferred>();
    set.deferred_->fill = std::move(fill);
    return set;
}

const ExtensionSet::Content& ExtensionSet::content() const {
    if (!deferred_) return own_;
    Deferred& deferred = *deferred_;
    // Readers that arrive during the fill wait for it to finish. If the fill throws, the flag
    // stays unset and the next reader tries again.
    std::call_once(deferred.once, [&deferred] {
        deferred.content = deferred.fill().content();
        // Dropping the function frees whatever it captured, as it will not be called again.
        deferred.fill = nullptr;
    });
    return deferred.content;
}

void ExtensionSet::insert(const QString& extension) {
    // Inserting into a deferred set forces the fill, then detaches this set with its own copy, so
    // other copies do not see the new extension. The content must be copied before the reset,
    // because content() reads through deferred_.
    if (deferred_) {
        own_ = content();
        deferred_.reset();
    }
    // The text is stored as given, so callers pass it in lower case and without the dot; a
    // duplicate keeps its first position.
    if (own_.lookup.contains(extension)) return;
    own_.lookup.insert(extension);
    own_.ordered.append(extension);
}

QString ExtensionSet::extensionOfName(const QString& fileName) const {
    const QSet<QString>& lookup = content().lookup;
    const QString name = filelist::asciiLower(fileName);
    const qsizetype last = name.lastIndexOf(u'.');
    // Covers both a name without a dot (-1) and one whose only dot comes first (0), such as
    // ".gif".
    if (last <= 0) return {};
    // A dot that begins the name starts no extension.
    const qsizetype before = name.lastIndexOf(u'.', last - 1);
    // For "a.tar.gz", last is 5 and before is 1, so "tar.gz" is tried before "gz". For ".tar.gz",
    // before is 0 and only "gz" is tried.
    if (before > 0) {
        QString twoParts = name.mid(before + 1);
        if (lookup.contains(twoParts)) return twoParts;
    }
    QString lastPart = name.mid(last + 1);
    return lookup.contains(lastPart) ? lastPart : QString();
}

ExtensionSet parseExtensionList(const QString& list) {
    ExtensionSet set;
    qsizetype from = 0;
    for (;;) {
        // For ".avi;.wmv;" the first pass finds the dot at 0 and the semicolon at 4 and inserts
        // "avi"; the second starts at 4 and inserts "wmv"; the third finds no dot and stops. Text
        // before a dot, such as "*", is skipped, and ".tar.gz" stays one extension.
        const qsizetype dot = list.indexOf(u'.', from);
        if (dot < 0) break;
        const qsizetype semicolon = list.indexOf(u';', dot);
        const qsizetype end = semicolon < 0 ? list.size() : semicolon;
        set.insert(list.mid(dot + 1, end - dot - 1).toLower());
        if (semicolon < 0) break;
        from = semicolon;
    }
    return set;
}

DecoderTables& DecoderTables::process() {
    static DecoderTables tables;
    return tables;
}

void BuildDecoderTables(const DecoderTableSettings& settings) {
    DecoderTables& tables = DecoderTables::process();
    // Replaces every row, so references into the old tables do not survive a rebuild.
    tables = DecoderTables();
    tables.enablePlayMovie = settings.enablePlayMovie;

    DecoderRecord jpeg;
    jpeg.description = jpegLibraryBanner();
    jpeg.extensions.insert(QStringLiteral("jpg"));
    jpeg.extensions.insert(QStringLiteral("jpeg"));
    tables.imageDecoders.push_back(jpeg);

    DecoderRecord zip;
    zip.description = "zlib";
    zip.extensions.insert(QStringLiteral("zip"));
    zip.extensions.insert(QStringLiteral("cbz"));
    tables.archiveDecoders.push_back(zip);

    DecoderRecord movie;
    movie.isMovie = true;
    movie.description = "avi";
    movie.extensions = parseExtensionList(settings.movieExtensions);
    tables.imageDecoders.push_back(movie);

    tables.ignoreExtensions = parseExtensionList(settings.ignoreExtensions);
    for (const QString& folder : settings.pluginFolders) LoadPlugins(folder, tables);
}

bool IsDecodable(const DecoderTables& tables, const filelist::FileListEntry& entry) {
    if (entry.kind != filelist::FileListEntry::File) return false;
    for (const DecoderRecord& record : tables.imageDecoders) {
        // Skips only this row: an extension that a non-movie row also lists stays decodable while
        // movies are off.
        if (record.isMovie && !tables.enablePlayMovie) continue;
        if (record.extensions.contains(entry.ext)) return true;
    }
    return false;
}

bool IsDecodable(const filelist::FileListEntry& entry) {
    return IsDecodable(DecoderTables::process(), entry);
}

const QStringList& documentExtensions() {
    static const QStringList extensions{QStringLiteral("pdf"), QStringLiteral("ps"),
                                        QStringLiteral("eps"), QStringLiteral("ai")};
    return extensions;
}

bool isDocumentExtension(const QString& extension) {
    // Compares case exactly, unlike isVectorExtension, so the extension must already be in lower
    // case.
    return documentExtensions().contains(extension);
}

bool isVectorExtension(const QString& extension) {
    const QString ext = extension.toLower();
    return ext == u"svg" || ext == u"svgz" || ext == u"wmf" || ext == u"emf";
}

double vectorScaleFor(int width, int height, double wanted) {
    // Written as a negation so that a NaN is also answered with 1.
    if (width <= 0 || height <= 0 || !(wanted > 1)) return 1;
    // The scale applies to both sides, hence the square root. A 4096 x 3072 picture has a quarter
    // of the allowed pixels, so its bound is 2 and a wanted scale of 8 becomes 2. The cast to
    // double keeps the product from overflowing an int.
    const double pixelBound = std::sqrt(kMaxVectorPixels / (double(width) * height));
    // The outer max keeps a picture that already exceeds the pixel limit at its own size rather
    // than shrinking it.
    return std::max(1.0, std::min({wanted, kMaxVectorScale, pixelBound}));
}

bool IsMovieEntry(const filelist::FileListEntry& entry, bool checkAnimation) {
    const DecoderTables& tables = DecoderTables::process();
    // Finds the movie row by its flag, not its position, and looks only at the first such row.
    // enablePlayMovie plays no part here.
    const auto movie = std::find_if(tables.imageDecoders.begin(), tables.imageDecoders.end(),
                                    [](const DecoderRecord& record) { return record.isMovie; });
    if (movie == tables.imageDecoders.end() || !movie->extensions.contains(entry.ext)) return false;
    // Reached only for a GIF that the movie row lists, so other entries cost no look into the
    // file.
    if (entry.ext == u"gif" && checkAnimation) return IsAnimatedGifFile(entry.fullPath());
    return true;
}

bool IsMovieSource(const DecodeSource& source) {
    if (source.inMemory) return false;
    return IsMovieEntry(source.entryToRead(), true);
}

void CollectArchiveExtensions(const DecoderTables& tables, ExtensionSet& set) {
    for (const DecoderRecord& record : tables.archiveDecoders)
        for (const QString& extension : record.extensions.items()) set.insert(extension);
    // Guarantees both extensions even when the tables have not been built; insert ignores them
    // when the ZIP row already supplied them.
    set.insert(QStringLiteral("zip"));
    set.insert(QStringLiteral("cbz"));
}

void CollectArchiveExtensions(ExtensionSet& set) {
    CollectArchiveExtensions(DecoderTables::process(), set);
}

}  // namespace tesuvo::decode

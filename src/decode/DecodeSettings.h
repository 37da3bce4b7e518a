#pragma once

#include "decode/ExifInfo.h"
#include "platform/FileListEntry.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace tesuvo::decode {

class ImageSlot;
struct DecodeSource;
struct DecoderRecord;

// What decoding reads from the settings. Set at start-up; the atomics may change later.
struct DecodeSettings {
    std::atomic<int> imageSizeThreshold{0};      // ImageSizeThreshold; 0 disables reduction
    std::atomic<bool> respectLibjpeg{true};      // Respect_libjpeg
    std::atomic<bool> respectInternalPng{true};  // Respect_internalPNGDec
    std::atomic<bool> respectGdiplus{true};      // Respect_Gdiplus
    std::atomic<bool> respectGhostscript{true};  // Respect_Ghostscript
    std::atomic<int> thumbnailEdge{128};         // the stored thumbnail edge, 128 or 256
    std::atomic<bool> autoRotate{true};          // AutoRotate: JPEGs upright by their EXIF
    // Ghostscript's pages: resolution, the count of a PDF that says none, interpolation, and how
    // long one run may take before it is given up.
    std::atomic<int> ghostscriptDpi{144};               // GSDpi
    std::atomic<int> ghostscriptDefaultPageCount{100};  // GSDefaultPageCount
    std::atomic<bool> ghostscriptInterpolate{true};     // GSDOINTERPOLATE
    std::atomic<int> ghostscriptDeadlineMs{30000};

    void setTemporaryFolder(const QString& folder);
    QString temporaryFolder() const;
    // The Ghostscript library (GSDllPath; empty: the system's) and the program that runs it.
    void setGhostscript(const QString& library, const QString& host);
    QString ghostscriptLibrary() const;
    QString ghostscriptHost() const;

    static DecodeSettings& process();

private:
    mutable std::mutex folderMutex_;  // guards the strings below
    QString temporaryFolder_;
    QString ghostscriptLibrary_, ghostscriptHost_;
};

// The decoders and extractors that live in other parts of the program: Susie plug-ins, movies,
// Ghostscript pages. Each is empty until its part registers it; an empty hook fails.
// Set at start-up before any decode; called from any decoding thread.
struct DecoderHooks {
    // Decodes with one plug-in into the slot; false on failure.
    std::function<bool(ImageSlot& slot, const DecodeSource& source, const DecoderRecord& plugin,
                       bool allowReversedRows)>
        loadWithPlugin;
    // Opens a movie in the slot: 0 or above on success.
    std::function<int(ImageSlot& slot, const DecodeSource& source)> openMovie;
    std::function<bool(ImageSlot& slot, const DecodeSource& source)> makeMovieThumbnail;
    // A page of a PDF/PostScript document, or a member an archive plug-in holds: into memory, or
    // into a file.
    std::function<bool(const filelist::FileListEntry& entry, QByteArray& data, bool lowResolution)>
        renderDocumentPage;
    std::function<bool(const filelist::FileListEntry& entry, const QString& path)>
        renderDocumentPageToFile;
    std::function<bool(const filelist::FileListEntry& entry, QByteArray& data)> extractWithPlugins;
    std::function<bool(const filelist::FileListEntry& entry, const QString& path)>
        extractWithPluginsToFile;
    // The entries of a folder entry, or the members of an archive file, in list order, for
    // the thumbnail of a folder or an archive. Without it a ZIP lists its members in directory
    // order and a folder lists nothing.
    std::function<std::vector<filelist::FileListEntry>(const filelist::FileListEntry& container)>
        listForThumbnail;

    static DecoderHooks& process();
};

}  // namespace tesuvo::decode

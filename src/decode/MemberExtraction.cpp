/*
 * Unpacks one member of an archive into an ordinary file. ExtractMemberOnce works out the target
 * path and, under a process-wide lock, either reuses a file already there or calls
 * ExtractMemberToFile, which picks the unpacker by the archive's extension.
 */
#include "decode/MemberExtraction.h"

#include "decode/DecodeSettings.h"
#include "decode/DecoderTables.h"
#include "decode/ZipArchive.h"
#include "thumbdb/ThumbnailKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace tesuvo::decode {

namespace {

std::mutex& extractionLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

bool ExtractMemberToFile(const filelist::FileListEntry& entry, const QString& path) {
    const QString archiveExt = filelist::FileListEntry::extensionOf(entry.archive);
    const DecoderHooks& hooks = DecoderHooks::process();
    if (archiveExt == u"zip" || archiveExt == u"cbz") {
        ZipArchive zip(entry.archivePath());
        return zip.extractTo(entry.name, path);
    }
    if (isDocumentExtension(archiveExt) && DecodeSettings::process().respectGhostscript)
        return hooks.renderDocumentPageToFile && hooks.renderDocumentPageToFile(entry, path);
    return hooks.extractWithPluginsToFile && hooks.extractWithPluginsToFile(entry, path);
}

bool ExtractMemberOnce(const filelist::FileListEntry& entry, filelist::FileListEntry& extracted) {
    const QString folder = DecodeSettings::process().temporaryFolder();
    if (folder.isEmpty()) return false;
    const QString path = thumbdb::temporaryMemberPath(folder, entry);
    const QFileInfo info(path);
    // Filled in before extraction is tried, so the entry names an existing file only if the
    // function returns true.
    extracted = filelist::FileListEntry();
    extracted.folder = info.absolutePath() + u'/';
    extracted.setName(info.fileName());
    extracted.size = entry.size;
    extracted.time = entry.time;

    // The existence check and the writing share one lock, or a second thread could take a
    // half-written file for a finished one.
    const std::lock_guard lock(extractionLock());
    if (QFileInfo::exists(path)) return true;
    QDir().mkpath(folder);
    if (ExtractMemberToFile(entry, path)) return true;
    QFile::remove(path);
    return false;
}

}  // namespace tesuvo::decode

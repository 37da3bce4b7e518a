#include "EntryArgument.h"

#include "decode/ZipArchive.h"
#include "platform/Paths.h"

#include <QFileInfo>

#include <cstdio>

namespace tesuvo::tools {

std::optional<filelist::FileListEntry> entryFromArgument(const QString& argument) {
    const QFileInfo info(argument);
    if (info.isFile()) {
        filelist::FileListEntry entry;
        entry.folder = platform::Paths::withTrailingSlash(info.absolutePath());
        entry.setName(info.fileName());
        entry.size = info.size();
        entry.time = info.lastModified().toSecsSinceEpoch();
        return entry;
    }
    // "archive.zip[member]": the first "[" after an archive name that exists.
    for (qsizetype open = argument.indexOf(u'['); open > 0 && argument.endsWith(u']');
         open = argument.indexOf(u'[', open + 1)) {
        const QFileInfo archive(argument.left(open));
        if (!archive.isFile()) continue;
        const QString member = argument.mid(open + 1, argument.size() - open - 2);
        decode::ZipArchive zip(archive.absoluteFilePath());
        for (const decode::ZipMember& listed : zip.members()) {
            if (listed.name != member || listed.isFolderRecord) continue;
            filelist::FileListEntry entry;
            entry.folder = platform::Paths::withTrailingSlash(archive.absolutePath());
            entry.archive = archive.fileName();
            entry.setName(member);
            entry.size = static_cast<int64_t>(listed.uncompressedSize);
            entry.time = listed.time;
            return entry;
        }
        std::fprintf(stderr, "tesuvoctl: %s: no member %s\n", qPrintable(archive.filePath()),
                     qPrintable(member));
        return std::nullopt;
    }
    std::fprintf(stderr, "tesuvoctl: %s: no such file\n", qPrintable(argument));
    return std::nullopt;
}

}  // namespace tesuvo::tools

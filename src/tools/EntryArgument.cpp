#include "EntryArgument.h"

#include "decode/DecoderTables.h"
#include "filelist/FileList.h"
#include "platform/Paths.h"

#include <QFileInfo>

#include <cstdio>

namespace tesuvo::tools {

namespace {

// The member named `member` in the list the viewer builds for the archive (or document), hidden
// entries included; nullopt when the list has no such member.
// Why not, in `problem`, when the archive lists nothing and its reader said why.
std::optional<filelist::FileListEntry> listedMember(const QFileInfo& archive, const QString& member,
                                                    QString& problem) {
    decode::ExtensionSet archives;
    decode::CollectArchiveExtensions(archives);
    filelist::FileList list;
    try {
        list.CreateFromArchive(archive.absoluteFilePath(), {}, archives);
    } catch (const std::exception& error) {
        problem = QString::fromUtf8(error.what());
        return std::nullopt;
    }
    for (const auto* entries : {&list.entries(), &list.hiddenEntries()})
        for (const filelist::FileListEntry& entry : *entries)
            if (entry.name == member && !entry.isFolder()) return entry;
    problem = list.listingProblem();
    return std::nullopt;
}

}  // namespace

std::optional<filelist::FileListEntry> entryFromArgument(const QString& argument) {
    const QFileInfo info(argument);
    if (info.isFile()) return filelist::fileEntryOf(info);
    // "archive[member]": the first "[" after a name that is an existing file.
    for (qsizetype open = argument.indexOf(u'['); open > 0 && argument.endsWith(u']');
         open = argument.indexOf(u'[', open + 1)) {
        const QFileInfo archive(argument.left(open));
        if (!archive.isFile()) continue;
        const QString member = argument.mid(open + 1, argument.size() - open - 2);
        QString problem;
        if (std::optional<filelist::FileListEntry> entry = listedMember(archive, member, problem))
            return entry;
        if (problem.isEmpty())
            std::fprintf(stderr, "tesuvoctl: %s: no member %s\n", qPrintable(archive.filePath()),
                         qPrintable(member));
        else
            std::fprintf(stderr, "tesuvoctl: %s: %s\n", qPrintable(archive.filePath()),
                         qPrintable(problem));
        return std::nullopt;
    }
    std::fprintf(stderr, "tesuvoctl: %s: no such file\n", qPrintable(argument));
    return std::nullopt;
}

}  // namespace tesuvo::tools

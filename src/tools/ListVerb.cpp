// tesuvoctl list PATH [--sort N] [--rule N] [--show-unknown 0|1]
//
// Prints the file list that opening PATH builds, in list order: a group letter (D folder,
// L library, A archive, F file), a tab, and the display path. Hidden entries are not printed.
// A single file lists its folder, as the viewer does once the file is shown.
#include "Verbs.h"
#include "decode/DecoderTables.h"
#include "filelist/FileList.h"
#include "filelist/FileListSettings.h"
#include "filelist/ListConfiguration.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"

#include <QFileInfo>

#include <cstdio>

namespace tesuvo::tools {

namespace {

// Steps i onto the value, so the caller's loop does not meet it again as an argument of its own.
// With nothing after the option it returns false and leaves i where it was. Text that is not a
// whole number also returns false, but by then i has moved and value is 0, so callers must stop on
// false, as runList does.
bool parseNumberOption(const QStringList& arguments, qsizetype& i, int& value) {
    if (i + 1 >= arguments.size()) return false;
    bool ok = false;
    value = arguments[++i].toInt(&ok);
    return ok;
}

// The order of the tests decides the letter: a folder called "old.zip" prints D because its kind
// is checked before its name, and an extension known as a library prints L even if the archive set
// matches it too.
char groupLetter(const filelist::FileListEntry& entry, const decode::ExtensionSet& archives) {
    if (entry.isFolder()) return 'D';
    if (filelist::isLibraryExtension(entry.ext)) return 'L';
    if (archives.matchesName(entry.lowerName)) return 'A';
    return 'F';
}

}  // namespace

int runList(const QStringList& arguments) {
    // Runs before the options are read, so that a value from the command line is assigned last and
    // wins for this run.
    filelist::ConfigureListsFromSettings(platform::SettingsStore::process());
    filelist::FileListSettings& settings = filelist::FileListSettings::process();

    QString path;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        int value = 0;
        if (argument == u"--sort") {
            if (!parseNumberOption(arguments, i, value)) return usageError("--sort needs a number");
            settings.sortAlgorithm = value;
        } else if (argument == u"--rule") {
            if (!parseNumberOption(arguments, i, value)) return usageError("--rule needs a number");
            settings.sortRule = value;
        } else if (argument == u"--show-unknown") {
            if (!parseNumberOption(arguments, i, value))
                return usageError("--show-unknown needs 0 or 1");
            // Any number other than 0 switches it on, so 2 acts like 1.
            settings.showUnknownFile = value != 0;
        } else if (path.isEmpty()) {
            path = argument;
        } else {
            return usageError("list takes one path");
        }
    }
    if (path.isEmpty())
        return usageError(
            "usage: tesuvoctl list PATH [--sort N] [--rule N] "
            "[--show-unknown 0|1]");

    const QFileInfo info(path);
    if (!info.exists()) {
        std::fprintf(stderr, "tesuvoctl: %s: no such file or folder\n", qPrintable(path));
        return 1;
    }
    decode::ExtensionSet archives;
    decode::CollectArchiveExtensions(archives);
    const QString ext = filelist::FileListEntry::extensionOf(info.fileName());

    filelist::FileList list;
    try {
        // The first branch that fits decides what is listed: a folder, an archive, a library, and
        // otherwise the folder around the file.
        if (info.isDir()) {
            list.CreateFromFolder(platform::Paths::withTrailingSlash(info.absoluteFilePath()), {},
                                  archives);
        } else if (filelist::opensAsArchive(filelist::fileEntryOf(info), archives)) {
            list.CreateFromArchive(info.absoluteFilePath(), {}, archives);
            // An archive that lists nothing fails only when its reader gave a reason. Without one,
            // the verb prints nothing and exits with 0.
            if (list.count() == 0 && !list.listingProblem().isEmpty()) {
                std::fprintf(stderr, "tesuvoctl: %s: %s\n", qPrintable(path),
                             qPrintable(list.listingProblem()));
                return 1;
            }
        } else if (filelist::isLibraryExtension(ext)) {
            if (!list.Load(info.absoluteFilePath(),
                           filelist::FileListSettings::process().sortWhenOpenTfl)) {
                std::fprintf(stderr, "tesuvoctl: %s: cannot read the library\n", qPrintable(path));
                return 1;
            }
        } else {
            // The directory part of the path is listed, so "/pics/a.png" gives the list of
            // "/pics/".
            list.CreateFromFolder(platform::Paths::withTrailingSlash(info.absolutePath()), {},
                                  archives);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tesuvoctl: %s: %s\n", qPrintable(path), error.what());
        return 1;
    }

    QByteArray out;
    for (const filelist::FileListEntry& entry : list.entries()) {
        out += groupLetter(entry, archives);
        out += '\t';
        out += entry.displayPath().toUtf8();
        out += '\n';
        // Output leaves in chunks of a little over 65536 bytes, which keeps the buffer small for
        // long lists. The size is tested after a whole entry, and the write after the loop sends
        // what remains.
        if (out.size() > (1 << 16)) {
            std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
            out.clear();
        }
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

}  // namespace tesuvo::tools

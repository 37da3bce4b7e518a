/*
 * Acts on the marked entries of a list: toggles marks, moves their files to the trash, and builds
 * command arguments from them. For the trash, a plan gathers the paths and the position to stay
 * at, moveToTrash reports the paths that failed, and removeTrashed takes the trashed ones out of
 * the list. The plan's position counts in the list before removal, so the entry there must be
 * fetched before removeTrashed runs. For commands, splitParameters cuts the text into words,
 * expandPlaceholders replaces some of them, and quotedCommandLine joins the result.
 */
#include "filelist/MarkedFiles.h"

#include <boost/tokenizer.hpp>

#include <string>

namespace tesuvo::filelist {

namespace {

// A marked entry that the trash command leaves alone.
bool keptByTrash(const FileListEntry& entry) {
    // A member lies inside its archive and has no file of its own to move.
    return entry.isFolder() || entry.isArchiveMember();
}

bool staysAfterTrash(const FileListEntry& entry) {
    return !entry.mark || keptByTrash(entry);
}

// Planning and removal both use this path, so the strings they compare match.
QString pathOf(const FileListEntry& entry) {
    return entry.link.isEmpty() ? entry.fullPath() : entry.link;
}

}  // namespace

void toggleMarks(FileList& list, const std::vector<int>& positions) {
    // Positions outside the list are skipped; one given twice is toggled twice.
    for (int position : positions)
        if (position >= 0 && position < list.count()) list.ToggleMark(position);
}

// From the cursor on, the first position whose entry stays in the list; -1 when none.
template <typename Stays>
int firstStaying(const FileList& list, int cursor, Stays stays) {
    // Searches forward only. With five entries, 2 and 3 going and the cursor at 2, the result is
    // 4; if 4 goes too it is -1, even though 0 and 1 stay.
    for (int p = std::max(0, cursor); p < list.count(); ++p)
        if (stays(list.at(p))) return p;
    return -1;
}

TrashPlan planTrash(const FileList& list, int cursor) {
    TrashPlan plan;
    plan.stayPosition = firstStaying(list, cursor, staysAfterTrash);
    for (const FileListEntry& entry : list.entries()) {
        if (!entry.mark) continue;
        if (keptByTrash(entry)) {
            ++plan.refused;
            continue;
        }
        plan.paths << pathOf(entry);
    }
    return plan;
}

TrashPlan planTrashOf(const FileList& list, const QStringList& paths, int cursor) {
    TrashPlan plan;
    plan.paths = paths;
    // Marks play no part here: an entry goes if its path is among those given.
    plan.stayPosition = firstStaying(list, cursor, [&paths](const FileListEntry& entry) {
        return !paths.contains(pathOf(entry));
    });
    return plan;
}

// A failure does not stop the loop; the paths returned are those still in place.
QStringList moveToTrash(const QStringList& paths, const TrashFunction& trash) {
    QStringList refused;
    for (const QString& path : paths)
        if (!trash(path)) refused << path;
    return refused;
}

int removeTrashed(FileList& list, const QStringList& trashed,
                  const std::optional<FileListEntry>& stayEntry) {
    // Collected as copies first, because removing while walking list.entries() would change the
    // sequence under the loop.
    std::vector<FileListEntry> gone;
    for (const FileListEntry& entry : list.entries())
        if (!keptByTrash(entry) && trashed.contains(pathOf(entry))) gone.push_back(entry);
    for (const FileListEntry& entry : gone) list.Remove(entry);
    // Looked up by value, since removals shift positions: an entry at 4 with two removed before it
    // is now at 2.
    return stayEntry ? list.IndexOf(*stayEntry) : -1;
}

std::optional<QStringList> splitParameters(const QString& text) {
    using Separator = boost::escaped_list_separator<char>;
    const std::string bytes = text.toStdString();
    try {
        // The escape character is | in place of the usual backslash, so Windows paths keep their
        // backslashes. Spaces separate words except inside double quotes. An unknown escape such
        // as a|b throws, which gives no result.
        const boost::tokenizer<Separator> words(bytes, Separator('|', ' ', '"'));
        QStringList out;
        for (const std::string& word : words) out << QString::fromStdString(word);
        return out;
    } catch (const boost::escaped_list_error&) {
        return std::nullopt;
    }
}

std::optional<QStringList> expandPlaceholders(const QStringList& words,
                                              const PlaceholderSource& source) {
    // The link comes first, then a copy made for an archive member, then the entry's own path.
    // Without a result the entry adds no argument.
    const auto argumentOf = [&source](const FileListEntry& entry) -> std::optional<QString> {
        if (!entry.link.isEmpty()) return entry.link;
        if (entry.isArchiveMember())
            return source.memberCopy ? source.memberCopy(entry) : std::nullopt;
        return entry.fullPath();
    };
    const auto atCursor = [&](QStringList& out) {
        if (source.cursor < 0 || source.cursor >= source.list->count()) return;
        if (std::optional<QString> path = argumentOf(source.list->at(source.cursor))) out << *path;
    };
    QStringList out;
    for (const QString& word : words) {
        // Only whole words count: $F is replaced, but -o$F is passed on as it stands.
        const bool placeholder = word == u"$F" || word == u"$MF" || word == u"$DF" || word == u"$P";
        if (!placeholder) {
            out << word;
            continue;
        }
        // A missing list matters only once a placeholder needs it; plain words pass without one.
        if (!source.list) return std::nullopt;
        if (word == u"$F") {
            atCursor(out);
        } else if (word == u"$MF") {
            bool anyMarked = false;
            for (const FileListEntry& entry : source.list->entries()) {
                if (!entry.mark) continue;
                anyMarked = true;
                if (std::optional<QString> path = argumentOf(entry)) out << *path;
            }
            // The cursor's entry stands in only when nothing is marked, not when marked entries
            // gave no path.
            if (!anyMarked) atCursor(out);
        } else if (word == u"$DF") {
            for (const FileListEntry& entry : source.displayed)
                if (std::optional<QString> path = argumentOf(entry)) out << *path;
        } else {  // $P
            // A container that is itself an archive member and has no link adds nothing.
            const FileListEntry& container = source.list->container();
            if (!container.link.isEmpty())
                out << container.link;
            else if (!container.isArchiveMember() && !container.fullPath().isEmpty())
                out << container.fullPath();
        }
    }
    return out;
}

QString quotedCommandLine(const QStringList& arguments) {
    QStringList quoted;
    // Quoted even without spaces: the arguments a and b c become "a" "b c".
    for (const QString& argument : arguments) quoted << u'"' + argument + u'"';
    return quoted.join(u' ');
}

}  // namespace tesuvo::filelist

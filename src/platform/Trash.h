// The freedesktop.org trash: a file moved into the trash of the file system it lives on, with the
// record ("info/NAME.trashinfo") a file manager needs to put it back. Qt Core and POSIX only.
#pragma once

#include <QString>

namespace tesuvo::platform {

struct TrashOutcome {
    bool moved = false;
    QString trashedPath;  // where the file went: ".../files/NAME"
    QString reason;       // why it did not, for the user
};

// Moves PATH (a symbolic link itself, never its target) into a trash on its own file system, so
// that nothing is ever copied: the home trash ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash, made with mode 0700 when missing) for a file on the home trash's file
// system; otherwise the trash at the top of the file's mount, "$top/.Trash/$uid" when
// "$top/.Trash" is a sticky folder and not a link, else "$top/.Trash-$uid" (made when missing).
// A name already in the trash gets ".2", ".3", ... appended. The file is renamed only after its
// record is written, and the outcome is checked where the file went; on any failure the file
// stays where it was and the reason says why.
TrashOutcome moveToTrash(const QString& path);

// The home trash folder this process uses (it may not exist yet).
QString homeTrashFolder();

}  // namespace tesuvo::platform

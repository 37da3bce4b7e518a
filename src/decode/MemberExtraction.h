#pragma once

#include "platform/FileListEntry.h"

#include <QString>

namespace tesuvo::decode {

// Makes an archive member exist as a file of its own in the temporary folder, named by its
// thumbnail key and extension; `extracted` becomes the entry of that file. A file already there
// is taken as extracted. Runs under one process-wide lock. False when the member could not be
// written (a partly written file is removed, so a later try starts afresh).
bool ExtractMemberOnce(const filelist::FileListEntry& entry, filelist::FileListEntry& extracted);

// Writes a member to a file: ZIP and CBZ with minizip (in pieces), documents through Ghostscript,
// anything else through the archive plug-ins.
bool ExtractMemberToFile(const filelist::FileListEntry& entry, const QString& path);

}  // namespace tesuvo::decode

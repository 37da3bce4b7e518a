#pragma once

#include "decode/ImageSlot.h"

#include <optional>

namespace tesuvo::decode {

// Fills `source` for an entry: a file on disk as it is; a movie inside an archive extracted once
// to the temporary folder; any other member read into memory in one piece (ZIP and CBZ with
// minizip, document pages through Ghostscript, the rest through the archive plug-ins).
// False when a member cannot be read or extracted. `lowResolution` renders a document page small,
// for a thumbnail; a page for the view is taken from the document cache when it holds it, and
// kept there once rendered (also when it failed).
bool PrepareDecodeSource(const filelist::FileListEntry& entry, DecodeSource& source,
                         bool lowResolution = false);

// Whether a document page for the view can be had without running Ghostscript: true when it was
// rendered and is kept, false when it is known not to render (or Ghostscript is off), nothing
// when Ghostscript would have to run.
std::optional<bool> DocumentPageReady(const filelist::FileListEntry& page);

}  // namespace tesuvo::decode

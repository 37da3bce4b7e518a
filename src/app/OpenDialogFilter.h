#pragma once

#include "decode/DecoderTables.h"

#include <QString>

namespace tesuvo::app {

// The name filters of the open dialog: first "Images and documents" with every extension the
// decoders, movie players, archive readers and document pages take, and the library files; then
// all files.
QString openDialogFilter(const decode::DecoderTables& tables, bool documents);

}  // namespace tesuvo::app

#pragma once

#include <QString>

namespace tesuvo::platform {

// User texts by their stable numbers. Each has a built-in English text; a loaded language
// catalogue may translate it (context "StringTable", the number as disambiguation).
// An unknown number gives an empty text.
QString loadString(int id);

}  // namespace tesuvo::platform

#pragma once

#include <QString>

namespace tesuvo::platform {

// User texts by their stable numbers. Each has a built-in English text; a loaded language
// catalogue may translate it (context "StringTable", the number as disambiguation).
// An unknown number gives an empty text.
QString loadString(int id);
// loadString, or `fallback` when the number has no text.
QString loadStringOr(int id, const char* fallback);

// A numbered text whose owner keeps the English original (the command catalogue keeps its own):
// the language catalogue's translation under the same context, else the English text.
QString translateString(int id, const char* english);

}  // namespace tesuvo::platform

#pragma once

#include "filelist/FileListEntry.h"

#include <functional>
#include <span>
#include <vector>

namespace tesuvo::filelist {

// What a list is ordered by (SortAlgorithm). Values above 7 leave the order as it is.
enum Ordering : int {
    kByName = 0,
    kByNameReversed = 1,
    kByTime = 2,
    kByTimeReversed = 3,
    kBySize = 4,
    kBySizeReversed = 5,
    kShuffle = 6,
    kRotateRandom = 7,
};

// How names compare (SortRule).
enum NameRule : int {
    kWindowsXpLike = 0,    // sort keys in numeric mode: "img2" before "img10"
    kWindows2000Like = 1,  // sort keys in plain mode: digits compare one by one
    kUnicode = 2,          // lower-cased names by UTF-16 code unit
};

using EntryGroup = std::vector<FileListEntry>;

// A draw of the simple generator, 0 to 32767. Defaults to the process-wide one.
using RandomDraw = std::function<int()>;

// Orders each group by itself, in place. Keys live only during the call.
void sortGroups(std::span<EntryGroup* const> groups, int ordering, int rule,
                const RandomDraw& random = {});

// The primary sort keys of one group (numeric or plain mode), stored in each entry's sortKey.
// The digit runs of a group are padded to the longest run of the same number in the group.
void buildSortKeys(EntryGroup& group, bool numericMode);

}  // namespace tesuvo::filelist

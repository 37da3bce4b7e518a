#pragma once

#include "platform/FileListEntry.h"
#include "platform/SettingsStore.h"

#include <functional>
#include <span>
#include <vector>

namespace tesuvo::filelist {

// What a list is ordered by (SortAlgorithm). Values above 7 leave the order as it is.
namespace sort_algorithm = platform::choice::SortAlgorithm;
enum Ordering : int {
    kByName = sort_algorithm::ByName,
    kByNameReversed = sort_algorithm::ByNameReversed,
    kByTime = sort_algorithm::ByTime,
    kByTimeReversed = sort_algorithm::ByTimeReversed,
    kBySize = sort_algorithm::BySize,
    kBySizeReversed = sort_algorithm::BySizeReversed,
    kShuffle = sort_algorithm::Shuffle,
    kRotateRandom = sort_algorithm::RotateRandom,
};

// How names compare (SortRule).
enum NameRule : int {
    kWindowsXpLike = platform::choice::SortRule::WindowsXpLike,  // numeric: "img2" before "img10"
    kWindows2000Like = platform::choice::SortRule::Windows2000Like,  // digits one by one
    kUnicode = platform::choice::SortRule::Unicode,  // lower-cased names by UTF-16 code unit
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

#pragma once

#include "filelist/Document.h"
#include "platform/FileListEntry.h"

#include <cstdint>
#include <mutex>
#include <optional>

namespace tesuvo::widgets {

// An entry of the list a panel drew, as a widget remembers it: the list's generation, the
// position and the entry itself. A worker may have rebuilt or reordered the list since; the
// reference then finds its entry again by identity, or nothing, so a click never acts on another
// entry or a missing one.
struct ListEntryRef {
    uint64_t generation = 0;
    int position = -1;
    filelist::EntryIdentity identity{filelist::FileListEntry{}};

    static ListEntryRef of(filelist::Document& document, const filelist::FileList& list,
                           int position) {
        return {document.listGeneration(), position, filelist::EntryIdentity(list.at(position))};
    }

    // The entry's position in the current list, under the document's list lock; none when the
    // list is gone or no longer holds the entry.
    std::optional<int> resolve(filelist::Document& document) const {
        const std::lock_guard lock(document.listLock());
        const filelist::FileList* list = document.list();
        if (!list || position < 0) return std::nullopt;
        const auto same = [this](const filelist::FileListEntry& e) {
            return filelist::EntryIdentity(e) == identity;
        };
        if (document.listGeneration() == generation && position < list->count() &&
            same(list->at(position)))
            return position;
        for (int i = 0; i < list->count(); ++i)
            if (same(list->at(i))) return i;
        return std::nullopt;
    }
};

}  // namespace tesuvo::widgets

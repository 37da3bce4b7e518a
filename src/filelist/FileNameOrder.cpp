#include "filelist/FileNameOrder.h"

#include "platform/CodePage.h"
#include "platform/Random.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace tesuvo::filelist {

namespace {

constexpr char16_t kFill = 65;  // the remapped "0"

// The remapped value of a character from 32 to 127.
char16_t remapAscii(char16_t c) {
    switch (c) {
        case u'\'':
            return 124;
        case u'+':
            return 60;
        case u'-':
            return 126;
        case u';':
            return 47;
        case u'@':
            return 48;
        case u'[':
            return 49;
        case u']':
            return 50;
        case u'^':
            return 51;
        case u'_':
            return 52;
        case u'`':
            return 53;
        case u'{':
            return 54;
        case u'}':
            return 55;
        case u'~':
            return 56;
        default:
            break;
    }
    if (c >= u'0' && c <= u'9') return static_cast<char16_t>(c - u'0' + 65);
    return c;
}

// The digits a numeral character stands for at the end of a name (count 0 for any other
// character): ASCII and full-width digits, circled numbers to 20, Roman numerals to 9 and the
// kanji numerals.
struct Numeral {
    char16_t digits[2];
    int count;
};

Numeral numeralOf(char16_t c) {
    const auto one = [](int digit) { return Numeral{{char16_t(u'0' + digit), 0}, 1}; };
    if (c >= u'0' && c <= u'9') return one(c - u'0');
    if (c >= 0xFF10 && c <= 0xFF19) return one(c - 0xFF10);
    if (c >= 0x2460 && c <= 0x2473) {  // ① .. ⑳
        const int value = c - 0x2460 + 1;
        if (value < 10) return one(value);
        return Numeral{{char16_t(u'0' + value / 10), char16_t(u'0' + value % 10)}, 2};
    }
    if (c >= 0x2160 && c <= 0x2168) return one(c - 0x2160 + 1);  // Ⅰ .. Ⅸ
    switch (c) {
        case 0x4E00:
        case 0x58F1:
            return one(1);  // 一 壱
        case 0x4E8C:
        case 0x5F10:
            return one(2);  // 二 弐
        case 0x4E09:
        case 0x53C2:
            return one(3);  // 三 参
        case 0x56DB:
            return one(4);  // 四
        case 0x4E94:
            return one(5);  // 五
        case 0x516D:
            return one(6);  // 六
        case 0x4E03:
            return one(7);  // 七
        case 0x516B:
            return one(8);  // 八
        case 0x4E5D:
            return one(9);  // 九
        default:
            return Numeral{{0, 0}, 0};
    }
}

bool isNumeral(char16_t c) {
    return numeralOf(c).count > 0;
}

struct DigitRun {
    uint32_t start;  // in the entry's working text
    uint32_t length;
    uint32_t number;  // 0 for a run at the very start, then 1, 2, ...
};

// The working texts of a whole group, kept back to back so that building the keys of a large
// folder costs a handful of allocations rather than several per name.
class GroupKeyBuilder {
public:
    GroupKeyBuilder(const EntryGroup& group, bool numericMode) : numericMode_(numericMode) {
        size_t characters = 0;
        for (const FileListEntry& entry : group) characters += size_t(entry.lowerName.size());
        text_.reserve(characters + characters / 4);
        scratch_.reserve(256);
        textStart_.reserve(group.size() + 1);
        runStart_.reserve(group.size() + 1);
        extensionStart_.reserve(group.size());
        for (const FileListEntry& entry : group) transform(entry);
        textStart_.push_back(static_cast<uint32_t>(text_.size()));
        runStart_.push_back(static_cast<uint32_t>(runs_.size()));
    }

    // Appends the key of entry `index` to `out`.
    void appendKey(size_t index, const FileListEntry& entry, std::vector<char>& out) {
        scratch_.clear();
        bool ascii = true;
        const auto put = [&](char16_t c) {
            ascii = ascii && c < 0x80;
            scratch_.push_back(c);
        };
        const char16_t* text = text_.data() + textStart_[index];
        const uint32_t length = textStart_[index + 1] - textStart_[index];
        uint32_t run = runStart_[index];
        const uint32_t runEnd = runStart_[index + 1];
        for (uint32_t i = 0; i < length;) {
            if (numericMode_ && run < runEnd && runs_[run].start == i) {
                const DigitRun& digits = runs_[run++];
                for (uint32_t k = digits.length; k < longest_[digits.number]; ++k) put(kFill);
                for (uint32_t k = 0; k < digits.length; ++k) put(remapAscii(text[i + k]));
                i += digits.length;
                continue;
            }
            const char16_t c = text[i++];
            put(c >= 32 && c <= 127 ? remapAscii(c) : c);
        }
        const int extensionStart = extensionStart_[index];
        if (extensionStart >= 0)
            for (qsizetype k = extensionStart; k < entry.lowerName.size(); ++k)
                put(entry.lowerName[k].unicode());
        if (ascii) {
            for (char16_t c : scratch_) out.push_back(static_cast<char>(c));
            return;
        }
        const QByteArray bytes =
            platform::sortKeyBytes(QString(reinterpret_cast<const QChar*>(scratch_.data()),
                                           static_cast<qsizetype>(scratch_.size())));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }

private:
    void transform(const FileListEntry& entry) {
        textStart_.push_back(static_cast<uint32_t>(text_.size()));
        runStart_.push_back(static_cast<uint32_t>(runs_.size()));
        const QString& name = entry.lowerName;
        qsizetype textEnd = name.size();
        qsizetype lastToCheck = name.size() - 1;
        int extensionStart = -1;
        if (!entry.isFolder()) {
            const qsizetype dot = name.lastIndexOf(u'.');
            if (dot >= 0) {
                // The extension is set aside; the text keeps the dot.
                extensionStart = static_cast<int>(dot + 1);
                textEnd = dot + 1;
                lastToCheck = dot - 1;
            }
        }
        extensionStart_.push_back(extensionStart);

        // The trailing numerals: backwards from the last character of the name proper.
        qsizetype trailingStart = lastToCheck + 1;
        while (trailingStart > 0 && isNumeral(name[trailingStart - 1].unicode())) --trailingStart;
        const qsizetype trailingEnd = lastToCheck + 1;

        const size_t base = text_.size();
        const size_t firstRun = runs_.size();
        uint32_t nextRunNumber = 1;
        bool inRun = false;
        const auto addDigits = [&](const char16_t* digits, int count) {
            const auto position = static_cast<uint32_t>(text_.size() - base);
            if (!inRun) {
                runs_.push_back({position, 0, position == 0 ? 0 : nextRunNumber++});
                inRun = true;
            }
            text_.insert(text_.end(), digits, digits + count);
            runs_.back().length += static_cast<uint32_t>(count);
        };
        for (qsizetype i = 0; i < textEnd; ++i) {
            const char16_t c = name[i].unicode();
            if (c >= 0x3041 && c <= 0x30F3) {
                text_.push_back(c <= 0x3093 ? char16_t(c + 96) : c);  // hiragana to katakana
                inRun = false;
            } else if (c >= u'0' && c <= u'9') {
                addDigits(&c, 1);
            } else if (numericMode_ && i >= trailingStart && i < trailingEnd && isNumeral(c)) {
                const Numeral numeral = numeralOf(c);
                addDigits(numeral.digits, numeral.count);
            } else {
                text_.push_back(c);
                inRun = false;
            }
        }
        for (size_t r = firstRun; r < runs_.size(); ++r) {
            if (runs_[r].number >= longest_.size()) longest_.resize(runs_[r].number + 1, 0);
            longest_[runs_[r].number] = std::max(longest_[runs_[r].number], runs_[r].length);
        }
    }

    bool numericMode_;
    std::vector<char16_t> text_;
    std::vector<uint32_t> textStart_;
    std::vector<DigitRun> runs_;
    std::vector<uint32_t> runStart_;
    std::vector<int> extensionStart_;
    std::vector<uint32_t> longest_;  // per run number, over the whole group
    std::vector<char16_t> scratch_;
};

// The keys of a group, back to back in one buffer.
struct KeyStore {
    std::vector<char> bytes;
    std::vector<uint32_t> offsets;  // one more than there are keys

    KeyStore(const EntryGroup& group, bool numericMode) {
        GroupKeyBuilder builder(group, numericMode);
        offsets.reserve(group.size() + 1);
        for (size_t i = 0; i < group.size(); ++i) {
            offsets.push_back(static_cast<uint32_t>(bytes.size()));
            builder.appendKey(i, group[i], bytes);
        }
        offsets.push_back(static_cast<uint32_t>(bytes.size()));
    }
    std::string_view key(size_t i) const {
        return {bytes.data() + offsets[i], size_t(offsets[i + 1] - offsets[i])};
    }
};

// Entries of one folder share their folder text, so most comparisons end at the pointer test.
bool sameText(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// The rank of each entry's folder and archive among those of the group, so that the sort compares
// one number where it would compare two strings.
std::vector<uint32_t> folderArchiveRanks(const EntryGroup& group) {
    std::vector<uint32_t> ids(group.size());
    std::vector<const FileListEntry*> distinct;
    QHash<QString, uint32_t> known;
    for (size_t i = 0; i < group.size(); ++i) {
        const FileListEntry& entry = group[i];
        if (i > 0 && sameText(entry.folder, group[i - 1].folder) &&
            sameText(entry.archive, group[i - 1].archive)) {
            ids[i] = ids[i - 1];
            continue;
        }
        const QString name = entry.folder + QChar(0) + entry.archive;
        auto it = known.find(name);
        if (it == known.end()) {
            it = known.insert(name, static_cast<uint32_t>(distinct.size()));
            distinct.push_back(&entry);
        }
        ids[i] = it.value();
    }
    std::vector<uint32_t> order(distinct.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (distinct[a]->folder != distinct[b]->folder)
            return distinct[a]->folder < distinct[b]->folder;
        return distinct[a]->archive < distinct[b]->archive;
    });
    std::vector<uint32_t> rankOfId(distinct.size());
    for (size_t rank = 0; rank < order.size(); ++rank) rankOfId[order[rank]] = uint32_t(rank);
    for (uint32_t& id : ids) id = rankOfId[id];
    return ids;
}

// What the sort compares, gathered per entry into one compact array so that the comparisons of a
// large folder stay in cache; each entry is then moved once into its place.
struct SortItem {
    int64_t value;  // time or size; 0 when ordering by name
    uint32_t rank;  // of the folder and archive
    uint32_t index;
    std::string_view key;
    const QString* lowerName;
};

// Orders by value (time or size, when given), then folder, archive and name. With keys, entries
// that stay equal on all of that (say あ.jpg and ア.jpg, or two names that differ only in case)
// are put in the order of their lower-cased names.
void sortEntries(EntryGroup& group, bool useKeys, bool numericMode, int64_t FileListEntry::*value) {
    std::optional<KeyStore> keys;
    if (useKeys) keys.emplace(group, numericMode);
    const std::vector<uint32_t> ranks = folderArchiveRanks(group);
    std::vector<SortItem> items;
    items.reserve(group.size());
    for (size_t i = 0; i < group.size(); ++i)
        items.push_back({value ? group[i].*value : 0, ranks[i], static_cast<uint32_t>(i),
                         keys ? keys->key(i) : std::string_view(), &group[i].lowerName});

    const auto sameButName = [](const SortItem& a, const SortItem& b) {
        return a.value == b.value && a.rank == b.rank;
    };
    const auto nameLess = [useKeys](const SortItem& a, const SortItem& b) {
        if (useKeys) return a.key < b.key;  // unsigned byte order
        return *a.lowerName < *b.lowerName;
    };
    std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
        if (a.value != b.value) return a.value < b.value;
        if (a.rank != b.rank) return a.rank < b.rank;
        return nameLess(a, b);
    });
    if (useKeys) {
        for (size_t begin = 0; begin < items.size();) {
            size_t end = begin + 1;
            while (end < items.size() && sameButName(items[begin], items[end]) &&
                   items[begin].key == items[end].key)
                ++end;
            if (end - begin > 1)
                std::sort(items.begin() + std::ptrdiff_t(begin),
                          items.begin() + std::ptrdiff_t(end),
                          [](const SortItem& a, const SortItem& b) {
                              return *a.lowerName < *b.lowerName;
                          });
            begin = end;
        }
    }
    EntryGroup sorted;
    sorted.reserve(group.size());
    for (const SortItem& item : items) sorted.push_back(std::move(group[item.index]));
    group.swap(sorted);
}

int drawDefault() {
    return platform::SimpleRandom::next();
}

// Shuffles with 15-bit draws widened until they cover the position range.
void shuffle(EntryGroup& group, const RandomDraw& random) {
    for (size_t p = 1; p < group.size(); ++p) {
        uint64_t r = static_cast<uint64_t>(random() & 0x7FFF);
        uint64_t range = 0x7FFF;
        while (range < p + 1) {
            r = (r << 15) + static_cast<uint64_t>(random() & 0x7FFF);
            range = (range << 15) | 0x7FFF;
        }
        std::swap(group[p], group[static_cast<size_t>(r % (p + 1))]);
    }
}

void rotate(EntryGroup& group, const RandomDraw& random) {
    if (group.empty()) return;
    const size_t r = static_cast<size_t>(random()) % group.size();
    std::rotate(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(r), group.end());
}

void orderGroup(EntryGroup& group, int ordering, int rule, const RandomDraw& random) {
    const bool useKeys = rule == kWindowsXpLike || rule == kWindows2000Like;
    const bool numeric = rule == kWindowsXpLike;
    switch (ordering) {
        case kByName:
        case kByNameReversed:
            sortEntries(group, useKeys, numeric, nullptr);
            return;
        case kByTime:
        case kByTimeReversed:
            sortEntries(group, useKeys, numeric, &FileListEntry::time);
            return;
        case kBySize:
        case kBySizeReversed:
            sortEntries(group, useKeys, numeric, &FileListEntry::size);
            return;
        case kShuffle:
            shuffle(group, random);
            return;
        case kRotateRandom:
            rotate(group, random);
            return;
        default:
            return;
    }
}

}  // namespace

void buildSortKeys(EntryGroup& group, bool numericMode) {
    const KeyStore keys(group, numericMode);
    for (size_t i = 0; i < group.size(); ++i) {
        const std::string_view key = keys.key(i);
        group[i].sortKey = QByteArray(key.data(), static_cast<qsizetype>(key.size()));
    }
}

void sortGroups(std::span<EntryGroup* const> groups, int ordering, int rule,
                const RandomDraw& random) {
    const RandomDraw draw = random ? random : RandomDraw(drawDefault);
    for (EntryGroup* group : groups) {
        orderGroup(*group, ordering, rule, draw);
        if (ordering == kByNameReversed || ordering == kByTimeReversed ||
            ordering == kBySizeReversed)
            std::reverse(group->begin(), group->end());
    }
}

}  // namespace tesuvo::filelist

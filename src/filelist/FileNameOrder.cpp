#include "filelist/FileNameOrder.h"

#include "platform/CodePage.h"
#include "platform/Random.h"

#include <algorithm>

namespace tesuvo::filelist {

namespace {

constexpr char16_t kFill = 65;  // the remapped "0"

// The remapped value of a character from 32 to 127.
char16_t remapAscii(char16_t c) {
    switch (c) {
    case u'\'': return 124;
    case u'+': return 60;
    case u'-': return 126;
    case u';': return 47;
    case u'@': return 48;
    case u'[': return 49;
    case u']': return 50;
    case u'^': return 51;
    case u'_': return 52;
    case u'`': return 53;
    case u'{': return 54;
    case u'}': return 55;
    case u'~': return 56;
    default: break;
    }
    if (c >= u'0' && c <= u'9') return static_cast<char16_t>(c - u'0' + 65);
    return c;
}

// The digits a numeral character stands for at the end of a name; empty for any other.
QString numeralDigits(char16_t c) {
    if (c >= u'0' && c <= u'9') return QString(QChar(c));
    if (c >= 0xFF10 && c <= 0xFF19) return QString(QChar(c - 0xFF10 + u'0'));
    if (c >= 0x2460 && c <= 0x2473) return QString::number(c - 0x2460 + 1);  // ① .. ⑳
    if (c >= 0x2160 && c <= 0x2168) return QString::number(c - 0x2160 + 1);  // Ⅰ .. Ⅸ
    switch (c) {
    case 0x4E00: case 0x58F1: return QStringLiteral("1");  // 一 壱
    case 0x4E8C: case 0x5F10: return QStringLiteral("2");  // 二 弐
    case 0x4E09: case 0x53C2: return QStringLiteral("3");  // 三 参
    case 0x56DB: return QStringLiteral("4");               // 四
    case 0x4E94: return QStringLiteral("5");               // 五
    case 0x516D: return QStringLiteral("6");               // 六
    case 0x4E03: return QStringLiteral("7");               // 七
    case 0x516B: return QStringLiteral("8");               // 八
    case 0x4E5D: return QStringLiteral("9");               // 九
    default: return {};
    }
}

bool isNumeral(char16_t c) { return !numeralDigits(c).isEmpty(); }

struct DigitRun {
    qsizetype start;   // in the working text
    qsizetype length;
    int number;        // 0 for a run at the very start, then 1, 2, ...
};

struct WorkingText {
    QString text;
    std::vector<DigitRun> runs;
    QString extension;  // set aside, appended unchanged
};

WorkingText transform(const FileListEntry& entry, bool numericMode) {
    WorkingText work;
    QString text = entry.lowerName;
    qsizetype lastToCheck = text.size() - 1;
    if (!entry.isFolder()) {
        const qsizetype dot = text.lastIndexOf(u'.');
        if (dot >= 0) {
            work.extension = text.mid(dot + 1);
            text.truncate(dot + 1);
            lastToCheck = dot - 1;
        }
    }
    // The trailing numerals: backwards from the last character of the name proper.
    qsizetype trailingStart = lastToCheck + 1;
    while (trailingStart > 0 && isNumeral(text[trailingStart - 1].unicode())) --trailingStart;
    const qsizetype trailingEnd = lastToCheck + 1;

    work.text.reserve(text.size() + 8);
    int nextRunNumber = 1;
    bool inRun = false;
    const auto addDigits = [&](const QString& digits) {
        if (!inRun) {
            const int number = work.text.isEmpty() ? 0 : nextRunNumber++;
            work.runs.push_back({work.text.size(), 0, number});
            inRun = true;
        }
        work.text += digits;
        work.runs.back().length += digits.size();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x3041 && c <= 0x30F3) {
            work.text += QChar(c <= 0x3093 ? c + 96 : c);  // hiragana folds into katakana
            inRun = false;
        } else if (c >= u'0' && c <= u'9') {
            addDigits(QString(QChar(c)));
        } else if (numericMode && i >= trailingStart && i < trailingEnd && isNumeral(c)) {
            addDigits(numeralDigits(c));
        } else {
            work.text += QChar(c);
            inRun = false;
        }
    }
    return work;
}

QByteArray keyBytes(const WorkingText& work, bool numericMode, const std::vector<int>& longest) {
    QString key;
    key.reserve(work.text.size() + 16);
    size_t run = 0;
    for (qsizetype i = 0; i < work.text.size();) {
        if (numericMode && run < work.runs.size() && work.runs[run].start == i) {
            const DigitRun& digits = work.runs[run++];
            const qsizetype pad = longest[static_cast<size_t>(digits.number)] - digits.length;
            for (qsizetype k = 0; k < pad; ++k) key += QChar(kFill);
            for (qsizetype k = 0; k < digits.length; ++k)
                key += QChar(remapAscii(work.text[i + k].unicode()));
            i += digits.length;
            continue;
        }
        const char16_t c = work.text[i].unicode();
        key += QChar(c >= 32 && c <= 127 ? remapAscii(c) : c);
        ++i;
    }
    key += work.extension;
    return platform::sortKeyBytes(key);
}

bool keyLess(const QByteArray& a, const QByteArray& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

// Whether a comes before b by name under the rule.
bool nameLess(const FileListEntry& a, const FileListEntry& b, bool useKeys) {
    if (a.folder != b.folder) return a.folder < b.folder;
    if (a.archive != b.archive) return a.archive < b.archive;
    if (useKeys) return keyLess(a.sortKey, b.sortKey);
    return a.lowerName < b.lowerName;
}

int drawDefault() { return platform::SimpleRandom::next(); }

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

// Entries that the ordering leaves in an arbitrary order among themselves: same folder, archive
// and key, and, when ordering by time or size, the same time or size. They are put in the order
// of their lower-cased names.
void orderTies(EntryGroup& group, int ordering) {
    const auto sameValue = [ordering](const FileListEntry& a, const FileListEntry& b) {
        if (ordering == kByTime || ordering == kByTimeReversed) return a.time == b.time;
        if (ordering == kBySize || ordering == kBySizeReversed) return a.size == b.size;
        return true;
    };
    size_t begin = 0;
    while (begin < group.size()) {
        size_t end = begin + 1;
        while (end < group.size() && group[end].folder == group[begin].folder &&
               group[end].archive == group[begin].archive &&
               group[end].sortKey == group[begin].sortKey && sameValue(group[begin], group[end]))
            ++end;
        if (end - begin > 1) {
            for (size_t i = begin; i < end; ++i) group[i].tieKey = group[i].lowerName;
            std::sort(group.begin() + static_cast<std::ptrdiff_t>(begin),
                      group.begin() + static_cast<std::ptrdiff_t>(end),
                      [](const FileListEntry& a, const FileListEntry& b) {
                          return a.tieKey < b.tieKey;
                      });
            for (size_t i = begin; i < end; ++i) group[i].tieKey.clear();
        }
        begin = end;
    }
}

void orderGroup(EntryGroup& group, int ordering, bool useKeys, const RandomDraw& random) {
    const auto byName = [useKeys](const FileListEntry& a, const FileListEntry& b) {
        return nameLess(a, b, useKeys);
    };
    switch (ordering) {
    case kByName:
    case kByNameReversed:
        std::sort(group.begin(), group.end(), byName);
        break;
    case kByTime:
    case kByTimeReversed:
        std::sort(group.begin(), group.end(), [&](const FileListEntry& a, const FileListEntry& b) {
            if (a.time != b.time) return a.time < b.time;
            return byName(a, b);
        });
        break;
    case kBySize:
    case kBySizeReversed:
        std::sort(group.begin(), group.end(), [&](const FileListEntry& a, const FileListEntry& b) {
            if (a.size != b.size) return a.size < b.size;
            return byName(a, b);
        });
        break;
    case kShuffle:
        shuffle(group, random);
        return;
    case kRotateRandom:
        rotate(group, random);
        return;
    default:
        return;
    }
    if (useKeys) orderTies(group, ordering);
}

}  // namespace

void buildSortKeys(EntryGroup& group, bool numericMode) {
    std::vector<WorkingText> works;
    works.reserve(group.size());
    std::vector<int> longest;
    for (const FileListEntry& entry : group) {
        works.push_back(transform(entry, numericMode));
        for (const DigitRun& run : works.back().runs) {
            if (static_cast<size_t>(run.number) >= longest.size())
                longest.resize(static_cast<size_t>(run.number) + 1, 0);
            int& length = longest[static_cast<size_t>(run.number)];
            length = std::max(length, static_cast<int>(run.length));
        }
    }
    for (size_t i = 0; i < group.size(); ++i)
        group[i].sortKey = keyBytes(works[i], numericMode, longest);
}

void sortGroups(std::span<EntryGroup* const> groups, int ordering, int rule,
                const RandomDraw& random) {
    const RandomDraw draw = random ? random : RandomDraw(drawDefault);
    const bool useKeys = rule == kWindowsXpLike || rule == kWindows2000Like;
    for (EntryGroup* group : groups) {
        if (useKeys && ordering >= kByName && ordering <= kBySizeReversed)
            buildSortKeys(*group, rule == kWindowsXpLike);
        orderGroup(*group, ordering, useKeys, draw);
        if (ordering == kByNameReversed || ordering == kByTimeReversed ||
            ordering == kBySizeReversed)
            std::reverse(group->begin(), group->end());
        for (FileListEntry& entry : *group) entry.sortKey.clear();
    }
}

}  // namespace tesuvo::filelist

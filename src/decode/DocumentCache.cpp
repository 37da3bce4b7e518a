/*
 * Remembers page counts and rendered pages, so that a document need not be interpreted again while
 * its file stays the same. Each lookup derives a key from the file's present state, then searches
 * a list under the mutex. A changed file gets a new key, and its old entries stay until they are
 * pushed out or cleared. Pages are bounded by total bytes and counts by number.
 */
#include "decode/DocumentCache.h"

#include <QDateTime>
#include <QFileInfo>

namespace tesuvo::decode {

namespace {

// Counts are small; this many documents are remembered.
constexpr size_t kCountsKept = 64;

}  // namespace

DocumentCache& DocumentCache::process() {
    static DocumentCache cache;
    return cache;
}

QString DocumentCache::documentKey(const QString& path) {
    const QFileInfo info(path);
    // An empty key stands for "no such file"; lookups then find nothing and stores do nothing.
    if (!info.isFile()) return {};
    return QStringLiteral("%1|%2|%3")
        .arg(info.absoluteFilePath())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

QString DocumentCache::pageKey(const QString& path, int number, int dpi) {
    const QString document = documentKey(path);
    if (document.isEmpty()) return {};
    return document + QStringLiteral("|%1|%2").arg(number).arg(dpi);
}

std::optional<DocumentCache::Count> DocumentCache::count(const QString& path) const {
    // The key is made before locking, so a slow file system does not hold up other threads at the
    // mutex.
    const QString key = documentKey(path);
    if (key.isEmpty()) return std::nullopt;
    const std::lock_guard guard(lock_);
    // A hit does not move the entry, so counts leave in the order they were stored, unlike pages.
    for (const auto& [known, count] : counts_)
        if (known == key) return count;
    return std::nullopt;
}

void DocumentCache::storeCount(const QString& path, const Count& count) {
    const QString key = documentKey(path);
    if (key.isEmpty()) return;
    const std::lock_guard guard(lock_);
    // Removing the old entry first keeps each key unique, so a lookup cannot meet an outdated
    // count.
    counts_.remove_if([&key](const auto& item) { return item.first == key; });
    counts_.emplace_front(key, count);
    if (counts_.size() > kCountsKept) counts_.pop_back();
}

std::optional<QByteArray> DocumentCache::page(const QString& path, int number, int dpi) const {
    const QString key = pageKey(path, number, dpi);
    if (key.isEmpty()) return std::nullopt;
    const std::lock_guard guard(lock_);
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
        if (it->key != key) continue;
        // Splicing relinks the node without copying the bitmap. It changes the order even in this
        // const method, which is why pages_ is mutable and the lock is needed for reading too.
        pages_.splice(pages_.begin(), pages_, it);
        return pages_.front().bitmap;
    }
    return std::nullopt;
}

void DocumentCache::storePage(const QString& path, int number, int dpi, const QByteArray& bitmap) {
    const QString key = pageKey(path, number, dpi);
    if (key.isEmpty()) return;
    const std::lock_guard guard(lock_);
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
        if (it->key != key) continue;
        // bytes_ must equal the sum of the stored bitmap sizes, so the replaced page is subtracted
        // before it is erased. A failed page is empty and adds nothing.
        bytes_ -= it->bitmap.size();
        pages_.erase(it);
        break;
    }
    pages_.push_front({key, bitmap});
    bytes_ += bitmap.size();
    trimLocked();
}

void DocumentCache::setByteLimit(int64_t bytes) {
    const std::lock_guard guard(lock_);
    byteLimit_ = bytes;
    trimLocked();
}

void DocumentCache::clear() {
    const std::lock_guard guard(lock_);
    pages_.clear();
    counts_.clear();
    bytes_ = 0;
}

// The caller must hold lock_; std::mutex is not recursive, so locking again here would not work.
// With a limit of 64 MiB and pages of 30 MiB, storing a third gives 90, and dropping the last in
// the list brings it to 60.
void DocumentCache::trimLocked() {
    // The page just stored stays, however large: it is the one about to be shown.
    while (bytes_ > byteLimit_ && pages_.size() > 1) {
        bytes_ -= pages_.back().bitmap.size();
        pages_.pop_back();
    }
}

}  // namespace tesuvo::decode

/*
 * Stores and fetches thumbnail records in one container file, whose name depends on the quality
 * code and the stored edge. Loading, storing and walking open the database on demand, and the file
 * lock taken then lasts until CloseDatabase() drops the descriptor. A record is found through two
 * levels of sub-storages named after the start of its key, then a stream named by the whole key.
 * Public methods lock mutex_ and call one another while holding it, so the mutex has to be
 * recursive. Changing the configuration or the access mode closes the database, and the next use
 * opens it again under the new settings.
 */
#include "thumbdb/ThumbDBManager.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>

namespace tesuvo::thumbdb {

namespace {

// The longest record: the header, three strings of 65535 units, the largest JPEG and the tag.
constexpr int64_t kMaxRecordSize =
    ThumbnailRecordHeader::kSize + 2 * 65535 * 3 + ThumbnailRecordHeader::kMaxJpegSize + 4;

// A key names storages and a stream, so only the keys thumbnailKey() makes are let in.
bool isKey(const QString& key) {
    // Upper-case digits are refused too, so one key has one spelling. Callers rely on the fixed
    // length when they cut the first four characters, and on the plain digits when they convert to
    // Latin-1.
    if (key.size() != 32) return false;
    for (QChar c : key) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'))) return false;
    }
    return true;
}

// Keep the numbers in step with jpegQuality(). A code outside 0 to 2 gets the lower-case tag, so
// its file name differs from that of code 1 although both compress at 50.
QString qualityTag(int qualityCode) {
    switch (qualityCode) {
        case 0:
            return QStringLiteral("Q25");
        case 1:
            return QStringLiteral("Q50");
        case 2:
            return QStringLiteral("Q75");
        default:
            return QStringLiteral("q50");
    }
}

}  // namespace

ThumbDBManager::ThumbDBManager() = default;

ThumbDBManager::~ThumbDBManager() {
    CloseDatabase();
}

ThumbDBManager& ThumbDBManager::process() {
    static ThumbDBManager manager;
    return manager;
}

// The database is closed before the fields change, because the open file belongs to the old path.
// Edges up to 128 are stored at 128 and larger ones at 256, so 129 already gives 256.
void ThumbDBManager::Configure(const QString& baseName, const QString& folderSetting,
                               int qualityCode, int displayEdge) {
    std::lock_guard lock(mutex_);
    CloseDatabase();
    baseName_ = baseName;
    folderSetting_ = folderSetting;
    qualityCode_ = qualityCode;
    storedEdge_ = displayEdge > 128 ? 256 : 128;
}

void ThumbDBManager::setAccessMode(int mode) {
    std::lock_guard lock(mutex_);
    if (mode == accessMode_) return;
    // The lock held on the file belongs to the old mode.
    CloseDatabase();
    accessMode_ = mode;
}

int ThumbDBManager::accessMode() const {
    std::lock_guard lock(mutex_);
    return accessMode_;
}

int ThumbDBManager::qualityCode() const {
    std::lock_guard lock(mutex_);
    return qualityCode_;
}

int ThumbDBManager::storedEdge() const {
    std::lock_guard lock(mutex_);
    return storedEdge_;
}

int ThumbDBManager::jpegQuality() const {
    std::lock_guard lock(mutex_);
    switch (qualityCode_) {
        case 0:
            return 25;
        case 2:
            return 75;
        default:
            return 50;
    }
}

// A setting that is empty or only spaces counts as unset and selects the default folder. Otherwise
// it is used as given, with a closing slash added if needed, since DatabasePath() appends the file
// name directly.
QString ThumbDBManager::DatabaseFolder() const {
    std::lock_guard lock(mutex_);
    const bool set = std::any_of(folderSetting_.cbegin(), folderSetting_.cend(),
                                 [](QChar c) { return c != u' '; });
    if (!set) return platform::Paths::process().thumbDir();
    QString folder = folderSetting_;
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

QString ThumbDBManager::DatabasePath() const {
    std::lock_guard lock(mutex_);
    return DatabasePath(qualityCode_, storedEdge_);
}

// With base name "thumbs", quality code 2 and edge 256 the file name is "thumbsQ75X256.kcf". An
// edge other than 256 gives X128.
QString ThumbDBManager::DatabasePath(int qualityCode, int storedEdge) const {
    std::lock_guard lock(mutex_);
    QString path = DatabaseFolder();
    path += baseName_;
    path += qualityTag(qualityCode);
    path += storedEdge == 256 ? QStringLiteral("X256") : QStringLiteral("X128");
    path += QStringLiteral(".kcf");
    return path;
}

// Opens, locks and checks the file, in that order. The lock must come before container_.Open(),
// which may write an empty container into a new file. Until the move into dbFile_ the local
// descriptor owns the file, so a failed step closes it and gives up the lock.
bool ThumbDBManager::openFile() {
    const QString path = DatabasePath();
    const QByteArray native = QFile::encodeName(path);
    int flags = O_CLOEXEC;
    // A writer needs the file to itself, while readers can share it with each other.
    int lockKind = LOCK_EX;
    if (accessMode_ == ReadWrite) {
        QDir().mkpath(DatabaseFolder());  // a failure shows in the open below
        flags |= O_RDWR | O_CREAT;
    } else {
        // Read-only: a missing file is an absent database, never made here.
        flags |= O_RDONLY;
        lockKind = LOCK_SH;
    }
    platform::UniqueFd fd(::open(native.constData(), flags, 0644));
    if (!fd) return false;
    // Another process (or another manager here) holds the file: the database is absent for now.
    if (::flock(fd.get(), lockKind | LOCK_NB) != 0) return false;
    if (!container_.Open(fd.get())) return false;
    dbFile_ = std::move(fd);
    return true;
}

// After a failed attempt, calls within kRetryDelay return false at once, so a run of lookups
// doesn't repeat the folder, open and lock work each time. An access mode other than the two known
// ones fails without starting that delay.
bool ThumbDBManager::OpenDatabase() {
    std::lock_guard lock(mutex_);
    if (isOpen_) return true;
    if (accessMode_ != ReadWrite && accessMode_ != ReadOnly) return false;
    const auto now = std::chrono::steady_clock::now();
    if (openFailed_ && now - failedAt_ < kRetryDelay) return false;
    if (!openFile()) {
        openFailed_ = true;
        failedAt_ = now;
        return false;
    }
    openFailed_ = false;
    isOpen_ = true;
    return true;
}

void ThumbDBManager::CloseDatabase() {
    std::lock_guard lock(mutex_);
    // The container works through the descriptor, so it is closed first. Dropping the descriptor
    // then releases the lock.
    if (container_.isOpen()) container_.Close();
    dbFile_.reset();
    isOpen_ = false;
    // Forgetting the last failure lets the next OpenDatabase() try immediately, for instance after
    // a new folder was configured.
    openFailed_ = false;
}

bool ThumbDBManager::isOpen() const {
    std::lock_guard lock(mutex_);
    return isOpen_;
}

// Goes through the six combinations of quality and edge for the current folder and base name and
// removes those that aren't the current path. Files that don't exist are simply passed over.
void ThumbDBManager::DeleteOtherDatabases() {
    std::lock_guard lock(mutex_);
    const QString current = DatabasePath();
    for (int quality = 0; quality <= 2; ++quality) {
        for (int edge : {128, 256}) {
            const QString path = DatabasePath(quality, edge);
            if (path != current) QFile::remove(path);
        }
    }
}

bool ThumbDBManager::CreateThumbnailStream(const QString& key, CompoundStreamFile& stream) {
    std::lock_guard lock(mutex_);
    if (!isKey(key) || accessMode_ != ReadWrite || !OpenDatabase()) return false;
    const QByteArray name = key.toLatin1();
    // A key starting "ab12" goes to storage "ab", then "12" inside it. Two hex digits make 256
    // names, so one root-level block holds them all. The second level starts with 4 slots, because
    // a block takes 36 + 4 * 88 = 388 bytes against 22564 for 256 slots.
    const int64_t first = container_.OpenSubStorage(0, name.first(2), 256);
    if (first == 0) return false;
    const int64_t second = container_.OpenSubStorage(first, name.sliced(2, 2), 4);
    if (second == 0) return false;
    return container_.OpenOrCreateStream(second, name, stream);
}

// Follows the same path as CreateThumbnailStream() but creates no storages, so it also serves
// read-only mode. The two must split the key alike, or stored records would not be found.
bool ThumbDBManager::FindThumbnailStream(const QString& key, CompoundStreamFile& stream) {
    std::lock_guard lock(mutex_);
    if (!isKey(key) || !OpenDatabase()) return false;
    const QByteArray name = key.toLatin1();
    const int64_t first = container_.FindSubStorage(0, name.first(2));
    if (first == 0) return false;
    const int64_t second = container_.FindSubStorage(first, name.sliced(2, 2));
    if (second == 0) return false;
    return container_.FindStream(second, name, stream);
}

bool ThumbDBManager::LoadRecord(const QString& key, ThumbnailRecord& record,
                                bool headerAndNamesOnly) {
    std::lock_guard lock(mutex_);
    CompoundStreamFile stream;
    if (!FindThumbnailStream(key, stream)) return false;
    // Filled separately and moved out only at the end, so the caller's record is unchanged on
    // failure. The header, names and JPEG are read in stream order, each continuing where the last
    // stopped. An early return closes the stream through its destructor, which frees the container
    // for the next one.
    ThumbnailRecord read;
    if (!ReadRecordHeader(stream, read.header)) return false;
    if (!ReadRecordNames(stream, read.header, read.folder, read.archive, read.name)) return false;
    if (!headerAndNamesOnly) {
        // The header has checked that the JPEG and the tag fill the rest of the stream.
        const int64_t size = int64_t(read.header.jpegSize) + 4;
        QByteArray rest(size, Qt::Uninitialized);
        if (stream.Read(rest.data(), size) != size) return false;
        if (!rest.endsWith("t000")) return false;
        rest.chop(4);
        read.jpeg = std::move(rest);
    }
    stream.Close();
    record = std::move(read);
    return true;
}

bool ThumbDBManager::StoreRecord(const QString& key, const ThumbnailRecord& record) {
    std::lock_guard lock(mutex_);
    if (accessMode_ != ReadWrite || !isKey(key)) return false;
    // Serialized before a stream is created, so a record that yields no bytes leaves the database
    // untouched.
    const QByteArray bytes = serializeRecord(record);
    if (bytes.isEmpty()) return false;
    CompoundStreamFile stream;
    if (!CreateThumbnailStream(key, stream)) return false;
    if (!stream.Write(bytes.constData(), bytes.size())) return false;
    // Closing publishes the record; until then an older one of the key stays.
    return stream.Close();
}

// Walks both storage levels and hands each named stream to `visit`, with ok false when it can't be
// read or parsed or its name isn't a key. The mutex stays held during `visit`, so other threads
// wait. False means only that the database couldn't be opened; a visitor that stops early still
// gives true.
bool ThumbDBManager::ForEachRecord(
    const std::function<bool(const QString& key, const ThumbnailRecord& record, bool ok)>& visit) {
    std::lock_guard lock(mutex_);
    if (!OpenDatabase()) return false;
    std::vector<int64_t> firstLevel;
    std::vector<StreamSlotRef> ignoredStreams;
    // The result is ignored on purpose: if a block of the chain is unreadable, the entries found
    // before it are still visited.
    container_.EnumerateEntries(0, firstLevel, ignoredStreams);
    for (int64_t first : firstLevel) {
        std::vector<int64_t> secondLevel;
        ignoredStreams.clear();
        container_.EnumerateEntries(first, secondLevel, ignoredStreams);
        for (int64_t second : secondLevel) {
            std::vector<int64_t> ignoredStorages;
            std::vector<StreamSlotRef> streamSlots;
            container_.EnumerateEntries(second, ignoredStorages, streamSlots);
            for (const StreamSlotRef& slot : streamSlots) {
                ThumbnailRecord record;
                bool ok = false;
                QByteArray name;
                {
                    CompoundStreamFile stream;
                    if (container_.OpenStreamAt(slot, stream, name)) {
                        const int64_t size = stream.GetLength() - CompoundStreamFile::kMarkerSize;
                        // The size comes from the file, so it is bounded before it decides an
                        // allocation. A stream of length 108 has 100 bytes of record after its
                        // marker.
                        if (size > 0 && size <= kMaxRecordSize) {
                            QByteArray bytes(size, Qt::Uninitialized);
                            ok = stream.Read(bytes.data(), size) == size &&
                                 parseRecord(bytes, record);
                        }
                    }
                }  // the stream is closed before `visit`, which may load records itself
                if (name.isEmpty()) continue;
                const QString key = QString::fromLatin1(name);
                if (!visit(key, record, ok && isKey(key))) return true;
            }
        }
    }
    return true;
}

}  // namespace tesuvo::thumbdb

#include "decode/SusieHost.h"

#include "decode/DecodeSettings.h"
#include "decode/FileDepth.h"
#include "decode/PluginAnswers.h"
#include "platform/CodePage.h"
#include "platform/DynamicLibrary.h"
#include "platform/ElfSection.h"
#include "thumbdb/ThumbnailKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <spi/spi.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tesuvo::decode {

namespace {

constexpr int kHeaderBufferBytes = 2000;
constexpr int kMaxInfoAnswers = 200;  // a plug-in that never says "no more" is cut off here

// Serialises every single call into any plug-in.
std::mutex& pluginLock() {
    static std::mutex lock;
    return lock;
}

// Plug-in libraries by path, loaded on first use (a failed load is remembered too) and kept until
// the process ends.
class LibraryCache {
public:
    static const platform::DynamicLibrary* get(const QString& path) {
        static LibraryCache cache;
        const std::lock_guard lock(cache.mutex_);
        auto it = cache.libraries_.find(path);
        if (it == cache.libraries_.end()) {
            auto library = std::make_unique<platform::DynamicLibrary>();
            library->open(path);
            it = cache.libraries_.emplace(path, std::move(library)).first;
        }
        return it->second->isOpen() ? it->second.get() : nullptr;
    }

private:
    std::mutex mutex_;
    std::map<QString, std::unique_ptr<platform::DynamicLibrary>> libraries_;
};

std::vector<ConfigurablePlugin>& configurable() {
    static std::vector<ConfigurablePlugin> list;
    return list;
}

std::u16string wide(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

int continueProgress(int, int, intptr_t) {
    return 0;
}

// Frees a handle a plug-in returned, whatever happens on the way.
struct HandleOwner {
    SpiHandle handle = nullptr;
    ~HandleOwner() { SpiMemoryFree(handle); }
    // The handle's data, as many bytes as it was made with.
    QByteArrayView bytes() const {
        if (!SpiMemoryValid(handle)) return {};
        const auto* data =
            reinterpret_cast<const char*>(static_cast<const SpiMemoryHeader*>(handle) + 1);
        return QByteArrayView(data, qsizetype(SpiMemorySize(handle)));
    }
};

// The first 2000 bytes of the source, zero-filled. `readError` (when given) receives why a file
// could not be read.
QByteArray headerBuffer(const DecodeSource& source, QString* readError = nullptr) {
    QByteArray header(kHeaderBufferBytes, '\0');
    if (source.inMemory) {
        std::memcpy(header.data(), source.data.constData(),
                    size_t(std::min<qsizetype>(source.data.size(), kHeaderBufferBytes)));
        return header;
    }
    QFile file(source.filePath());
    if (file.open(QIODevice::ReadOnly)) {
        if (file.read(header.data(), kHeaderBufferBytes) < 0 && readError)
            *readError = file.errorString();
    } else if (readError) {
        *readError = file.errorString();
    }
    return header;
}

// A Susie result code in words.
QString resultText(const char* call, int result) {
    const char* meaning = "an unknown result";
    switch (result) {
        case SPI_NOT_IMPLEMENTED:
            meaning = "not implemented";
            break;
        case SPI_CANCELLED:
            meaning = "cancelled";
            break;
        case SPI_UNKNOWN_FORMAT:
            meaning = "unknown format";
            break;
        case SPI_BROKEN_DATA:
            meaning = "broken data";
            break;
        case SPI_NO_MEMORY:
            meaning = "no memory";
            break;
        case SPI_MEMORY_ERROR:
            meaning = "memory error";
            break;
        case SPI_FILE_READ_ERROR:
            meaning = "file read error";
            break;
        case SPI_INTERNAL_ERROR:
            meaning = "internal error";
            break;
        default:
            break;
    }
    return QStringLiteral("%1 answered %2 (%3)")
        .arg(QLatin1String(call))
        .arg(result)
        .arg(QLatin1String(meaning));
}

// What the plug-in says of the failure of its last call on this thread, when it exports
// GetLastProblem; "" otherwise. The answer is bounded and cleaned of control characters.
QString problemOf(const platform::DynamicLibrary& library) {
    const auto getLastProblem = library.find<SpiGetLastProblem>("GetLastProblem");
    if (!getLastProblem) return {};
    char buffer[512] = {};
    const int length = getLastProblem(buffer, int(sizeof buffer));
    if (length <= 0) return {};
    QString text = QString::fromUtf8(buffer, std::min<qsizetype>(length, sizeof buffer - 1));
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control) c = u' ';
    text = text.simplified();
    return text;
}

// The plug-in's own words first, when it has them, then the call and its result code.
QString failureText(const QString& problem, const QString& result) {
    return problem.isEmpty() ? result : problem + QStringLiteral(" [") + result + u']';
}

// Tells the slot why the plug-in did not decode; returns false for the caller to return.
bool refuse(ImageSlot& slot, DecodeAttempt::Outcome outcome, const QString& reason) {
    slot.reportFailure(outcome, reason);
    return false;
}

// IsSupported(W) on a name and header buffer.
bool isSupported(const platform::DynamicLibrary& library, const QString& name,
                 const QByteArray& header) {
    const auto narrow = library.find<SpiIsSupported>("IsSupported");
    const auto wideFn = library.find<SpiIsSupportedW>("IsSupportedW");
    const std::lock_guard lock(pluginLock());
    if (wideFn) return wideFn(wide(name).c_str(), header.constData()) != 0;
    return narrow && narrow(name.toUtf8().constData(), header.constData()) != 0;
}

// The GetPluginInfo answers of a loaded plug-in, up to the first empty one.
std::vector<QByteArray> askPluginInfo(const platform::DynamicLibrary& library) {
    std::vector<QByteArray> answers;
    const auto getInfo = library.find<SpiGetPluginInfo>("GetPluginInfo");
    if (!getInfo) return answers;
    for (int index = 0; index < kMaxInfoAnswers; ++index) {
        char buffer[257] = {};
        int got;
        {
            const std::lock_guard lock(pluginLock());
            got = getInfo(index, buffer, 256);
        }
        if (got == 0) break;
        answers.emplace_back(buffer, qsizetype(qstrnlen(buffer, 256)));
    }
    return answers;
}

// The answers of the plug-in at a path, loading it; none when it cannot be loaded.
std::vector<QByteArray> answersOf(const QString& path) {
    const platform::DynamicLibrary* library = LibraryCache::get(path);
    return library ? askPluginInfo(*library) : std::vector<QByteArray>();
}

// The extensions of the file filters among the answers (numbers 2, 4, 6...).
ExtensionSet extensionsOf(const std::vector<QByteArray>& answers) {
    ExtensionSet extensions;
    for (size_t i = 2; i < answers.size(); i += 2) {
        const ExtensionSet filter = parseExtensionList(platform::decodeLegacyText(answers[i]));
        for (const QString& extension : filter.items()) extensions.insert(extension);
    }
    return extensions;
}

// The file-type names among the answers (numbers 3, 5, 7...), each followed by "; ".
QByteArray fileTypesOf(const std::vector<QByteArray>& answers) {
    QByteArray fileTypes;
    for (size_t i = 2; i < answers.size(); i += 2)
        fileTypes += (i + 1 < answers.size() ? answers[i + 1] : QByteArray()) + "; ";
    return fileTypes;
}

// What the host needs to know of a plug-in to put it in the tables.
struct PluginFacts {
    std::vector<QByteArray> answers;  // GetPluginInfo's, from number 0
    bool isVexlor = false;            // exports IsVexlor
    bool configurable = false;        // exports ConfigurationDlg
    bool deferred = false;            // answers stop after the description; ask the plug-in later
};

// The facts a plug-in keeps in its file-info section (see spi.h), read without loading it.
std::optional<PluginFacts> factsFromFile(const QString& path) {
    const std::optional<QByteArray> section = platform::readElfSection(path, SPI_FILE_INFO_SECTION);
    if (!section) return std::nullopt;
    QList<QByteArray> parts = section->split('\0');
    while (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
    if (parts.size() < 4 || parts[0] != SPI_FILE_INFO_MAGIC) return std::nullopt;
    PluginFacts facts;
    const QList<QByteArray> flags = parts[1].split(' ');
    facts.isVexlor = flags.contains("vexlor");
    facts.configurable = flags.contains("configurable");
    facts.deferred = flags.contains("deferred");
    facts.answers.assign(parts.begin() + 2, parts.end());
    return facts;
}

// The facts of a plug-in without a file-info section: it is loaded and asked. Nothing for a
// library that does not load or lacks GetPluginInfo or IsSupported (it stays loaded, unused).
std::optional<PluginFacts> factsFromLibrary(const QString& path) {
    const platform::DynamicLibrary* library = LibraryCache::get(path);
    if (!library || !library->lookup("GetPluginInfo") || !library->lookup("IsSupported"))
        return std::nullopt;
    PluginFacts facts;
    facts.answers = askPluginInfo(*library);
    facts.isVexlor = library->lookup("IsVexlor") != nullptr;
    facts.configurable = library->lookup("ConfigurationDlg") != nullptr;
    return facts;
}

}  // namespace

void LoadPlugins(const QString& folder, DecoderTables& tables) {
    if (folder.trimmed().isEmpty()) return;
    const QDir dir(folder);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.spi")}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        if (!file.isFile()) continue;
        const QString path = file.absoluteFilePath();
        // A plug-in that describes itself in its file stays unloaded until it has work to do.
        std::optional<PluginFacts> facts = factsFromFile(path);
        if (!facts) facts = factsFromLibrary(path);
        if (!facts) continue;
        const auto answer = [&](size_t i) {
            return i < facts->answers.size() ? facts->answers[i] : QByteArray();
        };

        DecoderRecord record;
        record.isPlugin = true;
        record.path = path;
        record.apiVersion = answer(0);
        record.description = answer(1);
        if (facts->deferred) {
            record.extensions =
                ExtensionSet::deferred([path] { return extensionsOf(answersOf(path)); });
            record.fileTypesDeferred = true;
        } else {
            record.extensions = extensionsOf(facts->answers);
            record.fileTypes = fileTypesOf(facts->answers);
        }

        int table = -1;
        if (facts->isVexlor) {
            record.isGdiPlugin = true;
            tables.gdiPlugin = record;
            tables.imageDecoders.push_back(record);
            table = 0;
        } else if (record.apiVersion == "00IN") {
            tables.imageDecoders.push_back(record);
            table = 0;
        } else if (record.apiVersion == "00AM") {
            tables.archiveDecoders.push_back(record);
            table = 1;
        }
        if (table >= 0 && facts->configurable) {
            const int row = table == 0 ? int(tables.imageDecoders.size()) - 1
                                       : int(tables.archiveDecoders.size()) - 1;
            configurable().push_back({table, row});
        }
    }
}

bool LoadWithPlugin(ImageSlot& slot, const DecodeSource& source, const DecoderRecord& plugin,
                    bool allowReversedRows) {
    using Outcome = DecodeAttempt::Outcome;
    const platform::DynamicLibrary* library = LibraryCache::get(plugin.path);
    if (!library)
        return refuse(slot, Outcome::Unreadable, QStringLiteral("the plug-in cannot be loaded"));
    const bool reversed = !slot.forThumbnail() && allowReversedRows;
    const auto getInfo = library->find<SpiGetPictureInfo>("GetPictureInfo");
    const auto getInfoW = library->find<SpiGetPictureInfoW>("GetPictureInfoW");
    const auto getPicture = library->find<SpiGetPicture>(reversed ? "GetPictureRev" : "GetPicture");
    const auto getPictureW =
        library->find<SpiGetPictureW>(reversed ? "GetPictureRevW" : "GetPictureW");
    const auto getPreview = library->find<SpiGetPicture>("GetPreview");
    if (!library->lookup("IsSupported") || !getInfo || !getPicture)
        return refuse(
            slot, Outcome::Unreadable,
            QStringLiteral("the plug-in lacks IsSupported, GetPictureInfo or GetPicture"));

    const QString name = source.inMemory ? source.entry.name : source.filePath();
    QString readError;
    const QByteArray header = headerBuffer(source, &readError);
    if (!readError.isEmpty())
        return refuse(slot, Outcome::Unreadable,
                      QStringLiteral("the file cannot be read: ") + readError);
    if (!isSupported(*library, name, header))
        return refuse(slot, Outcome::NotMine, QStringLiteral("IsSupported refused it"));

    const std::u16string widePath = wide(source.filePath());
    const QByteArray narrowPath = source.filePath().toUtf8();
    SpiPictureInfo pictureInfo{};
    int result;
    QString problem;  // read on this thread, right after the call that failed
    {
        const std::lock_guard lock(pluginLock());
        if (source.inMemory)
            result = getInfo(source.data.constData(), source.data.size(), SPI_INPUT_MEMORY,
                             &pictureInfo);
        else if (getInfoW)
            result = getInfoW(widePath.c_str(), 0, SPI_INPUT_FILE, &pictureInfo);
        else
            result = getInfo(narrowPath.constData(), 0, SPI_INPUT_FILE, &pictureInfo);
        if (result != SPI_OK) problem = problemOf(*library);
    }
    HandleOwner text{pictureInfo.hInfo};
    if (result != SPI_OK)
        return refuse(slot, result == SPI_UNKNOWN_FORMAT ? Outcome::NotMine : Outcome::Unreadable,
                      failureText(problem, resultText("GetPictureInfo", result)));

    ImageInfo info;
    info.left = pictureInfo.left;
    info.top = pictureInfo.top;
    info.xDensity = pictureInfo.x_density;
    info.yDensity = pictureInfo.y_density;
    info.colorDepth = uint16_t(pictureInfo.colorDepth);
    if (text.handle) info.commentLines = commentLinesOf(text.bytes());

    // A vector picture the fit (or a zoom, asking for a scale of its own) will show larger than
    // its own size is rendered at that size, so that it stays sharp, by a plug-in that can be
    // asked to.
    const auto setVectorScale = library->find<SpiSetVectorScale>("SetVectorScale");
    int vectorPercent = 100;
    if (setVectorScale && !slot.forThumbnail() && isVectorExtension(source.entry.ext)) {
        const int width = int(pictureInfo.width), height = int(pictureInfo.height);
        const double wanted =
            source.vectorScale > 0 ? source.vectorScale : source.view.fitScale(width, height);
        const double scale = vectorScaleFor(width, height, wanted);
        if (scale > 1.05) vectorPercent = int(std::ceil(scale * 100));
    }

    HandleOwner infoHandle, bitsHandle;
    const auto callPicture = [&](SpiGetPicture narrowFn, SpiGetPictureW wideFn) {
        const std::lock_guard lock(pluginLock());
        if (vectorPercent != 100) setVectorScale(vectorPercent);
        const auto ownSize = qScopeGuard([&] {
            if (vectorPercent != 100) setVectorScale(100);
        });
        int answer;
        if (source.inMemory)
            answer = narrowFn(source.data.constData(), source.data.size(), SPI_INPUT_MEMORY,
                              &infoHandle.handle, &bitsHandle.handle, continueProgress, 0);
        else if (wideFn)
            answer = wideFn(widePath.c_str(), 0, SPI_INPUT_FILE, &infoHandle.handle,
                            &bitsHandle.handle, continueProgress, 0);
        else
            answer = narrowFn(narrowPath.constData(), 0, SPI_INPUT_FILE, &infoHandle.handle,
                              &bitsHandle.handle, continueProgress, 0);
        problem = answer == SPI_OK ? QString() : problemOf(*library);
        return answer;
    };
    result = -1;
    if (slot.forThumbnail() && getPreview) {
        result = callPicture(getPreview, nullptr);
        if (result != SPI_OK) {
            SpiMemoryFree(std::exchange(infoHandle.handle, nullptr));
            SpiMemoryFree(std::exchange(bitsHandle.handle, nullptr));
        }
    }
    if (result != SPI_OK) result = callPicture(getPicture, getPictureW);
    if (result != SPI_OK)
        return refuse(
            slot, result == SPI_UNKNOWN_FORMAT ? Outcome::NotMine : Outcome::Unreadable,
            failureText(problem, resultText(reversed ? "GetPictureRev" : "GetPicture", result)));

    const std::optional<PictureAnswer> answer =
        readPictureAnswer(infoHandle.bytes(), SpiMemorySize(bitsHandle.handle));
    if (!answer)
        return refuse(slot, Outcome::Unreadable,
                      QStringLiteral("the plug-in's picture header and pixels do not agree"));
    info.width = info.sourceWidth = answer->width;
    info.height = info.sourceHeight = answer->height;
    if (vectorPercent != 100 && answer->width > int(pictureInfo.width) && pictureInfo.width > 0 &&
        pictureInfo.height > 0) {
        // Placed and named by its own size; its pixels are more.
        info.fullWidth = info.sourceWidth = int32_t(pictureInfo.width);
        info.fullHeight = info.sourceHeight = int32_t(pictureInfo.height);
        info.renderedLarger = true;
    }
    // The file's own depth where its header says, as the built-in JPEG decoder reports it (8
    // for grey); else the depth of the pixels the plug-in gave.
    const int fileBits = fileBitsPerPixel(header);
    info.colorDepth = uint16_t(fileBits > 0 ? fileBits : answer->bitCount);

    PixelStore store;
    store.storage = PixelStore::PluginMemory;
    store.bitsPerPixel = answer->bitCount;
    store.byteCount = uint32_t(answer->rowBytes);
    store.palette = answer->palette;
    store.nibbleTable = answer->nibbleTable;
    store.topDown = reversed;
    SpiHandle bits = std::exchange(bitsHandle.handle, nullptr);
    store.pluginRows = std::shared_ptr<const uint8_t>(
        static_cast<const uint8_t*>(SpiMemoryLock(bits)), [bits](const uint8_t*) {
            SpiMemoryUnlock(bits);
            SpiMemoryFree(bits);
        });
    slot.setImage(std::move(info), std::move(store), plugin.description);
    return true;
}

namespace {

// The archive entry points of one plug-in.
struct ArchiveCalls {
    const platform::DynamicLibrary* library = nullptr;
    SpiGetArchiveInfo getArchiveInfo = nullptr;
    SpiGetArchiveInfoW getArchiveInfoW = nullptr;
    SpiGetFileInfo getFileInfo = nullptr;
    SpiGetFileInfoW getFileInfoW = nullptr;
    SpiGetFile getFile = nullptr;
    SpiGetFileW getFileW = nullptr;

    static std::optional<ArchiveCalls> of(const DecoderRecord& plugin) {
        ArchiveCalls calls;
        calls.library = LibraryCache::get(plugin.path);
        if (!calls.library) return std::nullopt;
        const platform::DynamicLibrary& l = *calls.library;
        calls.getArchiveInfo = l.find<SpiGetArchiveInfo>("GetArchiveInfo");
        calls.getArchiveInfoW = l.find<SpiGetArchiveInfoW>("GetArchiveInfoW");
        calls.getFileInfo = l.find<SpiGetFileInfo>("GetFileInfo");
        calls.getFileInfoW = l.find<SpiGetFileInfoW>("GetFileInfoW");
        calls.getFile = l.find<SpiGetFile>("GetFile");
        calls.getFileW = l.find<SpiGetFileW>("GetFileW");
        if (!l.lookup("GetPluginInfo") || !l.lookup("IsSupported") || !calls.getArchiveInfo ||
            !calls.getFileInfo || !calls.getFile)
            return std::nullopt;
        return calls;
    }
    bool allWide() const { return getFileInfoW && getFileW && getArchiveInfoW; }

    // Every record of the archive; nullopt when the plug-in refuses it.
    std::optional<std::vector<ArchiveRecord>> records(const QString& archive,
                                                      bool wideCalls) const {
        HandleOwner handle;
        int result;
        {
            const std::lock_guard lock(pluginLock());
            if (wideCalls)
                result = getArchiveInfoW(wide(archive).c_str(), 0, SPI_INPUT_FILE, &handle.handle);
            else
                result =
                    getArchiveInfo(archive.toUtf8().constData(), 0, SPI_INPUT_FILE, &handle.handle);
        }
        if ((result != SPI_OK && result != 2) || !handle.handle) return std::nullopt;
        return readArchiveRecords(handle.bytes(), wideCalls);
    }
};

// The archive plug-ins whose extensions name the archive file, "x.tar.gz" included.
std::vector<const DecoderRecord*> archivePluginsFor(const QString& archiveName) {
    std::vector<const DecoderRecord*> plugins;
    for (const DecoderRecord& record : DecoderTables::process().archiveDecoders)
        if (record.isPlugin && record.extensions.matchesName(archiveName))
            plugins.push_back(&record);
    return plugins;
}

}  // namespace

std::vector<filelist::FileListEntry> ListArchiveWithPlugins(const QString& archivePath) {
    const QFileInfo info(archivePath);
    DecodeSource probe;
    probe.entry.folder = info.absolutePath() + u'/';
    probe.entry.setName(info.fileName());
    const QByteArray header = headerBuffer(probe);
    for (const DecoderRecord* plugin : archivePluginsFor(info.fileName())) {
        const std::optional<ArchiveCalls> calls = ArchiveCalls::of(*plugin);
        if (!calls || !isSupported(*calls->library, info.absoluteFilePath(), header)) continue;
        const auto records =
            calls->records(info.absoluteFilePath(), calls->getArchiveInfoW != nullptr);
        if (!records) continue;
        std::vector<filelist::FileListEntry> entries;
        entries.reserve(records->size());
        for (const ArchiveRecord& record : *records) {
            filelist::FileListEntry entry;
            entry.folder = probe.entry.folder;
            entry.archive = info.fileName();
            entry.setName(record.name);
            entry.size = record.fileSize;
            entry.time = record.time;
            entry.solid = record.solid;
            entries.push_back(std::move(entry));
        }
        return entries;
    }
    return {};
}

namespace {

// The position a plug-in gives the member named `name`: GetFileInfo(W) first (its answer is
// checked), then a walk of the whole archive for an exact match.
std::optional<uint32_t> memberPosition(const ArchiveCalls& calls, const QString& archive,
                                       const QString& name) {
    const bool wideCalls = calls.allWide();
    std::vector<char> record(wideCalls ? sizeof(SpiFileInfoW) : sizeof(SpiFileInfo), 0);
    int result;
    {
        const std::lock_guard lock(pluginLock());
        if (wideCalls)
            result = calls.getFileInfoW(wide(archive).c_str(), 0, wide(name).c_str(), 0,
                                        reinterpret_cast<SpiFileInfoW*>(record.data()));
        else
            result = calls.getFileInfo(archive.toUtf8().constData(), 0, name.toUtf8().constData(),
                                       0, reinterpret_cast<SpiFileInfo*>(record.data()));
    }
    if (result == SPI_OK) {
        const ArchiveRecord found = readArchiveRecord(record.data(), wideCalls);
        if (found.name.compare(name, Qt::CaseInsensitive) == 0) return found.position;
    }
    const auto records = calls.records(archive, wideCalls);
    if (!records) return std::nullopt;
    for (const ArchiveRecord& candidate : *records)
        if (candidate.name == name) return candidate.position;
    return std::nullopt;
}

bool extractToMemory(const ArchiveCalls& calls, const QString& archive, uint32_t position,
                     QByteArray& data) {
    HandleOwner handle;
    int result;
    {
        const std::lock_guard lock(pluginLock());
        if (calls.getFileW)
            result = calls.getFileW(wide(archive).c_str(), position,
                                    reinterpret_cast<char16_t*>(&handle.handle), SPI_OUTPUT_MEMORY,
                                    nullptr, 0);
        else
            result = calls.getFile(archive.toUtf8().constData(), position,
                                   reinterpret_cast<char*>(&handle.handle), SPI_OUTPUT_MEMORY,
                                   nullptr, 0);
    }
    if (result != SPI_OK || !SpiMemoryValid(handle.handle)) return false;
    data = handle.bytes().toByteArray();
    return true;
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Solid archives are extracted whole, in the background, into the temporary folder; callers wait
// for the member they want. One extraction (a job) runs at a time; each job has its own stop and
// cancel requests, so cancelling one never touches the next. All state is guarded by `mutex_`;
// waiting callers sleep on `changed_`, which is signalled whenever a member is complete or a job
// ends.
class SolidExtraction {
public:
    static SolidExtraction& instance() {
        static SolidExtraction extraction;
        return extraction;
    }
    ~SolidExtraction() {
        abort();
        if (worker_.joinable()) worker_.join();
    }

    bool extract(const filelist::FileListEntry& entry, SpiExtractSolidArchive function,
                 QString& path) {
        path = memberPath(entry);
        if (path.isEmpty()) return false;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (QFileInfo::exists(path)) return true;
            if (!current_) {
                start(entry, function);
            } else if (current_->archivePath != entry.archivePath()) {
                // Another archive's extraction ends once its own wanted member is complete.
                current_->stopRequested = true;
                changed_.wait(lock);
                continue;
            }
            // The running job is for this archive: wait for the member or for the job's end.
            const std::shared_ptr<Job> job = current_;
            changed_.wait(lock, [&] { return job->finished || job->completed.contains(path); });
            return QFileInfo::exists(path);
        }
    }

    // Cancels the running job, if any, and waits until it has ended.
    void abort() {
        std::unique_lock lock(mutex_);
        const std::shared_ptr<Job> job = current_;
        if (!job) return;
        job->cancelled = true;
        changed_.wait(lock, [&] { return job->finished; });
    }

private:
    struct Job {
        QString archivePath;
        filelist::FileListEntry wanted;
        bool stopRequested = false;  // another archive is wanted: end after the wanted member
        bool cancelled = false;      // end at the next piece
        bool wantedDone = false;
        bool finished = false;
        QSet<QString> completed;  // temporary paths of the members written so far
    };

    // Starts a job for the entry's archive. Runs with the lock held and no job running.
    void start(const filelist::FileListEntry& entry, SpiExtractSolidArchive function) {
        if (worker_.joinable()) worker_.join();  // the last job has ended; its thread is leaving
        auto job = std::make_shared<Job>();
        job->archivePath = entry.archivePath();
        job->wanted = entry;
        current_ = job;
        worker_ = std::thread([this, function, job] {
            runningJob = job.get();
            function(wide(job->archivePath).c_str(), &SolidExtraction::callback);
            runningJob = nullptr;
            const std::lock_guard done(mutex_);
            job->finished = true;
            if (current_ == job) current_.reset();
            changed_.notify_all();
        });
    }

    static QString memberPath(const filelist::FileListEntry& entry) {
        const QString folder = DecodeSettings::process().temporaryFolder();
        if (folder.isEmpty()) return {};
        QDir().mkpath(folder);
        return thumbdb::temporaryMemberPath(folder, entry);
    }

    // Called by the plug-in, on the job's own thread, for every piece of every member, in order.
    static int callback(const void* data, uint32_t size, uint64_t offset, const SpiFileInfoW* info,
                        int* cancel) {
        SolidExtraction& self = instance();
        const std::lock_guard lock(self.mutex_);
        Job* job = runningJob;
        if (!cancel) return 0;
        if (!job || job->cancelled || (job->stopRequested && job->wantedDone) || !info) {
            *cancel = 1;
            return 0;
        }
        const ArchiveRecord record = readArchiveRecord(info, true);
        filelist::FileListEntry member;
        member.folder = job->wanted.folder;
        member.archive = job->wanted.archive;
        member.setName(record.name);
        member.size = record.fileSize;
        member.time = record.time;
        const QString path = memberPath(member);
        const QString partial = path + QStringLiteral(".tmp");
        QFile file(partial);
        const bool opened = file.open(offset == 0 ? (QIODevice::WriteOnly | QIODevice::Truncate)
                                                  : (QIODevice::WriteOnly | QIODevice::Append));
        if (!opened || (size > 0 && (!data || file.write(static_cast<const char*>(data), size) !=
                                                  qint64(size)))) {
            *cancel = 1;
            return 0;
        }
        file.close();
        if (offset + size >= record.fileSize) {
            QFile::remove(path);
            if (QFile::rename(partial, path))
                job->completed.insert(path);
            else
                QFile::remove(partial);
            if (member.sameEntry(job->wanted)) {
                job->wantedDone = true;
                if (job->stopRequested) *cancel = 1;
            }
            self.changed_.notify_all();
        }
        return 0;
    }

    // The job whose extraction runs on this thread (the callback's way back to its job).
    static inline thread_local Job* runningJob = nullptr;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<Job> current_;  // null while no extraction runs
    std::thread worker_;
};

bool extractWithPlugin(const DecoderRecord& plugin, const filelist::FileListEntry& entry,
                       QByteArray* data, const QString* path) {
    const platform::DynamicLibrary* library = LibraryCache::get(plugin.path);
    if (!library) return false;
    if (const auto solid = library->find<SpiExtractSolidArchive>("ExtractSolidArchive");
        solid && entry.solid) {
        QString file;
        if (!SolidExtraction::instance().extract(entry, solid, file)) return false;
        if (path) return file == *path || (QFile::remove(*path), QFile::copy(file, *path));
        QFile extracted(file);
        if (!extracted.open(QIODevice::ReadOnly)) return false;
        *data = extracted.readAll();
        return true;
    }
    const std::optional<ArchiveCalls> calls = ArchiveCalls::of(plugin);
    if (!calls) return false;
    const QString archive = entry.archivePath();
    const std::optional<uint32_t> position = memberPosition(*calls, archive, entry.name);
    if (!position) return false;
    if (data) return extractToMemory(*calls, archive, *position, *data);

    // To a file: the plug-in writes the member under its own name into the wanted folder, and it
    // is moved into place. A name with a folder part is not trusted; memory is used instead.
    const QFileInfo wanted(*path);
    const QString ownName = QFileInfo(entry.name).fileName();
    if (!ownName.isEmpty() && ownName != u"." && ownName != u"..") {
        const QString folder = wanted.absolutePath() + u'/';
        int result;
        {
            const std::lock_guard lock(pluginLock());
            if (calls->getFileW) {
                std::u16string destination = wide(folder);
                result = calls->getFileW(wide(archive).c_str(), *position, destination.data(), 0,
                                         nullptr, 0);
            } else {
                QByteArray destination = folder.toUtf8();
                result = calls->getFile(archive.toUtf8().constData(), *position, destination.data(),
                                        0, nullptr, 0);
            }
        }
        const QString written = folder + ownName;
        if (result == SPI_OK && QFileInfo::exists(written)) {
            if (written == wanted.absoluteFilePath()) return true;
            QFile::remove(*path);
            if (QFile::rename(written, *path)) return true;
        }
    }
    QByteArray bytes;
    return extractToMemory(*calls, archive, *position, bytes) && writeFile(*path, bytes);
}

bool extractWithPlugins(const filelist::FileListEntry& entry, QByteArray* data,
                        const QString* path) {
    for (const DecoderRecord* plugin : archivePluginsFor(entry.archive))
        if (extractWithPlugin(*plugin, entry, data, path)) return true;
    return false;
}

}  // namespace

bool ExtractMemberWithPlugins(const filelist::FileListEntry& entry, QByteArray& data) {
    return extractWithPlugins(entry, &data, nullptr);
}

bool ExtractMemberWithPluginsToFile(const filelist::FileListEntry& entry, const QString& path) {
    return extractWithPlugins(entry, nullptr, &path);
}

void AbortSolidExtraction() {
    SolidExtraction::instance().abort();
}

std::vector<ConfigurablePlugin> ConfigurablePlugins() {
    return configurable();
}

bool ConfigurePlugin(const ConfigurablePlugin& plugin, void* parentWidget) {
    const DecoderTables& tables = DecoderTables::process();
    const std::vector<DecoderRecord>& rows =
        plugin.table == 0 ? tables.imageDecoders : tables.archiveDecoders;
    if (plugin.index < 0 || size_t(plugin.index) >= rows.size()) return false;
    const platform::DynamicLibrary* library = LibraryCache::get(rows[size_t(plugin.index)].path);
    const auto dialog = library ? library->find<SpiConfigurationDlg>("ConfigurationDlg") : nullptr;
    return dialog && dialog(parentWidget, 1) == 0;
}

QString PluginReport() {
    const QString rule(66, u'-');
    QString report =
        QStringLiteral("Susie plug-in information\r\n") + rule + QStringLiteral("\r\n");
    const DecoderTables& tables = DecoderTables::process();
    std::vector<DecoderRecord> rows = tables.imageDecoders;
    rows.insert(rows.end(), tables.archiveDecoders.begin(), tables.archiveDecoders.end());
    for (const DecoderRecord& row : rows) {
        if (!row.isPlugin) continue;
        report += row.path + QStringLiteral("\r\n");
        report += u'\t' + platform::decodeLegacyText(row.apiVersion) + QStringLiteral("\r\n");
        report += u'\t' + platform::decodeLegacyText(row.description) + QStringLiteral("\r\n");
        const QByteArray fileTypes =
            row.fileTypesDeferred ? fileTypesOf(answersOf(row.path)) : row.fileTypes;
        report += u'\t' + platform::decodeLegacyText(fileTypes) + QStringLiteral("\r\n");
        report += u'\t';
        for (const QString& extension : row.extensions.items())
            report += QStringLiteral("*.") + extension + QStringLiteral("  ");
        report += QStringLiteral("\r\n") + rule + QStringLiteral("\r\n");
    }
    return report;
}

void InstallPluginHooks() {
    DecoderHooks& hooks = DecoderHooks::process();
    hooks.loadWithPlugin = LoadWithPlugin;
    hooks.extractWithPlugins = ExtractMemberWithPlugins;
    hooks.extractWithPluginsToFile = ExtractMemberWithPluginsToFile;
}

}  // namespace tesuvo::decode

/*
 * Loads, caches and saves the plug-in's settings. currentSettings takes a stamp of the ini file
 * and parses the text again only when that stamp differs from the one its cached values came from.
 * saveSettings merges the new values into the existing text, replaces the file by a rename, and
 * then refreshes the same cache. Both hold the cache's mutex from the first look at the file to
 * the last update, and callers receive a copy, so a later reload cannot change settings they are
 * working with.
 */
#include "Settings.h"

#include "IniText.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

extern "C" int IsVexlor(void);  // any export will do to find our own file

namespace vexlor {
namespace {

constexpr std::string_view kSection = "vexlor";

// What identifies one version of the file on disk; a change in any part means "read it again".
struct FileStamp {
    // A default stamp stands for a missing file. Two of them compare equal, so defaults taken
    // while no file exists are not rebuilt on each call.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return {true,
            info.st_dev,
            info.st_ino,
            info.st_size,
            static_cast<long long>(info.st_mtim.tv_sec),
            info.st_mtim.tv_nsec};
}

// At most kIniSizeLimit bytes of the file; empty when it cannot be read.
std::string readBounded(const std::string& path, bool* truncated = nullptr) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    // One byte more than the limit is requested, because that extra byte is what tells a longer
    // file from one of exactly kIniSizeLimit bytes.
    text.resize(kIniSizeLimit + 1);
    size_t used = 0;
    while (used < text.size()) {
        const ssize_t got = ::read(fd, text.data() + used, text.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        used += static_cast<size_t>(got);
    }
    ::close(fd);
    if (truncated) *truncated = used > kIniSizeLimit;
    text.resize(std::min(used, kIniSizeLimit));
    return text;
}

bool writeWhole(const std::string& path, const std::string& text) {
    // Written beside the target and renamed over it, so a reader never sees half a file.
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<size_t>(put);
    }
    // The data must reach the disk before the rename, or a power loss could leave the final name
    // on an incomplete file.
    const bool complete = done == text.size() && ::fsync(fd) == 0;
    // close comes first in the condition so that it runs whatever happened before, and its result
    // counts because some file systems report a failed write only there.
    if (::close(fd) != 0 || !complete || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

struct Cache {
    std::mutex mutex;
    bool loaded = false;
    FileStamp stamp;
    Settings settings = Settings::defaults();
};

// Built on the first call, which C++ makes thread-safe, so the defaults do not depend on the order
// in which static objects of different files are constructed.
Cache& cache() {
    static Cache instance;
    return instance;
}

}  // namespace

Settings Settings::defaults() {
    Settings settings;
    for (size_t i = 0; i < kFormatCount; ++i) settings.enabled[i] = formats()[i].enabledByDefault;
    return settings;
}

Settings settingsFromIni(std::string_view iniText) {
    Settings settings = Settings::defaults();
    const auto values = readIniSection(iniText, kSection);
    const auto number = [&](std::string_view key) -> std::optional<int> {
        const auto found = values.find(std::string(key));
        if (found == values.end()) return std::nullopt;
        return parseIniInteger(found->second);
    };
    // For example, -5 gives 1, 0 stays 0, 300 stays 300 and 2400 gives 1600.
    if (auto dpi = number("dpi")) settings.dpi = *dpi < 0 ? 1 : std::min(*dpi, kMaxDpi);
    for (size_t i = 0; i < kFormatCount; ++i)
        if (auto flag = number(formats()[i].key)) settings.enabled[i] = *flag != 0;
    return settings;
}

std::string settingsToIni(std::string_view existingText, const Settings& settings) {
    std::vector<std::pair<std::string, std::string>> values;
    values.emplace_back("dpi", std::to_string(settings.dpi));
    for (size_t i = 0; i < kFormatCount; ++i)
        values.emplace_back(std::string(formats()[i].key), settings.enabled[i] ? "1" : "0");
    return writeIniSection(existingText, kSection, values);
}

const std::string& settingsFilePath() {
    static const std::string path = [] {
        std::string library;
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(&IsVexlor), &info) && info.dli_fname) {
            // Resolved once, so that a host changing its working folder later does not move us.
            char resolved[PATH_MAX];
            library = ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
        }
        // The slash is kept: "/opt/spi/a.so" gives "/opt/spi/vexlor.ini". Without a slash, or when
        // the library was not found, the result is a bare "vexlor.ini", relative to the working
        // folder.
        const size_t slash = library.rfind('/');
        return (slash == std::string::npos ? std::string() : library.substr(0, slash + 1)) +
               "vexlor.ini";
    }();
    return path;
}

Settings currentSettings() {
    Cache& state = cache();
    const std::lock_guard lock(state.mutex);
    // The stamp is taken before the file is read. If the file changes in between, the stored stamp
    // is the older one and the next call reads again; the other order could keep stale values.
    const FileStamp now = stampOf(settingsFilePath());
    if (!state.loaded || !(now == state.stamp)) {
        state.settings =
            now.exists ? settingsFromIni(readBounded(settingsFilePath())) : Settings::defaults();
        state.stamp = now;
        state.loaded = true;
    }
    return state.settings;
}

bool saveSettings(const Settings& settings) {
    Cache& state = cache();
    const std::lock_guard lock(state.mutex);
    const std::string& path = settingsFilePath();
    bool truncated = false;
    const std::string existing = readBounded(path, &truncated);
    // Rewriting a file we only read part of would lose the rest of it.
    if (truncated) return false;
    if (!writeWhole(path, settingsToIni(existing, settings))) return false;
    state.settings = settings;
    // The rename gave the path a new inode, so the stamp is taken afresh; otherwise the next
    // currentSettings would parse the file just written.
    state.stamp = stampOf(path);
    state.loaded = true;
    return true;
}

}  // namespace vexlor

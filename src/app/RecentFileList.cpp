/*
 * Keeps the recent paths in memory, newest first, and copies them from and to numbered keys of the
 * settings store.
 */
#include "app/RecentFileList.h"

namespace tesuvo::app {

namespace {

const QString kSection = QStringLiteral("Recent File List");

QString keyFor(int index) {
    return QStringLiteral("File%1").arg(index + 1);
}

}  // namespace

void RecentFileList::load(const platform::SettingsStore& store) {
    paths_.clear();
    // Empty keys are skipped, so gaps close: with only File1 and File3 set, the next save() writes
    // File1 and File2 and clears File3.
    for (int i = 0; i < kSize; ++i) {
        const QString path = store.readString(kSection, keyFor(i), QString());
        if (!path.isEmpty()) paths_.append(path);
    }
}

void RecentFileList::save(platform::SettingsStore& store) const {
    const platform::IniFile::BatchWrite batch(store.file());
    for (int i = 0; i < kSize; ++i) {
        // Keys past the end of the list are cleared only where they hold something.
        if (i < paths_.size())
            store.writeString(kSection, keyFor(i), paths_[i]);
        else if (!store.readString(kSection, keyFor(i), QString()).isEmpty())
            store.writeString(kSection, keyFor(i), QString());
    }
}

void RecentFileList::add(const QString& path) {
    if (path.isEmpty()) return;
    // Removing first moves a known path to the front instead of listing it twice: a, b, c plus c
    // gives c, a, b.
    paths_.removeAll(path);
    paths_.prepend(path);
    while (paths_.size() > kSize) paths_.removeLast();
}

}  // namespace tesuvo::app

#pragma once

#include "platform/SettingsStore.h"

#include <QStringList>

namespace tesuvo::app {

// The most-recently-used list of opened paths: section "Recent File List", keys "File1" to
// "File10", newest first.
class RecentFileList {
public:
    static constexpr int kSize = 10;

    void load(const platform::SettingsStore& store);
    void save(platform::SettingsStore& store) const;
    void add(const QString& path);
    const QStringList& paths() const { return paths_; }

private:
    QStringList paths_;
};

}  // namespace tesuvo::app

#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>

namespace tesuvo::decode {

// What Ghostscript answered about documents, kept so that a thread that must not wait for it
// (the GUI thread) finds the answer ready: page counts, and pages rendered for the view (BMP
// bytes, or none when the page did not render). A document is known by its path, size and
// modification time, so a file changed on disk is asked again; a page also by the resolution it
// was rendered at. Pages are kept up to a byte limit, the least recently used leaving first.
//
// Threads: any; one mutex guards everything.
class DocumentCache {
public:
    static DocumentCache& process();

    struct Count {
        int pages = 0;
        QString problem;  // why nothing can be shown, when pages is 0
    };
    std::optional<Count> count(const QString& path) const;
    void storeCount(const QString& path, const Count& count);

    // A rendered page: its bitmap, or an empty array when Ghostscript could not render it;
    // nothing when it was not asked.
    std::optional<QByteArray> page(const QString& path, int number, int dpi) const;
    void storePage(const QString& path, int number, int dpi, const QByteArray& bitmap);

    void setByteLimit(int64_t bytes);
    void clear();

private:
    struct Item {
        QString key;
        QByteArray bitmap;
    };
    // The document's identity and the page; empty when the file cannot be read.
    static QString pageKey(const QString& path, int number, int dpi);
    static QString documentKey(const QString& path);
    void trimLocked();

    mutable std::mutex lock_;
    mutable std::list<Item> pages_;  // most recently used first
    std::list<std::pair<QString, Count>> counts_;
    int64_t bytes_ = 0;
    int64_t byteLimit_ = int64_t(64) << 20;
};

}  // namespace tesuvo::decode

#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <optional>

namespace tesuvo::platform {

// An initialisation file with the classic private-profile rules:
//  - "[Section]" headers followed by "Key=Value" lines;
//  - section and key names compared without regard to ASCII case;
//  - every line the reader does not understand (comments, blank lines, junk) kept in place;
//  - the file created at the first write, never by a read;
//  - numbers read as the prefix an unsigned 32-bit reader accepts (0 when none) and used as signed;
//  - strings read with a 4096-character buffer, so at most 4095 characters come back.
//
// The parsed file is cached and parsed again when its size or modification time changes, so
// another process writing the same file (a second instance) is seen. Writes go to disk at once
// through an atomic replace. Every member is safe to call from any thread.
class IniFile {
public:
    static constexpr int kStringBufferChars = 4096;
    // A file larger than this is read only up to here and never rewritten, so that a stray huge
    // or binary file costs bounded memory and is not truncated by a write.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

    explicit IniFile(QString path);

    const QString& path() const { return path_; }

    std::optional<QString> value(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& fallback) const;
    int readNumber(const QString& section, const QString& key, int fallback) const;

    // Returns false when the file could not be written; callers of the settings store ignore it.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeNumber(const QString& section, const QString& key, int value);

    // Collects the writes made while it lives and saves them in one replace of the file.
    class BatchWrite {
    public:
        explicit BatchWrite(IniFile& file) : file_(file) { file_.beginBatch(); }
        ~BatchWrite() { file_.endBatch(); }
        BatchWrite(const BatchWrite&) = delete;
        BatchWrite& operator=(const BatchWrite&) = delete;

    private:
        IniFile& file_;
    };

    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // The unsigned 32-bit prefix rule on its own: optional blanks, an optional sign, then decimal
    // digits or "0x" and hexadecimal digits; the value wraps modulo 2^32. No digits give nullopt.
    static std::optional<int> parseNumberPrefix(const QString& text);

private:
    struct Line {
        enum class Kind { Other, Section, Entry } kind = Kind::Other;
        QByteArray raw;  // the bytes of the line, written back unchanged unless the line is edited
        QString text;    // the line decoded
        QString name;    // section or key name, trimmed
        QString value;   // entry value, trimmed
    };

    void beginBatch();
    void endBatch();
    void refreshLocked() const;
    int findSectionLocked(const QString& section) const;
    int findEntryLocked(int sectionLine, const QString& key) const;
    bool saveLocked() const;

    QString path_;
    mutable std::mutex mutex_;
    mutable QList<Line> lines_;
    mutable bool loaded_ = false;
    mutable bool truncated_ = false;
    mutable bool crlf_ = false;
    int batchDepth_ = 0;
    bool unsaved_ = false;  // edits of a batch not yet on disk  // the file ends its lines with CR
                            // LF; edits keep that
    mutable qint64 loadedSize_ = -1;
    mutable QDateTime loadedTime_;
};

}  // namespace tesuvo::platform

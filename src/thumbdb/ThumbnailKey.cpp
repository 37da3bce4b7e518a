/*
 * Feeds an entry's fields to one running MD5 in a fixed order and gives the digest as hex. The
 * temporary path reuses that key as its file name, so changing the hashed bytes loses the stored
 * records and renames the temporary copies.
 */
#include "thumbdb/ThumbnailKey.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace tesuvo::thumbdb {

namespace {

void addUtf16(QCryptographicHash& hash, const QString& text) {
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    // Low byte first on every machine, so the key does not depend on the processor's byte order.
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), bytes.data() + 2 * i);
    hash.addData(bytes);
}

}  // namespace

QString thumbnailKey(const filelist::FileListEntry& entry) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (entry.isFolder()) {
        addUtf16(hash, entry.folder);
        addUtf16(hash, entry.name);
    } else {
        addUtf16(hash, entry.name);
        hash.addData(QByteArray::number(static_cast<qlonglong>(entry.size)));
    }
    hash.addData(QByteArray::number(static_cast<qlonglong>(entry.time)));
    return QString::fromLatin1(hash.result().toHex());
}

QString temporaryMemberPath(const QString& temporaryFolder, const filelist::FileListEntry& entry) {
    QString path = temporaryFolder;
    if (!path.isEmpty() && !path.endsWith(u'/')) path += u'/';
    path += thumbnailKey(entry);
    // The extension comes from the member's name too: keep only characters that are harmless in
    // a file name.
    QString ext;
    for (QChar c : entry.ext)
        if (c != u'/' && c != u'\\' && c.unicode() >= 32) ext += c;
    // An empty extension still leaves the dot at the end.
    return path + u'.' + ext;
}

}  // namespace tesuvo::thumbdb

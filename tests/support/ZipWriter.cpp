/*
 * Writes the members one after another into a new ZIP, deflated, and returns true only if all
 * steps succeeded. The first failure skips the remaining writes, but the archive is still closed.
 */
#include "ZipWriter.h"

#include <QFile>

#include <minizip/zip.h>

bool writeZip(const QString& path, const std::vector<ZipMemberSpec>& members) {
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const ZipMemberSpec& member : members) {
        zip_fileinfo info{};
        const QDate date = member.time.date();
        const QTime clock = member.time.time();
        info.tmz_date.tm_year = static_cast<uInt>(date.year());
        // minizip counts months from 0, so May is stored as 4.
        info.tmz_date.tm_mon = static_cast<uInt>(date.month() - 1);
        info.tmz_date.tm_mday = static_cast<uInt>(date.day());
        info.tmz_date.tm_hour = static_cast<uInt>(clock.hour());
        info.tmz_date.tm_min = static_cast<uInt>(clock.minute());
        info.tmz_date.tm_sec = static_cast<uInt>(clock.second());
        // Bit 11 of the ZIP flags declares the name to be UTF-8; the name's bytes are the same
        // either way.
        const uLong flags = member.utf8Flag ? (1u << 11) : 0;
        ok = ok && zipOpenNewFileInZip4_64(zip, member.rawName.constData(), &info, nullptr, 0,
                                           nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION,
                                           0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                           nullptr, 0, 0, flags, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, member.data.constData(),
                                       static_cast<unsigned>(member.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first so that it runs, and releases the handle, even when ok is already
    // false.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

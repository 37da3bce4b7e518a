#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// Writes small ZIP files for tests with minizip, names stored as given bytes.
struct ZipMemberSpec {
    QByteArray rawName;
    QByteArray data;
    bool utf8Flag = false;
    QDateTime time = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10));  // local time, even seconds
};

bool writeZip(const QString& path, const std::vector<ZipMemberSpec>& members);

#pragma once

// A file's bytes as tests write and read them back: a missing or unreadable
// file reads as no bytes.

#include "tests/support/tablewaits.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

inline QByteArray fileBytes(const QString &path) {
    // What a table window saves is read once it no longer says it saves.
    untilTablesSaved();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes over the file; false when it cannot be written.
inline bool writeFileBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace testsupport

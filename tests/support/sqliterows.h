#pragma once

// The rows of a query read straight from a SQLite file, past the program's
// own connections, each value turned into text by the caller's reading of a
// column.
#include "tests/support/tablewaits.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <optional>

#include <gtest/gtest.h>

namespace testsupport {

// Nothing when the file cannot be opened; a statement the file refuses is
// a failure of the test and gives no rows. Opened to write, as the next
// program to use the file does, a journal that a failed or killed writer
// left behind is rolled back before anything is read.
template <typename ValueOf>
std::optional<QList<QStringList>> sqliteQuery(const QString &file, const QString &sql,
                                              ValueOf valueOf, int flags = SQLITE_OPEN_READONLY) {
    // What a table window saves is read once it no longer says it saves.
    untilTablesSaved();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    QList<QStringList> rows;
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                row << valueOf(s, c);
            rows << row;
        }
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

// A value as sqlite3 gives it as text, NULL as empty.
inline QString sqliteText(sqlite3_stmt *s, int c) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
    return text ? QString::fromUtf8(text) : QString();
}

// Every row of a query, as the next program to open the file to write
// finds it; a file that cannot be opened gives one row that says so.
inline QList<QStringList> sqliteDump(const QString &file, const QString &sql) {
    return sqliteQuery(file, sql, sqliteText, SQLITE_OPEN_READWRITE)
        .value_or(QList<QStringList>{{QStringLiteral("<unreadable>")}});
}

// What the engine's check of the whole file says ("ok" for a whole file).
inline QString sqliteIntegrity(const QString &file) {
    const QList<QStringList> rows = sqliteDump(file, QStringLiteral("PRAGMA integrity_check"));
    return rows.isEmpty() ? QStringLiteral("<nothing>") : rows.front().join(u' ');
}

} // namespace testsupport

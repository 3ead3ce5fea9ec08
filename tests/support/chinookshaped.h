#pragma once

// A small music-store database made by the test, with the shapes of columns
// that copies get wrong: prices as NUMERIC(10,2), ratios as REAL with all
// their digits, dates and times stored as text, bytes, NULLs, texts beyond
// ASCII, whole numbers at the limits of 64 bits and a table keyed by two
// columns; a few hundred rows. Also a dump
// of a SQLite table that keeps every value exactly (sqlite3's own text of a
// REAL has 15 digits only).
#include "tests/support/sqliterows.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <charconv>

namespace testsupport {

// The tables of the store, each with its key columns first.
inline QStringList chinookShapedTables() {
    return {QStringLiteral("Artist"), QStringLiteral("Album"), QStringLiteral("Track"),
            QStringLiteral("Invoice"), QStringLiteral("PlaylistTrack")};
}

inline QStringList chinookShapedStatements() {
    const QString count = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    return {
        QStringLiteral("CREATE TABLE Artist (ArtistId INTEGER PRIMARY KEY, Name NVARCHAR(120))"),
        count.arg(40) + QStringLiteral("INSERT INTO Artist SELECT i, CASE i % 4 WHEN 0 THEN "
                                       "'Motörhead ' || i WHEN 1 THEN '周杰倫 ' || i WHEN 2 THEN "
                                       "NULL ELSE 'The  Band''s " /* two blanks */
                                       "' || i END FROM n"),
        QStringLiteral("CREATE TABLE Album (AlbumId INTEGER PRIMARY KEY, Title NVARCHAR(160) NOT "
                       "NULL, ArtistId INTEGER NOT NULL)"),
        count.arg(80) + QStringLiteral("INSERT INTO Album SELECT i, 'Album ' || i || CASE WHEN i "
                                       "% 9 = 0 THEN ' – Déjà vu' ELSE '' END, 1 + i % 40 FROM n"),
        QStringLiteral("CREATE TABLE Track (TrackId INTEGER PRIMARY KEY, Name NVARCHAR(200) NOT "
                       "NULL, AlbumId INTEGER, Composer NVARCHAR(220), Milliseconds INTEGER NOT "
                       "NULL, Ratio REAL, Cover BLOB, UnitPrice NUMERIC(10,2) NOT NULL)"),
        count.arg(300) +
            QStringLiteral(
                "INSERT INTO Track SELECT i, 'Track ' || i, CASE WHEN i % 13 = 0 THEN NULL ELSE 1 "
                "+ i % 80 END, CASE WHEN i % 3 = 0 THEN NULL ELSE 'Composer ' || (i % 17) END, "
                "CASE i WHEN 150 THEN 9007199254740993 WHEN 151 THEN -9223372036854775808 WHEN 152 "
                "THEN 9223372036854775807 ELSE 180000 + i * 7919 END, CASE WHEN i % 11 = 0 THEN "
                "NULL ELSE i / 7.0 + 0.1 END, "
                "CASE WHEN i % 5 = 0 THEN NULL WHEN i % 5 = 1 THEN x'' ELSE randomblob(1 + i % "
                "9) END, CASE WHEN i % 2 = 0 THEN 0.99 ELSE 1.99 + (i % 7) END FROM n"),
        QStringLiteral("CREATE TABLE Invoice (InvoiceId INTEGER PRIMARY KEY, CustomerId INTEGER "
                       "NOT NULL, InvoiceDate DATETIME NOT NULL, BillingCity NVARCHAR(40), Total "
                       "NUMERIC(10,2) NOT NULL)"),
        count.arg(200) + QStringLiteral("INSERT INTO Invoice SELECT i, 1 + i % 59, "
                                        "strftime('%Y-%m-%d %H:%M:%S', '2021-01-01', '+' || (i * "
                                        "37) || ' hours'), CASE i % 3 WHEN 0 THEN 'São Paulo' "
                                        "WHEN 1 THEN NULL ELSE 'Montréal' END, round(i * 0.37 + "
                                        "0.99, 2) FROM n"),
        QStringLiteral("CREATE TABLE PlaylistTrack (PlaylistId INTEGER NOT NULL, TrackId INTEGER "
                       "NOT NULL, CONSTRAINT PK_PlaylistTrack PRIMARY KEY (PlaylistId, TrackId))"),
        count.arg(300) + QStringLiteral("INSERT INTO PlaylistTrack SELECT 1 + i % 6, i FROM n"),
    };
}

// Every value of a query as a text that tells it apart from any other: NULL,
// a number with the shortest digits that read back as it, a text, or bytes
// in hex.
inline QString exactSqliteValue(sqlite3_stmt *s, int c) {
    switch (sqlite3_column_type(s, c)) {
    case SQLITE_NULL:
        return QStringLiteral("NULL");
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(s, c));
    case SQLITE_FLOAT: {
        char buffer[64];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_column_double(s, c));
        return QString::fromLatin1(buffer, r.ptr - buffer);
    }
    case SQLITE_BLOB:
        return QStringLiteral("0x") +
               QString::fromLatin1(QByteArray(static_cast<const char *>(sqlite3_column_blob(s, c)),
                                              sqlite3_column_bytes(s, c))
                                       .toHex()
                                       .toUpper());
    default:
        return QLatin1Char('\'') +
               QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c))) +
               QLatin1Char('\'');
    }
}

inline QList<QStringList> exactSqliteRows(const QString &file, const QString &sql) {
    return sqliteQuery(file, sql, exactSqliteValue).value_or(QList<QStringList>());
}

} // namespace testsupport

#pragma once

// Test databases made with the engine directly, so that what the data layer
// reads and writes can be checked beside it.
#include "platform/ado/connection.h"
#include "platform/vb/err.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <functional>
#include <stdexcept>

namespace adotest {

inline void exec(const QString &path, const QString &sql) {
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    char *message = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    const QString text = message ? QString::fromUtf8(message) : QString();
    sqlite3_free(message);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(text.toStdString());
}

// The first column of the first row of a query, as text ("" when none).
inline QString scalar(const QString &path, const QString &sql) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr);
    QString result;
    if (s && sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
        result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return result;
}

inline QByteArray fileHash(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

inline QString connectionString(const QString &path) {
    return QStringLiteral("Provider=SQLite;Data Source=%1").arg(path);
}

inline ado::ConnectionPtr open(const QString &path, const QString &extra = {}) {
    auto c = std::make_shared<ado::Connection>();
    c->Open(connectionString(path) + extra);
    return c;
}

// A small database of people and orders with a composite key, a foreign
// key, indexes and a view.
inline const char *shopSchema() {
    return R"(
CREATE TABLE people (
  id INTEGER PRIMARY KEY,
  name VARCHAR(40) NOT NULL,
  city TEXT,
  born DATE,
  balance MONEY DEFAULT 0,
  active BOOLEAN DEFAULT 1
);
CREATE UNIQUE INDEX people_name ON people(name);
CREATE INDEX people_city_born ON people(city, born DESC);
CREATE TABLE orders (
  person_id INTEGER NOT NULL REFERENCES people(id) ON DELETE CASCADE,
  line INTEGER NOT NULL,
  amount NUMERIC(10,2),
  note BLOB,
  PRIMARY KEY (person_id, line)
);
CREATE TABLE notes (body TEXT);
CREATE VIEW rich AS SELECT id, name FROM people WHERE balance > 100;
INSERT INTO people VALUES (1, 'Ann', 'Oslo', '1980-05-01', 150, 1);
INSERT INTO people VALUES (2, 'Bob', 'Rome', '1975-12-24', 20, 0);
INSERT INTO people VALUES (3, 'Cid', 'Oslo', NULL, 300, 1);
INSERT INTO people VALUES (4, 'Dee', NULL, '1990-01-31', 0, 1);
INSERT INTO people VALUES (5, 'Eve', 'Lima', '2001-07-04', 55.5, 0);
INSERT INTO orders VALUES (1, 1, 10.5, NULL), (1, 2, 20, NULL), (3, 1, 99.99, x'0102');
INSERT INTO notes VALUES ('first'), ('second');
)";
}

// A folder with a fresh shop database in it.
struct ShopDb {
    QTemporaryDir dir;
    QString path;
    ShopDb() {
        path = dir.filePath(QStringLiteral("shop.db"));
        exec(path, QString::fromLatin1(shopSchema()));
    }
};

} // namespace adotest

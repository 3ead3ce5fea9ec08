/*
 * Reads the rows of one SQLite query and, where they can be traced to a single table by a key,
 * writes changes back through that key. create looks for the key and prepares, where it can, a
 * statement that gives keys alone; nextKeys then fetches keys in batches and readRow reads a row
 * by its key. A positional rowset uses the row's place as its key, and readPlaces runs the query
 * again to reach it. Statements belong to one handle, so the methods first check the database's
 * generation and drop them when the file was opened again.
 */
#include "platform/ado/sqliterowset.h"

#include "platform/ado/error.h"
#include "platform/ado/sqlitesession.h"
#include "platform/ado/sqlitetypes.h"

#include <QRegularExpression>

namespace ado::sqlite {

namespace {

constexpr auto RowidAlias = "__rowid__";

// The most keys a first window of a sorted query is asked for apart: the
// engine keeps that many rows while it reads the table.
constexpr std::size_t MaxFirstWindow = 1024;
// Steps of the engine's virtual machine between two looks whether a long
// first step of the keys should give way: often enough that a waiting
// caller is let in at once, seldom enough that asking costs nothing.
constexpr int GiveWaySteps = 1000;

// SQLite gives null for the table, origin or declared type of an expression; callers test for the
// empty string made of it here.
QString utf8(const char *text) {
    return text ? QString::fromUtf8(text) : QString();
}

// A plain SELECT whose rows stand for single rows of its table, so that the
// row id can be asked for beside its columns.
bool rowidCanBeAdded(const QString &text) {
    static const QRegularExpression start(QStringLiteral("^\\s*SELECT\\s+(?!DISTINCT\\b|ALL\\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // These words are sought anywhere in the text, also in strings, comments and subqueries. A
    // chance match costs only speed or the added row id: the caller then does without.
    static const QRegularExpression grouping(
        QStringLiteral("\\b(GROUP\\s+BY|UNION|INTERSECT|EXCEPT|HAVING|OVER)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return start.match(text).hasMatch() && !grouping.match(text).hasMatch();
}

// What the outermost level of a SELECT holds, skipping strings, quoted
// names, comments and parenthesised parts.
struct OuterClauses {
    bool orderBy = false;
    bool limit = false;
};

// Goes through the text once, counting parentheses; words count at depth 0 only. In SELECT a FROM
// (SELECT a FROM t ORDER BY a LIMIT 5) neither flag is set, while an ORDER BY after the closing
// parenthesis sets orderBy.
OuterClauses outerClauses(const QString &text) {
    OuterClauses found;
    int depth = 0;
    QString previousWord;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
            c == QLatin1Char('[')) {
            // A doubled quote needs no case of its own: in 'it''s' the string ends at the second
            // quote and the third opens a new one at once. A quote that is never closed ends the
            // scan.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            i = text.indexOf(close, i + 1);
            if (i < 0)
                break;
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && text.mid(i, 2) == QLatin1String("--")) {
            i = text.indexOf(QLatin1Char('\n'), i);
            if (i < 0)
                break;
            continue;
        }
        if (c == QLatin1Char('/') && text.mid(i, 2) == QLatin1String("/*")) {
            i = text.indexOf(QLatin1String("*/"), i + 2);
            if (i < 0)
                break;
            i += 2;
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            // The word is taken whole, so that a name such as limit_date is not mistaken for
            // LIMIT.
            qsizetype end = i;
            while (end < n &&
                   (text.at(end).isLetterOrNumber() || text.at(end) == QLatin1Char('_') ||
                    text.at(end) == QLatin1Char('$')))
                ++end;
            const QString word = text.mid(i, end - i).toUpper();
            if (depth == 0) {
                if (word == QLatin1String("BY") && previousWord == QLatin1String("ORDER"))
                    found.orderBy = true;
                if (word == QLatin1String("LIMIT"))
                    found.limit = true;
            }
            // Kept across blanks and comments, so ORDER and BY are still recognised as a pair when
            // they stand on separate lines.
            previousWord = word;
            i = end;
            continue;
        }
        ++i;
    }
    return found;
}

} // namespace

// Does nothing while the generation is unchanged. Otherwise it lets go of the statements of the
// old handle, which can go only once they are finalized. Those for reading and writing by key are
// prepared again at their next use; m_main and m_keys are not, so the rowset counts as done.
void SqliteRowset::followReopenedFile() {
    if (m_generation == m_database->generation)
        return;
    m_generation = m_database->generation;
    m_read = Statement();
    m_readWindow = Statement();
    m_readRange = Statement();
    m_delete = Statement();
    m_changes.clear();
    // Read before m_done is set: rows were still to come when the file changed under them.
    m_readingCut = !m_done;
    m_done = true;
    m_main = Statement();
    m_keys = Statement();
    m_atPlace = Statement();
    // A newly prepared statement stands before its first row, and the rows kept behind came from
    // the file as it was before.
    m_at = 0;
    m_behind.clear();
    m_behindBytes = 0;
}

// For the methods that step through the query: a reading cut off in the middle cannot go on at the
// same row on another handle, so it raises. Methods that work by key need only followReopenedFile.
void SqliteRowset::followReopenedFileReading() {
    followReopenedFile();
    if (m_readingCut)
        raiseProviderError(hr::E_FAIL,
                           QStringLiteral("The database file was opened again while these rows "
                                          "were being read: refresh to read the rows of the file "
                                          "now."),
                           QStringLiteral("SQLite"), SQLITE_ABORT, QStringLiteral("HY000"));
}

// Also called for its check alone, by methods that already hold a statement: it raises when the
// connection has been closed.
sqlite3 *SqliteRowset::db() const {
    if (!m_database->open())
        raiseProviderError(adErrInvalidConnection, adoErrorText(adErrInvalidConnection));
    return m_database->db;
}

void SqliteRowset::fail(int rc) const {
    SqliteSession::fail(m_database->db, rc);
}

// Raises when the text does not compile, unlike prepareKeys, which returns null. The length is
// passed in bytes, two for each UTF-16 unit: 30 characters are 60.
Statement SqliteRowset::prepare(const QString &sql) const {
    sqlite3_stmt *s = nullptr;
    const int rc = sqlite3_prepare16_v3(db(), sql.utf16(), int(sql.size() * 2),
                                        SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    return Statement(s);
}

// Combines what the statement m_main tells of its columns with the definitions of their tables. A
// column counts as nullable until its table shows otherwise.
void SqliteRowset::describeColumns(const SqliteSession &session) {
    sqlite3_stmt *s = m_main.get();
    const int count = sqlite3_column_count(s);
    m_columns.clear();
    // Holds one answer per table, an empty one too, so that tableInfo is not asked again for each
    // column.
    QHash<QString, std::optional<TableInfo>> tables;
    for (int i = m_offset; i < count; ++i) {
        ColumnInfo c;
        c.name = utf8(sqlite3_column_name(s, i));
        applyDeclaredType(c, utf8(sqlite3_column_decltype(s, i)));
        c.attributes |= adFldIsNullable | adFldMayBeNull;
        c.baseTable = utf8(sqlite3_column_table_name(s, i));
        c.baseColumn = utf8(sqlite3_column_origin_name(s, i));
        if (!c.baseTable.isEmpty()) {
            if (!tables.contains(c.baseTable))
                tables.insert(c.baseTable, session.tableInfo(c.baseTable));
            const auto &info = tables[c.baseTable];
            // Stays -1 when the table is unknown or does not list the column; the column then
            // keeps its nullable default and is no key.
            const int at = info ? info->columnIndex(c.baseColumn) : -1;
            if (at >= 0) {
                const TableInfo::Column &col = info->columns[std::size_t(at)];
                // A column that stands for the row id never holds NULL, even if it was not
                // declared NOT NULL. As at is 0 or more here, a negative rowidAlias matches
                // nothing.
                if (col.notNull || at == info->rowidAlias)
                    c.attributes &= ~(adFldIsNullable | adFldMayBeNull);
                c.keyColumn = col.primaryKeyIndex > 0;
                if (c.keyColumn)
                    c.attributes |= adFldKeyColumn;
                if (at == info->rowidAlias) {
                    c.autoIncrement = true;
                    c.attributes |= adFldRowID;
                }
            }
        }
        m_columns.push_back(c);
    }
}

// Takes over the statement and describes its columns, but looks for no key, unlike create.
RowsetPtr SqliteRowset::createUnkeyed(const SqliteSession &session, DatabasePtr database,
                                      Statement statement) {
    std::shared_ptr<SqliteRowset> r(new SqliteRowset(std::move(database)));
    r->m_main = std::move(statement);
    r->describeColumns(session);
    return r;
}

// Compiles the query twice: m_main runs through it once to count places, while m_atPlace moves on
// its own to the rows a window asks for. Using one statement for both would lose the place reached
// in the count. Returns null when the query cannot be prepared.
RowsetPtr SqliteRowset::createPositional(const SqliteSession &session, DatabasePtr database,
                                         const QString &text,
                                         const std::vector<vb::Variant> &parameters) {
    std::shared_ptr<SqliteRowset> r(new SqliteRowset(std::move(database)));
    r->m_main = r->prepareKeys(text, parameters);
    r->m_atPlace = r->prepareKeys(text, parameters);
    if (!r->m_main || !r->m_atPlace)
        return nullptr;
    r->describeColumns(session);
    // Text and parameters are kept so that goToPlace can prepare m_atPlace again after the file
    // was reopened.
    r->m_keysParameters = parameters;
    r->m_positional = true;
    r->m_keyKind = KeyKind::Integer;
    // Kept apart from the sorted query's first window, which it is not.
    r->m_positionText = text;
    return r;
}

// Moves m_atPlace to the row at a place counted from 1 and leaves it there for rowAtPlace to read.
// A statement only steps forward: standing at 30, place 40 takes ten steps, while 20, or 30
// itself, starts again from the first row. Returns false when the query has fewer rows than that.
bool SqliteRowset::goToPlace(std::int64_t place, std::int64_t keepFrom) {
    if (!m_atPlace)
        m_atPlace = prepareKeys(m_positionText, m_keysParameters);
    if (!m_atPlace)
        return false;
    db();
    sqlite3_stmt *s = m_atPlace.get();
    if (place <= m_at) {
        sqlite3_reset(s);
        m_at = 0;
    }
    StepClock clock(*this);
    while (m_at < place) {
        const bool first = m_at == 0;
        const int rc = first ? firstStepAtPlace(s) : sqlite3_step(s);
        if (first)
            clock.firstStepEnded();
        else
            clock.stepped();
        if (rc == SQLITE_ROW) {
            ++m_at;
            // Rows passed just before the wanted place are kept, as scrolling back to them would
            // otherwise run the query from its start.
            if (m_at >= keepFrom && m_at < place) {
                std::size_t bytes = 0;
                Row row = rowAtPlace(&bytes);
                keepBehind(m_at, std::move(row), bytes);
            }
            continue;
        }
        // At the end or on an error the statement goes back to its start, and m_at with it; if the
        // two disagreed, later places would be counted wrongly.
        sqlite3_reset(s);
        m_at = 0;
        if (rc != SQLITE_DONE)
            fail(rc);
        return false;
    }
    return true;
}

int SqliteRowset::firstStepAtPlace(sqlite3_stmt *statement) {
    // The query runs again from its start: it takes the file's lock first,
    // and never waits there for another connection that holds it. On the
    // window's thread the window would stand still for the busy timeout, in
    // a read job its note as long; the same move reads the rows once the
    // file is free.
    sqlite3_busy_handler(db(), nullptr, nullptr);
    const int rc = sqlite3_step(statement);
    // Restored before the result is looked at, so that the raise below cannot leave the handle
    // without its timeout.
    m_database->setBusyTimeout(m_database->busyTimeout);
    // Only the low byte names the kind of error, as extended codes are on: SQLITE_BUSY_SNAPSHOT is
    // 517, and 517 & 0xFF is 5, SQLITE_BUSY.
    if ((rc & 0xFF) != SQLITE_BUSY)
        return rc;
    sqlite3_reset(statement);
    m_at = 0;
    raiseProviderError(hr::E_FAIL,
                       QStringLiteral("These records are read by running the query again, and "
                                      "another connection holds the database file locked now. "
                                      "Try again once it has let go of it."),
                       QStringLiteral("SQLite"), rc, QStringLiteral("HYT00"));
}

// Keeps the values of the first rows while they are being counted, so that readPlaces can show
// them without running the query a second time.
void SqliteRowset::keepEarly(sqlite3_stmt *statement, std::int64_t place) {
    // At most so many rows and bytes: what a window or two of the grid shows.
    constexpr std::int64_t EarlyRows = 256;
    constexpr std::size_t EarlyBytes = std::size_t(32) << 20;
    // The sum is tested before the row is added, so the last row kept may take it past the limit.
    // It never shrinks: once it is reached, no later row is kept.
    if (place > EarlyRows || m_earlyBytes >= EarlyBytes)
        return;
    Row row(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        row[i] = columnValue(statement, int(i), m_columns[i].type);
        // Asked after the value is read: asking converts a number to text.
        m_earlyBytes += std::size_t(sqlite3_column_bytes(statement, int(i))) * 2 + 16;
    }
    m_early.emplace(place, std::move(row));
}

// Reads the row m_atPlace stands on, so goToPlace must have returned true just before. The size is
// added to bytes, which the caller starts at 0: a text of 100 bytes counts as 100 * 2 + 16 = 216.
Row SqliteRowset::rowAtPlace(std::size_t *bytes) const {
    Row row(m_columns.size());
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        row[c] = columnValue(m_atPlace.get(), int(c), m_columns[c].type);
        if (bytes)
            *bytes += std::size_t(sqlite3_column_bytes(m_atPlace.get(), int(c))) * 2 + 16;
    }
    return row;
}

void SqliteRowset::keepBehind(std::int64_t place, Row row, std::size_t bytes) {
    // A few pages of the grid, and not much memory for long rows.
    constexpr std::size_t BehindRows = 512;
    constexpr std::size_t BehindBytes = std::size_t(32) << 20;
    // A place already held keeps its row and is not counted a second time in m_behindBytes.
    if (!m_behind.emplace(place, std::make_pair(std::move(row), bytes)).second)
        return;
    m_behindBytes += bytes;
    // Trimmed until both limits are met, but one row stays even when it alone is larger than the
    // byte limit.
    while (m_behind.size() > 1 && (m_behind.size() > BehindRows || m_behindBytes > BehindBytes)) {
        // The rows farthest back go first.
        m_behindBytes -= m_behind.begin()->second.second;
        m_behind.erase(m_behind.begin());
    }
}

// Fills rows and found in the order of keys, first from the rows kept early or behind and then
// from the query. A place the query no longer reaches leaves found false and its row empty.
void SqliteRowset::readPlaces(const std::vector<RowKey> &keys, std::vector<Row> &rows,
                              std::vector<bool> &found) {
    followReopenedFile();
    found.assign(keys.size(), false);
    rows.resize(keys.size());
    // In the query's order, so that one run reads the window.
    std::vector<std::pair<std::int64_t, std::size_t>> places;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (const auto early = m_early.find(keys[i].id); early != m_early.end()) {
            rows[i] = early->second;
            found[i] = true;
        } else if (const auto behind = m_behind.find(keys[i].id); behind != m_behind.end()) {
            rows[i] = behind->second.first;
            found[i] = true;
        } else {
            // The index goes along with the place, since sorting changes the order and the row
            // must land where its key stood.
            places.emplace_back(keys[i].id, i);
        }
    }
    std::sort(places.begin(), places.end());
    // The rows passed on the way to the farthest place are kept for a few
    // pages before it.
    const std::int64_t keepFrom = places.empty() ? 0 : places.back().first - 512;
    // If 1000 to 1030 are wanted, keepFrom is 1030 - 512 = 518. With the statement starting before
    // that, rows 518 to 999 are kept on the way and the wanted ones as they are read.
    for (const auto &[place, i] : places) {
        if (!goToPlace(place, keepFrom))
            continue;
        std::size_t bytes = 0;
        rows[i] = rowAtPlace(&bytes);
        found[i] = true;
        // The row is copied here, as rows[i] still has to go to the caller.
        keepBehind(place, rows[i], bytes);
    }
}

// Finds out how the rows can be told apart and chooses, in this order: a selected column that
// stands for the row id, a row id added to the query, the primary key when all its columns are
// selected. With none of these the rowset is returned all the same, to be read in order but not
// changed by key.
RowsetPtr SqliteRowset::create(const SqliteSession &session, DatabasePtr database,
                               Statement statement, const QString &text,
                               const std::vector<vb::Variant> &parameters, const QString &table) {
    std::shared_ptr<SqliteRowset> r(new SqliteRowset(std::move(database)));
    r->m_main = std::move(statement);
    r->describeColumns(session);
    QString mainText = text; // the statement m_main runs

    // One base table for every column, each a column of it?
    QString base;
    // An expression or a column of a second table rules out a key, since no single table row then
    // stands for the whole result row. A result without columns has none either.
    bool single = !r->m_columns.empty();
    for (const ColumnInfo &c : r->m_columns) {
        if (c.baseTable.isEmpty() || c.baseColumn.isEmpty() ||
            (!base.isEmpty() && base != c.baseTable))
            single = false;
        base = c.baseTable;
    }
    // The statements built later name the table without its database, so a table of an attached or
    // temporary database could be confused with one of the same name in main.
    for (int i = 0; single && i < sqlite3_column_count(r->m_main.get()); ++i)
        if (utf8(sqlite3_column_database_name(r->m_main.get(), i)) != QLatin1String("main"))
            single = false;
    if (!single)
        return r;
    const std::optional<TableInfo> info = session.tableInfo(base);
    if (!info || info->isView)
        return r;
    // The first result column that shows the given table column, whatever its name in the result;
    // -1 when it is not selected.
    const auto positionOf = [&](const QString &column) {
        for (std::size_t i = 0; i < r->m_columns.size(); ++i)
            if (r->m_columns[i].baseColumn.compare(column, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    };
    r->m_table = info->name;
    r->m_tableHasRowid = !info->withoutRowid;
    // The alias counts only when the query selects it, as the key is read from the result columns.
    if (info->rowidAlias >= 0 &&
        positionOf(info->columns[std::size_t(info->rowidAlias)].name) >= 0) {
        r->m_keyKind = KeyKind::Integer;
        r->m_integerKey = info->columns[std::size_t(info->rowidAlias)].name;
        r->m_keyPositions = {positionOf(r->m_integerKey)};
    } else if (!info->withoutRowid && rowidCanBeAdded(text)) {
        static const QRegularExpression select(QStringLiteral("^\\s*SELECT\\s+"),
                                               QRegularExpression::CaseInsensitiveOption);
        // SELECT name FROM t becomes SELECT rowid AS __rowid__, name FROM t; the rest of the query
        // stays as written.
        QString withRowid = text;
        withRowid.replace(select,
                          QStringLiteral("SELECT rowid AS %1, ").arg(QLatin1String(RowidAlias)));
        mainText = withRowid;
        sqlite3_stmt *s = nullptr;
        const int rc = sqlite3_prepare16_v2(r->db(), withRowid.utf16(), int(withRowid.size() * 2),
                                            &s, nullptr);
        // Owns the statement from here, so it is finalized if the check below turns it down.
        Statement candidate(s);
        // The added column must come from the table the other columns come from. If the changed
        // text does not compile, the original statement stays in use.
        if (rc == SQLITE_OK && s && utf8(sqlite3_column_table_name(s, 0)) == info->name) {
            // The new statement starts without values, so the parameters are bound again.
            for (std::size_t p = 0;
                 p < parameters.size() && int(p) < sqlite3_bind_parameter_count(s); ++p)
                bindValue(s, int(p + 1), parameters[p]);
            std::vector<ColumnInfo> columns = r->m_columns;
            r->m_main = std::move(candidate);
            // The described columns do not include the added one: column i of the rowset is column
            // i + 1 of the statement from here on.
            r->m_offset = 1;
            r->m_columns = std::move(columns);
            r->m_keyKind = KeyKind::Integer;
            r->m_integerKey = QStringLiteral("rowid");
            r->m_keyPositions = {0};
        }
    }
    // Reached when no row id can serve, as for a table made WITHOUT ROWID.
    if (r->m_keyKind == KeyKind::None && !info->primaryKey.empty()) {
        std::vector<int> positions;
        for (const QString &k : info->primaryKey)
            positions.push_back(positionOf(k));
        // A key with a part missing would match several rows, so all its columns must be selected.
        if (std::find(positions.begin(), positions.end(), -1) == positions.end()) {
            r->m_keyKind = KeyKind::Values;
            r->m_keyColumns = info->primaryKey;
            r->m_keyPositions = positions;
        }
    }
    // An empty table name goes with having no key: there is nothing to write to.
    if (r->m_keyKind == KeyKind::None) {
        r->m_table.clear();
        return r;
    }
    if (!table.isEmpty()) {
        // A whole table: its keys alone, in the order a full scan gives rows.
        QString keys;
        if (r->m_keyKind == KeyKind::Integer) {
            const QString k = SqliteSession::quote(r->m_integerKey);
            keys = QStringLiteral("SELECT %1 FROM %2 ORDER BY %1")
                       .arg(r->m_offset ? QStringLiteral("rowid") : k,
                            SqliteSession::quote(r->m_table));
            // The same keys beginning at a given one, for going on after a part of the table that
            // could not be read.
            r->m_keysFromText =
                QStringLiteral("SELECT %1 FROM %2 WHERE %1 >= :keys_from ORDER BY %1")
                    .arg(r->m_offset ? QStringLiteral("rowid") : k,
                         SqliteSession::quote(r->m_table));
        } else {
            QStringList cols;
            for (const QString &k : r->m_keyColumns)
                cols << SqliteSession::quote(k);
            keys = QStringLiteral("SELECT %1 FROM %2 ORDER BY %1")
                       .arg(cols.join(QStringLiteral(", ")), SqliteSession::quote(r->m_table));
        }
        // Left out for a primary key on a table with row ids: a scan gives those rows by row id,
        // so keys sorted by the primary key would come in another order. They are then taken from
        // m_main.
        if (r->m_keyKind == KeyKind::Integer || info->withoutRowid)
            r->m_keys = r->prepare(keys);
    } else if (r->m_keyKind == KeyKind::Integer || info->withoutRowid) {
        r->m_keys = r->keysOfQuery(mainText, parameters);
    }
    // A read-only session allows no change at all. On a writable one, columns the engine numbers
    // itself are still not marked as updatable.
    const bool readOnly = session.readOnly();
    r->m_updatability =
        readOnly ? 0 : (DBPROPVAL_UP_CHANGE | DBPROPVAL_UP_DELETE | DBPROPVAL_UP_INSERT);
    for (ColumnInfo &c : r->m_columns)
        if (!readOnly && !c.autoIncrement)
            c.attributes |= adFldUpdatable;
    return r;
}

// The keys of a query's rows without its other columns: the query becomes a
// subquery of one that asks for its key columns alone, which the engine
// reads from the table's b-tree (or an index) without building whole rows.
// The rows keep the query's order; a query without one gets the key order,
// which is the order a scan of the table gives. Null when the keys cannot be
// asked for apart (the rows are then stepped whole).
Statement SqliteRowset::keysOfQuery(const QString &text,
                                    const std::vector<vb::Variant> &parameters) {
    if (!rowidCanBeAdded(text))
        return {};
    const OuterClauses clauses = outerClauses(text);
    if (clauses.limit)
        return {}; // the rows a limit picks could differ between two plans
    // The names the keys have in the query's result, since the outer query sees only those and not
    // the table's own columns.
    QStringList names;
    if (m_offset) {
        names << QLatin1String(RowidAlias);
    } else {
        for (int p : m_keyPositions) {
            const QString &name = m_columns[std::size_t(p)].name;
            // A name borne by two result columns would be ambiguous in the outer query, so the
            // keys are not taken apart then.
            for (std::size_t i = 0; i < m_columns.size(); ++i)
                if (int(i) != p && m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                    return {}; // two result columns by that name
            names << SqliteSession::quote(name);
        }
    }
    // A semicolon within the parentheses of a subquery would be a syntax error.
    QString inner = text.trimmed();
    while (inner.endsWith(QLatin1Char(';')))
        inner = inner.chopped(1).trimmed();
    const QString list = names.join(QStringLiteral(", "));
    // The engine gives the rows in the order of its plan: the keys are taken
    // apart only when their statement runs the query's plan.
    const QString plan = queryPlan(inner);
    if (plan.isEmpty())
        return {};
    // The line breaks around the query matter: if it ends in a "--" comment, a closing parenthesis
    // on the same line would be part of that comment. Both texts go in by one arg() call, so a
    // "%1" inside the query stays as it is.
    QStringList candidates{QStringLiteral("SELECT %1 FROM (\n%2\n)").arg(list, inner)};
    if (!clauses.orderBy)
        candidates << candidates.front() + QStringLiteral(" ORDER BY ") + list;
    // A scan of one table gives its keys in their order, as an order by
    // them does: those keys can be asked for from a key on, which is the
    // way past a damaged page of them.
    static const QRegularExpression plainScan(QStringLiteral("^SCAN [^ \n]+\n$"));
    const bool keyOrder = m_keyKind == KeyKind::Integer && !clauses.orderBy && names.size() == 1;
    // The first candidate that runs the query's own plan is used. A different plan, such as a scan
    // of an index instead of the table, could give the keys in another order than the rows.
    for (const QString &sql : candidates) {
        if (queryPlan(sql) != plan)
            continue;
        Statement keys = prepareKeys(sql, parameters);
        // The second candidate sorts by key itself. The first does so only when its plan is a bare
        // scan: "SCAN t" passes, while "SCAN t USING INDEX i" does not, as it follows the index.
        if (keys && keyOrder && (sql != candidates.front() || plainScan.match(plan).hasMatch())) {
            m_keysFromText =
                QStringLiteral("SELECT %1 FROM (\n%2\n) WHERE %1 >= :keys_from ORDER BY %1")
                    .arg(list, inner);
            m_keysFromParameters = parameters;
        }
        // A query the engine sorts gives its first key only once it has
        // sorted every row: its first window is asked for apart (nextKeys).
        if (keys && m_keyKind == KeyKind::Integer && clauses.orderBy &&
            plan.contains(QLatin1String("USE TEMP B-TREE FOR ORDER BY"))) {
            // Setting this text is what makes nextKeys ask for a first window.
            m_keysText = sql;
            m_keysParameters = parameters;
        }
        return keys;
    }
    return {};
}

// Returns null when the text does not compile, so that callers can fall back to another way of
// reading. The raise for a closed connection still comes through.
Statement SqliteRowset::prepareKeys(const QString &sql,
                                    const std::vector<vb::Variant> &parameters) const {
    sqlite3_stmt *s = nullptr;
    const int rc = sqlite3_prepare16_v3(db(), sql.utf16(), int(sql.size() * 2),
                                        SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    Statement keys(s);
    if (rc != SQLITE_OK || !s)
        return {};
    const int count = sqlite3_bind_parameter_count(s);
    // Values beyond the parameters the statement has are left out.
    for (std::size_t p = 0; p < parameters.size() && int(p) < count; ++p)
        bindValue(s, int(p + 1), parameters[p]);
    return keys;
}

// The steps the engine plans for a query, one a line, an index read alone
// counted as the index; empty when the query cannot be planned.
QString SqliteRowset::queryPlan(const QString &sql) const {
    // Only planned, not run, so the parameters need no values.
    const QString explain = QStringLiteral("EXPLAIN QUERY PLAN ") + sql;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare16_v2(db(), explain.utf16(), int(explain.size() * 2), &raw, nullptr) !=
            SQLITE_OK ||
        !raw) {
        sqlite3_finalize(raw);
        return {};
    }
    Statement s(raw);
    QString plan;
    int rc;
    // Column 3 of the answer holds the readable description of the step.
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        plan +=
            utf8(reinterpret_cast<const char *>(sqlite3_column_text(raw, 3))) + QLatin1Char('\n');
    if (rc != SQLITE_DONE)
        return {};
    // A query for keys alone can often be answered from the index without the table. That
    // difference does not change the order of rows and must not make two plans unequal.
    plan.replace(QLatin1String("COVERING INDEX"), QLatin1String("INDEX"));
    return plan;
}

// The key of the row m_main stands on. An added row id is column 0 of the statement itself, so
// m_offset is not added for an integer key.
RowKey SqliteRowset::keyOfMain() const {
    sqlite3_stmt *s = m_main.get();
    if (m_keyKind == KeyKind::Integer)
        return RowKey{sqlite3_column_int64(s, m_keyPositions[0]), {}};
    RowKey key;
    for (int p : m_keyPositions)
        key.values.push_back(columnValue(s, p + m_offset, adVariant));
    return key;
}

// Steps m_main by one row and gives its values and, if asked for, its key. Returns false at the
// end, and on each later call.
bool SqliteRowset::nextRow(Row &row, RowKey *key) {
    followReopenedFileReading();
    if (m_done)
        return false;
    db();
    const int rc = sqlite3_step(m_main.get());
    if (rc == SQLITE_DONE) {
        m_done = true;
        // A statement left at its end could keep the file's read lock.
        sqlite3_reset(m_main.get());
        return false;
    }
    if (rc != SQLITE_ROW)
        fail(rc);
    row.resize(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        row[i] = columnValue(m_main.get(), int(i) + m_offset, m_columns[i].type);
    // The place is counted even when no key is asked for, so that the next key given is still
    // right.
    if (m_positional) {
        ++m_counted;
        if (key)
            key->id = m_counted;
        return true;
    }
    if (key && m_keyKind != KeyKind::None)
        *key = keyOfMain();
    return true;
}

// Adds up to max keys to the batch and returns whether more may come. True with nothing added is
// possible, when the first step gave way to a waiting caller: the caller has to ask again and must
// not take an empty batch for the end.
bool SqliteRowset::nextKeys(std::size_t max, KeyBatch &keys) {
    followReopenedFileReading();
    if (m_done)
        return false;
    db();
    if (m_keyKind == KeyKind::None)
        return Rowset::nextKeys(max, keys);
    if (m_positional) {
        // The places are counted; the values are read only for the rows a
        // window shows (readRows).
        sqlite3_stmt *s = m_main.get();
        std::size_t n = 0;
        StepClock clock(*this);
        // Only the first step can give way. Once a row is out, starting again would give the same
        // rows a second time.
        if (!m_keysStarted) {
            bool left = false;
            const int rc = firstStep(s, left);
            if (left)
                return true;
            clock.firstStepEnded();
            if (rc != SQLITE_ROW)
                return endOfKeys(s, rc, keys);
            m_keysStarted = true;
            keys.ids.push_back(++m_counted);
            keepEarly(s, m_counted);
            ++n;
        }
        for (; n < max; ++n) {
            const int rc = sqlite3_step(s);
            clock.stepped();
            if (rc != SQLITE_ROW)
                return endOfKeys(s, rc, keys);
            keys.ids.push_back(++m_counted);
            keepEarly(s, m_counted);
        }
        return true;
    }
    if (!m_windowAsked && !m_keysText.isEmpty() && max <= MaxFirstWindow) {
        // Set before the call, because firstWindow comes back here when its statement cannot be
        // prepared; otherwise the two would call each other without end.
        m_windowAsked = true;
        return firstWindow(max, keys);
    }
    // The keys that stood on a damaged page come first, then the rest.
    std::size_t n = giveLostKeys(max, keys);
    if (n == max)
        return true;
    if (m_keysEnded)
        finishKeys();
    // Without a statement for the keys alone, they are taken from the whole rows of m_main.
    sqlite3_stmt *s = m_keys ? m_keys.get() : m_main.get();
    if (!m_keysStarted) {
        // The first step may run long (a sort, or a filter that few rows
        // meet): it gives way when asked, to be started again.
        bool left = false;
        const int rc = firstStep(s, left);
        if (left)
            return true;
        if (rc != SQLITE_ROW)
            return endOfKeys(s, rc, keys);
        // From here the statement stands on a row, so later calls go on from it and do not begin
        // again.
        m_keysStarted = true;
        if (takeKey(s, keys))
            ++n;
    }
    // The keys of the first window come again, mostly among the first.
    while (!m_windowKeys.empty() && n < max) {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW)
            return endOfKeys(s, rc, keys);
        // A key the first window already gave is not counted, so the batch is still filled with
        // new ones.
        if (takeKey(s, keys))
            ++n;
    }
    if (m_keyKind == KeyKind::Integer) {
        // The loop of a fetch: as little beside the engine's step as can be.
        const int column = m_keys ? 0 : m_keyPositions[0];
        for (; n < max; ++n) {
            const int rc = sqlite3_step(s);
            if (rc != SQLITE_ROW)
                return endOfKeys(s, rc, keys);
            keys.ids.push_back(sqlite3_column_int64(s, column));
        }
        // Remembers the highest key that ended a batch. Comparing just the last one keeps the loop
        // above free of extra work.
        if (!keys.ids.empty() && (!m_anyKeyGiven || keys.ids.back() > m_lastKey)) {
            m_lastKey = keys.ids.back();
            m_anyKeyGiven = true;
        }
        return true;
    }
    for (; n < max; ++n) {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW)
            return endOfKeys(s, rc, keys);
        // The result needs no look: only integer keys have a first window, so no key is turned
        // down here.
        takeKey(s, keys);
    }
    return true;
}

// Adds the key of the current row to the batch. Returns false, adding nothing, when the first
// window has given it: after a window of 7, 3 and 9, key 3 is dropped and struck off, while 5 is
// added.
bool SqliteRowset::takeKey(sqlite3_stmt *s, KeyBatch &keys) {
    if (m_keyKind == KeyKind::Integer) {
        const std::int64_t id = sqlite3_column_int64(s, m_keys ? 0 : m_keyPositions[0]);
        if (!m_windowKeys.empty()) {
            // Given with the first window already.
            const auto at = std::lower_bound(m_windowKeys.begin(), m_windowKeys.end(), id);
            if (at != m_windowKeys.end() && *at == id) {
                // Struck off once met; when the list is empty, nextKeys can go over to its plain
                // loop without this search.
                m_windowKeys.erase(at);
                return false;
            }
        }
        keys.ids.push_back(id);
        return true;
    }
    // The key statement selects the key columns in the order of m_keyColumns and nothing else, so
    // they are read from column 0 on.
    if (m_keys) {
        std::vector<vb::Variant> values;
        for (std::size_t i = 0; i < m_keyColumns.size(); ++i)
            values.push_back(columnValue(s, int(i), adVariant));
        keys.values.push_back(std::move(values));
    } else {
        keys.values.push_back(keyOfMain().values);
    }
    return true;
}

// Runs the first step so that it can be broken off. left tells that this happened: the returned
// code is then no error, and the step has to be made again from the start.
int SqliteRowset::firstStep(sqlite3_stmt *s, bool &left) {
    left = false;
    if (!m_giveWay)
        return sqlite3_step(s);
    struct GiveWay {
        static int ask(void *rowset) {
            return static_cast<SqliteRowset *>(rowset)->m_giveWay() ? 1 : 0;
        }
    };
    sqlite3 *handle = db();
    // SQLite calls ask after about every 1000 steps of its virtual machine; a result other than 0
    // ends the step with SQLITE_INTERRUPT.
    sqlite3_progress_handler(handle, GiveWaySteps, &GiveWay::ask, this);
    const int rc = sqlite3_step(s);
    // The handler belongs to the handle and not to the statement: left in place, it would break
    // off other statements too.
    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    if (rc == SQLITE_INTERRUPT) {
        // Left for a waiting caller or a stop: begun again at the next call.
        sqlite3_reset(s);
        left = true;
    }
    return rc;
}

// The first keys of a query the engine sorts, by the same query limited to
// them: the engine keeps only that many rows while it reads the table, and
// gives them long before the whole sort would give its first. The whole
// query then gives the rest, less the keys given here (nextKeys): the keys
// given here are the first in some order of ties, and every other key
// sorts after them.
bool SqliteRowset::firstWindow(std::size_t max, KeyBatch &keys) {
    Statement first = prepareKeys(m_keysText + QStringLiteral("\nLIMIT ") + QString::number(max),
                                  m_keysParameters);
    // The whole query gives the same keys, only later.
    if (!first)
        return nextKeys(max, keys);
    sqlite3_stmt *s = first.get();
    // The batch may hold keys already; only those added here count for the limit and for the
    // window.
    const std::size_t before = keys.ids.size();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        keys.ids.push_back(sqlite3_column_int64(s, 0));
    if (rc != SQLITE_DONE)
        fail(rc);
    // With a limit of 100 and 60 keys given, the query has no more rows. With exactly 100 it may
    // have more, so the whole query runs next and the repeated keys are dropped.
    if (keys.ids.size() - before < max) {
        // Every row the query has: the whole query need not run.
        m_done = true;
        return false;
    }
    m_windowKeys.assign(keys.ids.begin() + std::ptrdiff_t(before), keys.ids.end());
    // takeKey finds the keys by binary search, which needs them sorted. The batch itself keeps the
    // query's order.
    std::sort(m_windowKeys.begin(), m_windowKeys.end());
    return true;
}

// Handles each step that gave no row, whether it is the end of the keys or an error, and returns
// what nextKeys returns.
bool SqliteRowset::endOfKeys(sqlite3_stmt *s, int rc, const KeyBatch &keys) {
    if (rc != SQLITE_DONE) {
        // Damage is the one error that may be got past, when skipDamage finds a way on; the others
        // are raised. The low byte is compared because extended codes such as SQLITE_CORRUPT_INDEX
        // (779, or 11 + 3 * 256) mean damage too.
        if ((rc & 0xff) == SQLITE_CORRUPT && skipDamage(keys))
            return true;
        fail(rc);
    }
    sqlite3_reset(s);
    if (m_lostRanges.empty()) {
        m_done = true;
        return false;
    }
    m_keysEnded = true;
    if (!m_lostKeys.empty())
        return true;
    finishKeys();
}

// Ends the reading in order and resets its two statements without finalizing them. Rows whose keys
// are known can still be read and written.
void SqliteRowset::close() {
    m_done = true;
    if (m_main)
        sqlite3_reset(m_main.get());
    if (m_keys)
        sqlite3_reset(m_keys.get());
}

// The WHERE part that finds one row, its parameters numbered from firstParameter: a two-part key
// a, b from 3 gives a = ?3 AND b = ?4, with the names quoted.
QString SqliteRowset::keyCondition(int firstParameter) const {
    if (m_keyKind == KeyKind::Integer)
        return QStringLiteral("%1 = ?%2")
            .arg(SqliteSession::quote(m_integerKey), QString::number(firstParameter));
    QStringList parts;
    for (const QString &k : m_keyColumns)
        parts << QStringLiteral("%1 = ?%2")
                     .arg(SqliteSession::quote(k), QString::number(firstParameter++));
    return parts.join(QStringLiteral(" AND "));
}

// Counterpart of keyCondition: it binds the parts in the same order, so first must be the number
// the condition was built with. Stops at the first part that cannot be bound and returns its code.
int SqliteRowset::bindKey(sqlite3_stmt *s, int first, const RowKey &key) const {
    if (m_keyKind == KeyKind::Integer)
        return sqlite3_bind_int64(s, first, key.id);
    for (std::size_t i = 0; i < key.values.size(); ++i) {
        const int rc = bindValue(s, first + int(i), key.values[i]);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// Reads the row as the table holds it now, by its key and without the query's own conditions, so a
// row that no longer meets them is still found. Returns false when it has been deleted.
bool SqliteRowset::readRow(const RowKey &key, Row &row) {
    followReopenedFile();
    if (m_keyKind == KeyKind::None)
        return Rowset::readRow(key, row);
    if (m_positional) {
        std::vector<Row> rows;
        std::vector<bool> found;
        readPlaces({key}, rows, found);
        if (!found.front())
            return false;
        row = std::move(rows.front());
        return true;
    }
    // Compiled at the first use and kept. The table's own column names are used, since names given
    // in the query mean nothing to the table.
    if (!m_read) {
        QStringList cols;
        for (const ColumnInfo &c : m_columns)
            cols << SqliteSession::quote(c.baseColumn);
        m_read = prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                             .arg(cols.join(QStringLiteral(", ")), SqliteSession::quote(m_table),
                                  keyCondition(1)));
    }
    db();
    sqlite3_stmt *s = m_read.get();
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    sqlite3_reset(s);
    bindKey(s, 1, key);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) {
        // Reset on each way out, so that no read lock is held between two reads.
        sqlite3_reset(s);
        return false;
    }
    if (rc != SQLITE_ROW) {
        sqlite3_reset(s);
        fail(rc);
    }
    row.resize(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        row[i] = columnValue(s, int(i), m_columns[i].type);
    sqlite3_reset(s);
    return true;
}

// Overwrites the row whatever it holds now; finding no row by that key is an error.
void SqliteRowset::updateRow(const RowKey &key, const std::vector<int> &columns,
                             const Row &values) {
    if (!writeRow(key, columns, values, nullptr))
        raiseProviderError(hr::DB_E_CONCURRENCYVIOLATION,
                           QStringLiteral("Row cannot be located for updating. Some values may "
                                          "have been changed since it was last read."),
                           QStringLiteral("SQLite"), 0, QStringLiteral("HY000"));
}

// Writes only if the columns still hold the values in original. When no row matched, it may be
// gone or changed, and settleUnmatchedUpdate decides what follows.
void SqliteRowset::updateRowIfUnchanged(const RowKey &key, const std::vector<int> &columns,
                                        const Row &values, const Row &original) {
    if (!writeRow(key, columns, values, &original))
        settleUnmatchedUpdate(*this, key, columns, values, original, QStringLiteral("SQLite"));
}

bool SqliteRowset::isKeyColumn(const QString &base) const {
    if (m_keyKind == KeyKind::Integer)
        return base.compare(m_integerKey, Qt::CaseInsensitive) == 0;
    for (const QString &k : m_keyColumns)
        if (base.compare(k, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Builds, or takes from m_changes, one UPDATE for this set of columns. Returns false when no row
// matched. With an integer key, columns 2 and 5, and 5 being the key, the checked form is SET c2 =
// ?1, c5 = ?2 WHERE key = ?3 AND c2 IS ?4.
bool SqliteRowset::writeRow(const RowKey &key, const std::vector<int> &columns, const Row &values,
                            const Row *original) {
    followReopenedFile();
    if (m_keyKind == KeyKind::None || !(m_updatability & DBPROPVAL_UP_CHANGE))
        Rowset::updateRow(key, columns, values);
    if (columns.empty())
        return true;
    // Names the statement's shape for m_changes. It has to hold everything the SQL text depends
    // on, in order: the example above gives "U,2,5 IF,2".
    QString id = QStringLiteral("U");
    QStringList sets;
    int p = 1;
    for (int c : columns) {
        id += QLatin1Char(',') + QString::number(c);
        // One pass of arg(): a name holding "%1" stays as it is.
        sets << QStringLiteral("%1 = ?%2")
                    .arg(SqliteSession::quote(m_columns[std::size_t(c)].baseColumn),
                         QString::number(p++));
    }
    // The columns written compared with the values they were read with,
    // NULL-safely ("IS"); the key compares its own.
    std::vector<int> compared;
    if (original)
        for (int c : columns)
            if (!isKeyColumn(m_columns[std::size_t(c)].baseColumn))
                compared.push_back(c);
    // Parameters are numbered in three groups: new values, key, compared values. The binding below
    // has to follow the same order.
    const int keyAt = p;
    const int keyCount = m_keyKind == KeyKind::Integer ? 1 : int(m_keyColumns.size());
    QString condition = keyCondition(keyAt);
    int q = keyAt + keyCount;
    if (original) {
        id += QLatin1String(" IF");
        for (int c : compared) {
            id += QLatin1Char(',') + QString::number(c);
            // IS also matches NULL with NULL, where "=" would find no row for a column that was
            // read as NULL.
            condition += QStringLiteral(" AND %1 IS ?%2")
                             .arg(SqliteSession::quote(m_columns[std::size_t(c)].baseColumn),
                                  QString::number(q++));
        }
    }
    auto it = m_changes.find(id);
    if (it == m_changes.end())
        it = m_changes
                 .emplace(id, prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                          .arg(SqliteSession::quote(m_table),
                                               sets.join(QStringLiteral(", ")), condition)))
                 .first;
    // Looked up before the UPDATE runs, while the row still holds its old texts. The entries
    // follow columns, and those of readForms follow compared.
    const std::vector<DateTextForm> forms = storedDateForms(key, columns, values);
    // A date read is compared in the form of the text the row holds.
    const std::vector<DateTextForm> readForms =
        original ? storedDateForms(key, compared, *original) : std::vector<DateTextForm>();
    sqlite3 *handle = db();
    sqlite3_stmt *s = it->second.get();
    sqlite3_reset(s);
    p = 1;
    for (std::size_t k = 0; k < columns.size(); ++k)
        if (const int rc = bindValue(s, p++, values[std::size_t(columns[k])], &forms[k]);
            rc != SQLITE_OK)
            fail(rc);
    bindKey(s, keyAt, key);
    q = keyAt + keyCount;
    for (std::size_t k = 0; k < compared.size(); ++k)
        if (const int rc = bindValue(s, q++, (*original)[std::size_t(compared[k])], &readForms[k]);
            rc != SQLITE_OK)
            fail(rc);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        fail(rc);
    // SQLite counts each row the WHERE part matched, even if its values stay the same, so 0 means
    // that the row was not found.
    return sqlite3_changes(handle) != 0;
}

// Gives one date form for each entry of columns, so that a date is written or compared in the form
// its row already uses. Where the row holds no recognised date text, or is gone, the full form of
// the column's type stays.
std::vector<DateTextForm> SqliteRowset::storedDateForms(const RowKey &key,
                                                        const std::vector<int> &columns,
                                                        const Row &values) const {
    std::vector<DateTextForm> forms;
    QStringList dateColumns;
    for (int c : columns) {
        const ColumnInfo &column = m_columns[std::size_t(c)];
        forms.push_back(fullDateTextForm(column.type));
        if (values[std::size_t(c)].varType() == vb::vbDate)
            dateColumns << SqliteSession::quote(column.baseColumn);
    }
    if (dateColumns.isEmpty())
        return forms;
    // The texts the row holds now: a changed date is written as they are.
    Statement q = prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                              .arg(dateColumns.join(QStringLiteral(", ")),
                                   SqliteSession::quote(m_table), keyCondition(1)));
    bindKey(q.get(), 1, key);
    if (sqlite3_step(q.get()) != SQLITE_ROW)
        return forms;
    // Counts only the selected date columns. If columns are 1, 3 and 4 and the last two hold
    // dates, the query's columns 0 and 1 belong to forms[1] and forms[2].
    int at = 0;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (values[std::size_t(columns[k])].varType() != vb::vbDate)
            continue;
        if (sqlite3_column_type(q.get(), at) == SQLITE_TEXT) {
            const auto *p = reinterpret_cast<const char16_t *>(sqlite3_column_text16(q.get(), at));
            // The size is in bytes and is halved for the length: a date of 10 characters has 20.
            // It is asked for after the text, once that has been converted to UTF-16.
            const QString text = QString::fromUtf16(p, sqlite3_column_bytes16(q.get(), at) / 2);
            if (const auto form = dateTextFormOf(text))
                forms[k] = *form;
        }
        // Counted also when the row holds no text there, or the later dates would take the form of
        // the wrong column.
        ++at;
    }
    return forms;
}

// The key under which the row is found after an update that may have written key columns: with key
// 5 and a new value of 8 for its column, the result is 8. Parts not written keep their old value.
RowKey SqliteRowset::keyAfterUpdate(const RowKey &key, const std::vector<int> &columns,
                                    const Row &values) const {
    RowKey result = key;
    for (int c : columns) {
        const QString &base = m_columns[std::size_t(c)].baseColumn;
        const vb::Variant &v = values[std::size_t(c)];
        if (m_keyKind == KeyKind::Integer) {
            // A value that is no number leaves the old id in place.
            if (base.compare(m_integerKey, Qt::CaseInsensitive) == 0 && v.isNumeric())
                result.id = std::int64_t(v.numericValue());
        } else {
            for (std::size_t k = 0; k < m_keyColumns.size(); ++k)
                if (base.compare(m_keyColumns[k], Qt::CaseInsensitive) == 0)
                    result.values[k] = v;
        }
    }
    return result;
}

// Inserts one row and returns its key, so that the caller can read back what the table made of it.
// Columns not listed are left to their defaults.
RowKey SqliteRowset::insertRow(const std::vector<int> &columns, const Row &values) {
    followReopenedFile();
    if (m_keyKind == KeyKind::None || !(m_updatability & DBPROPVAL_UP_INSERT))
        return Rowset::insertRow(columns, values);
    // One statement is kept for each list of columns, such as "I,0,2"; an empty list gives just
    // "I".
    QString id = QStringLiteral("I");
    QStringList names, marks;
    int p = 1;
    for (int c : columns) {
        id += QLatin1Char(',') + QString::number(c);
        names << SqliteSession::quote(m_columns[std::size_t(c)].baseColumn);
        marks << QStringLiteral("?%1").arg(p++);
    }
    auto it = m_changes.find(id);
    if (it == m_changes.end()) {
        // SQL allows no empty column list, so a row without any values needs DEFAULT VALUES.
        const QString sql =
            columns.empty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(SqliteSession::quote(m_table))
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(SqliteSession::quote(m_table), names.join(QStringLiteral(", ")),
                           marks.join(QStringLiteral(", ")));
        it = m_changes.emplace(id, prepare(sql)).first;
    }
    sqlite3 *handle = db();
    sqlite3_stmt *s = it->second.get();
    sqlite3_reset(s);
    p = 1;
    for (int c : columns) {
        // There is no stored text to follow for a new row, so a date takes the full form of its
        // column's type.
        const DateTextForm form = fullDateTextForm(m_columns[std::size_t(c)].type);
        if (const int rc = bindValue(s, p++, values[std::size_t(c)], &form); rc != SQLITE_OK)
            fail(rc);
    }
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        fail(rc);
    // Read directly after the insert, as another insert on this handle would replace it.
    const sqlite3_int64 rowid = sqlite3_last_insert_rowid(handle);
    if (m_keyKind == KeyKind::Integer)
        return RowKey{rowid, {}};
    RowKey key;
    // The key is read back from the new row, since defaults, triggers or the column's type may
    // have made it differ from the values passed in.
    if (m_tableHasRowid) {
        QStringList cols;
        for (const QString &k : m_keyColumns)
            cols << SqliteSession::quote(k);
        Statement q =
            prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                        .arg(cols.join(QStringLiteral(", ")), SqliteSession::quote(m_table)));
        sqlite3_bind_int64(q.get(), 1, rowid);
        if (sqlite3_step(q.get()) == SQLITE_ROW)
            for (std::size_t i = 0; i < m_keyColumns.size(); ++i)
                key.values.push_back(columnValue(q.get(), int(i), adVariant));
        return key;
    }
    // Without row ids there is nothing to look the new row up by, so the key is put together from
    // the values given.
    for (const QString &k : m_keyColumns) {
        vb::Variant v(vb::Null);
        for (int c : columns)
            if (m_columns[std::size_t(c)].baseColumn.compare(k, Qt::CaseInsensitive) == 0)
                v = values[std::size_t(c)];
        key.values.push_back(v);
    }
    return key;
}

// Deletes by key alone, without comparing the other columns: a row that was changed since it was
// read is deleted too. Finding no row is an error.
void SqliteRowset::deleteRow(const RowKey &key) {
    followReopenedFile();
    if (m_keyKind == KeyKind::None || !(m_updatability & DBPROPVAL_UP_DELETE))
        Rowset::deleteRow(key);
    if (!m_delete)
        m_delete = prepare(QStringLiteral("DELETE FROM %1 WHERE %2")
                               .arg(SqliteSession::quote(m_table), keyCondition(1)));
    sqlite3 *handle = db();
    sqlite3_stmt *s = m_delete.get();
    sqlite3_reset(s);
    bindKey(s, 1, key);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        fail(rc);
    if (sqlite3_changes(handle) == 0)
        raiseProviderError(hr::DB_E_CONCURRENCYVIOLATION,
                           QStringLiteral("Row cannot be located for deleting. It may have been "
                                          "deleted by another user."),
                           QStringLiteral("SQLite"), 0, QStringLiteral("HY000"));
}

} // namespace ado::sqlite

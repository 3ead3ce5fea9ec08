#include "platform/adox/sqliterebuild.h"

#include "platform/adox/adoxconstants.h"
#include "platform/adox/ddldialect.h"
#include "platform/adox/ddlwriter.h"
#include "platform/adox/sqlitetabletext.h"

#include <optional>

namespace adox {

using V = vb::Variant;

namespace {

using Kind = SqliteTableText::Kind;

// The keys the new table has, each found once among the constraints of the
// old statement; those left over are new.
class WantedKeys {
public:
    // Holds the vector by reference, so it must outlive this object; m_used starts with a false
    // flag for each key.
    explicit WantedKeys(const std::vector<KeyPtr> &keys) : m_keys(keys), m_used(keys.size()) {}

    // Whether the constraint stands for a wanted key not found before.
    bool take(Kind kind, const QStringList &columns, const QString &relatedTable) {
        const int type = kind == Kind::PrimaryKey   ? adKeyPrimary
                         : kind == Kind::Unique     ? adKeyUnique
                         : kind == Kind::ForeignKey ? adKeyForeign
                                                    : -1;
        // Kinds that are not keys, such as NOT NULL or DEFAULT, have type -1 and are kept without
        // using up a key.
        if (type < 0)
            return true;
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            const Key &key = *m_keys[i];
            // A key is matched once: of two identical UNIQUE (a) constraints the second is dropped
            // unless a second such key is wanted.
            if (m_used[i] || key.Type() != type)
                continue;
            if (type == adKeyForeign &&
                key.RelatedTable().compare(relatedTable, Qt::CaseInsensitive) != 0)
                continue;
            // The key's names are lowered here, so the columns passed in are expected in lower
            // case. Order counts too: (a, b) does not match (b, a).
            QStringList names;
            for (const ColumnPtr &c : *key.Columns())
                names << c->Name().toLower();
            if (names != columns)
                continue;
            m_used[i] = true;
            return true;
        }
        return false;
    }
    std::vector<KeyPtr> left() const {
        std::vector<KeyPtr> keys;
        for (std::size_t i = 0; i < m_keys.size(); ++i)
            if (!m_used[i])
                keys.push_back(m_keys[i]);
        return keys;
    }

private:
    const std::vector<KeyPtr> &m_keys;
    std::vector<bool> m_used;
};

// Whether a change gives a column another type than it was declared with.
bool typeChanged(const Column &was, const Column &now) {
    if (was.untyped != now.untyped)
        return true;
    // A declared type settles it by spelling alone, ignoring case and outer blanks: varchar(20)
    // equals VARCHAR(20), but INT and INTEGER differ.
    if (!now.declaredType.isEmpty())
        return now.declaredType.trimmed().compare(was.declaredType.trimmed(),
                                                  Qt::CaseInsensitive) != 0;
    return !was.declaredType.isEmpty() || was.Type() != now.Type() ||
           was.DefinedSize() != now.DefinedSize() || was.Precision() != now.Precision() ||
           was.NumericScale() != now.NumericScale();
}

void removeKinds(std::vector<SqliteTableText::Constraint> &constraints,
                 std::initializer_list<Kind> kinds) {
    std::erase_if(constraints, [&](const SqliteTableText::Constraint &c) {
        return std::find(kinds.begin(), kinds.end(), c.kind) != kinds.end();
    });
}

} // namespace

// Rows are copied out and the rowset closed before returning, since SQLite refuses to drop a table
// while a read is still open. Statements that give no rowset yield an empty vector.
std::vector<ado::Row> SqliteRebuild::query(const QString &sql, const std::vector<V> &parameters) {
    return m_connection.call([&] {
        ado::CommandRequest request;
        request.text = sql;
        request.parameters = parameters;
        std::int64_t affected = 0;
        std::vector<ado::Row> rows;
        if (ado::RowsetPtr rowset = m_connection.session().execute(request, affected)) {
            ado::Row row;
            while (rowset->nextRow(row, nullptr))
                rows.push_back(row);
            rowset->close();
        }
        return rows;
    });
}

void SqliteRebuild::execute(const QString &sql) {
    query(sql);
}

// Columns are handled before table constraints, and keys still left are written last, so a key
// found in a column is not written again for the table. If PRIMARY KEY (a) and UNIQUE (b) are
// wanted and the old text has just a's inline key, that text stays and a UNIQUE (b) table
// constraint is added.
QString SqliteRebuild::changedStatement(const SqliteTableText &was,
                                        const std::vector<NewColumn> &columns,
                                        const std::vector<KeyPtr> &keys, const DdlWriter &writer) {
    WantedKeys wanted(keys);
    SqliteTableText now = was;
    now.columns.clear();
    now.tableConstraints.clear();
    for (const NewColumn &c : columns) {
        const SqliteTableText::ColumnDefinition *old = nullptr;
        if (!c.from.isEmpty())
            for (const SqliteTableText::ColumnDefinition &d : was.columns)
                if (d.plainName().compare(c.from, Qt::CaseInsensitive) == 0)
                    old = &d;
        if (!old) {
            // A new column, written whole.
            SqliteTableText::ColumnDefinition d;
            d.lead = QStringLiteral(" ");
            d.name = writer.columnDefinition(*c.column);
            now.columns.push_back(d);
            continue;
        }
        SqliteTableText::ColumnDefinition d = *old;
        // The column's own keys stay where the table keeps them.
        const QStringList self{c.from.toLower()};
        // This is also how an inline key is removed: a constraint with no wanted key to claim is
        // left out of the new text.
        std::erase_if(d.constraints, [&](const SqliteTableText::Constraint &k) {
            return !wanted.take(k.kind, self, k.relatedTable);
        });
        // The same object in both fields, or no original, means no change to name, type,
        // nullability or default, so their declared text stands.
        if (c.original && c.original != c.column) {
            const Column &from = *c.original;
            const Column &to = *c.column;
            if (to.Name() != d.plainName())
                d.name = writer.quote(to.Name());
            if (typeChanged(from, to)) {
                const QString type = writer.columnType(to);
                d.type = type.isEmpty() ? QString() : QLatin1Char(' ') + type;
            }
            if (to.nullable() != from.nullable()) {
                // Both kinds go first, so an explicit NULL cannot end up beside NOT NULL; a column
                // made nullable gets neither.
                removeKinds(d.constraints, {Kind::NotNull, Kind::Null});
                if (!to.nullable())
                    d.constraints.push_back({QStringLiteral(" NOT NULL"), Kind::NotNull, {}, {}});
            }
            const QString defaultText = writer.defaultText(to);
            // The defaults are compared as SQL text, so an unchanged one keeps its old spelling.
            // When a default is removed, defaultText is empty and the old constraint just goes.
            if (defaultText != writer.defaultText(from)) {
                removeKinds(d.constraints, {Kind::Default});
                if (!defaultText.isEmpty())
                    d.constraints.push_back(
                        {QStringLiteral(" DEFAULT ") + defaultText, Kind::Default, {}, {}});
            }
        }
        now.columns.push_back(d);
    }
    for (const SqliteTableText::Constraint &k : was.tableConstraints)
        if (wanted.take(k.kind, k.columns, k.relatedTable))
            now.tableConstraints.push_back(k);
    for (const KeyPtr &key : wanted.left())
        now.tableConstraints.push_back(
            {QLatin1Char(' ') +
                 (key->Name().isEmpty()
                      ? QString()
                      : QStringLiteral("CONSTRAINT ") + writer.quote(key->Name()) + u' ') +
                 writer.constraint(*key),
             Kind::Other,
             {},
             {}});
    return now.text();
}

// The caller's keys must include the primary and foreign keys to be kept: run itself adds only the
// table's unique constraints, and old key constraints without a match are dropped.
void SqliteRebuild::run(const std::vector<NewColumn> &columns, const std::vector<KeyPtr> &keys) {
    const DdlWriter writer(ddlDialectFor(QStringLiteral("SQLite"), QStringLiteral("SQLite")));
    const QString table = writer.quote(m_table);

    // Unique constraints written in the table stay; other indexes are kept
    // as statements and made again.
    std::vector<KeyPtr> allKeys = keys;
    // Origin 'u' marks indexes SQLite made for UNIQUE constraints. Passing them on as wanted keys
    // is what keeps changedStatement from dropping those constraints.
    for (const ado::Row &index :
         query(QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE origin = 'u'"),
               {V(m_table)})) {
        auto unique = std::make_shared<Key>();
        unique->setType(adKeyUnique);
        for (const ado::Row &c :
             query(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                   {index[0]})) {
            auto column = std::make_shared<Column>();
            column->setName(vb::CStr(c[0]));
            unique->Columns()->add(column);
        }
        allKeys.push_back(unique);
    }
    auto statements = [&](const QString &type) {
        return query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = ? AND sql IS NOT "
                                    "NULL AND tbl_name = ? COLLATE NOCASE ORDER BY rowid"),
                     {V(type), V(m_table)});
    };
    // Read now, because dropping the old table removes these entries. Automatic indexes have no
    // sql and come back with their constraints.
    const std::vector<ado::Row> indexes = statements(QStringLiteral("index"));
    const std::vector<ado::Row> triggers = statements(QStringLiteral("trigger"));
    const std::vector<ado::Row> views =
        query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view'"));
    const std::vector<ado::Row> tableSql =
        query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? "
                             "COLLATE NOCASE"),
              {V(m_table)});
    // The statement the table was made with, changed where the columns and
    // keys changed; where it cannot be read, one written from the columns.
    const std::optional<SqliteTableText> was =
        tableSql.empty() || tableSql.front()[0].isNull()
            ? std::nullopt
            : SqliteTableText::parse(vb::CStr(tableSql.front()[0]));
    QString create;
    if (was) {
        create = changedStatement(*was, columns, allKeys, writer);
    } else {
        std::vector<ColumnPtr> newColumns;
        for (const NewColumn &c : columns)
            newColumns.push_back(c.column);
        create = writer.createTable(table, newColumns, allKeys);
    }
    // The two lists run in parallel: a renamed to b gives target b and source a, while a new
    // column is in neither and takes its default.
    QStringList targets, sources;
    for (const NewColumn &c : columns)
        if (!c.from.isEmpty()) {
            targets << writer.quote(c.column->Name());
            sources << writer.quote(c.from);
        }
    // The last number an AUTOINCREMENT key gave, so that numbers of deleted
    // rows are not given again.
    const bool sequenced =
        !query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'"))
             .empty();
    // SQLite creates sqlite_sequence with the first AUTOINCREMENT table; reading it before that
    // would be an error.
    const std::vector<ado::Row> sequence =
        sequenced
            ? query(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {V(m_table)})
            : std::vector<ado::Row>{};

    // Dropping a table with foreign keys enforced would delete the rows that
    // refer to it; enforcement is off while the table is rebuilt, which the
    // engine allows only outside a transaction.
    const bool enforced = !query(QStringLiteral("PRAGMA foreign_keys")).empty() &&
                          vb::CLng(query(QStringLiteral("PRAGMA foreign_keys")).front()[0]) != 0;
    if (enforced && m_connection.transactionLevel() > 0)
        ado::raiseProviderError(
            ado::hr::E_FAIL,
            QStringLiteral("The table '%1' cannot be rebuilt inside a transaction; commit or roll "
                           "back first.")
                .arg(m_table),
            QStringLiteral("SQLite"));
    // The old table steps aside without the references to it (the views,
    // the triggers and the foreign keys of other tables) following it: they
    // name the new one.
    const std::vector<ado::Row> legacy = query(QStringLiteral("PRAGMA legacy_alter_table"));
    const bool legacyBefore = !legacy.empty() && vb::CLng(legacy.front()[0]) != 0;
    if (enforced)
        execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    if (!legacyBefore)
        execute(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    // Failures are swallowed so they cannot hide the error being rethrown. It must run after
    // commit or rollback, as foreign_keys cannot change earlier.
    const auto restore = [&] {
        if (!legacyBefore)
            try {
                execute(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
            } catch (...) {
            }
        if (enforced)
            try {
                execute(QStringLiteral("PRAGMA foreign_keys = ON"));
            } catch (...) {
            }
    };
    // One above the current level: 1 with no transaction open, 2 inside one, which can happen when
    // enforcement was already off.
    const int level = m_connection.transactionLevel() + 1;
    bool begun = false;
    try {
        m_connection.call([&] { m_connection.session().beginTransaction(level); });
        begun = true;
        const QString aside = writer.quote(QStringLiteral("corvane_rebuild_") + m_table);
        execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(table, aside));
        execute(create);
        // The rows keep their row ids, which nothing else may hold: a table
        // keyed by an INTEGER PRIMARY KEY keeps them in that column.
        QString rowid;
        if (!(was && was->withoutRowid)) {
            QStringList names;
            int keys = 0;
            bool integerKey = false;
            for (const ado::Row &c : query(QStringLiteral("SELECT name, type, pk FROM "
                                                          "pragma_table_info(?)"),
                                           {V(m_table)})) {
                names << vb::CStr(c[0]).toLower();
                if (vb::CLng(c[2]) > 0) {
                    ++keys;
                    integerKey =
                        vb::CStr(c[1]).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
                }
            }
            // Both tables' names count, since a real column called rowid hides the row id. With
            // columns rowid and oid present, _rowid_ is chosen; with all three taken, the row ids
            // are not copied.
            for (const ado::Row &c : query(QStringLiteral("SELECT name FROM pragma_table_info(?)"),
                                           {V(QStringLiteral("corvane_rebuild_") + m_table)}))
                names << vb::CStr(c[0]).toLower();
            // A lone INTEGER key column is the row id itself, so its values travel with the
            // ordinary columns.
            if (!(keys == 1 && integerKey))
                for (const char *name : {"rowid", "oid", "_rowid_"})
                    if (!names.contains(QLatin1String(name))) {
                        rowid = QLatin1String(name);
                        break;
                    }
        }
        // Even when all columns are new, a row id brings the rows over, the columns taking their
        // defaults. For a renamed to b, the lists become (rowid, b) and rowid, a.
        if (!targets.isEmpty() || !rowid.isEmpty()) {
            QStringList into = targets, from = sources;
            if (!rowid.isEmpty()) {
                into.prepend(rowid);
                from.prepend(rowid);
            }
            execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                        .arg(table, into.join(QStringLiteral(", ")),
                             from.join(QStringLiteral(", ")), aside));
        }
        // Index and trigger names are unique in the database, so the old ones must go before the
        // saved statements run. Making triggers after the copy also keeps them from firing for the
        // copied rows.
        execute(QStringLiteral("DROP TABLE ") + aside);
        // Copying sets the counter to the highest row id copied, and max raises it again: with 90
        // the last remaining row and 120 given before, it ends at 120.
        if (!sequence.empty())
            query(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"),
                  {sequence.front()[0], V(m_table)});
        for (const ado::Row &index : indexes)
            execute(vb::CStr(index[0]));
        for (const ado::Row &trigger : triggers)
            execute(vb::CStr(trigger[0]));
        // A view that no longer reads (it names a column gone) is refused
        // with the rest.
        for (const ado::Row &view : views)
            execute(
                QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(writer.quote(vb::CStr(view[0]))));
        // Run before the commit, so that an error here undoes the rebuild; with enforcement off,
        // the copy did not check these rows.
        if (enforced &&
            !query(QStringLiteral("SELECT * FROM pragma_foreign_key_check(?)"), {V(m_table)})
                 .empty())
            m_connection.call([&] {
                ado::raiseProviderError(ado::hr::DB_E_INTEGRITYVIOLATION,
                                        QStringLiteral("The rows of '%1' do not meet its foreign "
                                                       "keys; the table was left as it was.")
                                            .arg(m_table),
                                        QStringLiteral("SQLite"), 0, QStringLiteral("23000"));
            });
        m_connection.call([&] { m_connection.session().commitTransaction(level); });
    } catch (...) {
        if (begun) {
            try {
                m_connection.call([&] { m_connection.session().rollbackTransaction(level); });
            } catch (...) {
            }
        }
        restore();
        throw;
    }
    restore();
}

} // namespace adox

#include "platform/adox/sqliterebuild.h"

#include "platform/adox/adoxconstants.h"
#include "platform/adox/ddldialect.h"
#include "platform/adox/ddlwriter.h"

namespace adox {

using V = vb::Variant;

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

void SqliteRebuild::run(const std::vector<NewColumn> &columns, const std::vector<KeyPtr> &keys) {
    const DdlWriter writer(ddlDialectFor(QStringLiteral("SQLite"), QStringLiteral("SQLite")));
    const QString table = writer.quote(m_table);

    // Unique constraints written in the table stay; other indexes are kept
    // as statements and made again.
    std::vector<KeyPtr> allKeys = keys;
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
    auto statements = [&](const QString &type, bool ofTable) {
        return query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = ? AND sql IS NOT "
                                    "NULL") +
                         (ofTable ? QStringLiteral(" AND tbl_name = ? COLLATE NOCASE") : QString()),
                     ofTable ? std::vector<V>{V(type), V(m_table)} : std::vector<V>{V(type)});
    };
    const std::vector<ado::Row> indexes = statements(QStringLiteral("index"), true);
    const std::vector<ado::Row> triggers = statements(QStringLiteral("trigger"), true);
    const std::vector<ado::Row> views = query(
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'view' ORDER BY rowid"));
    // The last number an AUTOINCREMENT key gave, so that numbers of deleted
    // rows are not given again.
    const bool sequenced =
        !query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'"))
             .empty();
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
    if (enforced)
        execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    const int level = m_connection.transactionLevel() + 1;
    bool begun = false;
    try {
        m_connection.call([&] { m_connection.session().beginTransaction(level); });
        begun = true;
        for (const ado::Row &view : views)
            execute(QStringLiteral("DROP VIEW ") + writer.quote(vb::CStr(view[0])));

        const QString scratch = QStringLiteral("corvane_rebuild_") + m_table;
        std::vector<ColumnPtr> newColumns;
        QStringList targets, sources;
        for (const NewColumn &c : columns) {
            newColumns.push_back(c.column);
            if (!c.from.isEmpty()) {
                targets << writer.quote(c.column->Name());
                sources << writer.quote(c.from);
            }
        }
        execute(writer.createTable(writer.quote(scratch), newColumns, allKeys));
        if (!targets.isEmpty())
            execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                        .arg(writer.quote(scratch), targets.join(QStringLiteral(", ")),
                             sources.join(QStringLiteral(", ")), table));
        execute(QStringLiteral("DROP TABLE ") + table);
        execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(writer.quote(scratch), table));
        if (!sequence.empty())
            query(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"),
                  {sequence.front()[0], V(m_table)});
        for (const ado::Row &index : indexes)
            execute(vb::CStr(index[0]));
        for (const ado::Row &trigger : triggers)
            execute(vb::CStr(trigger[0]));
        for (const ado::Row &view : views)
            execute(vb::CStr(view[1]));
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
        if (enforced)
            try {
                execute(QStringLiteral("PRAGMA foreign_keys = ON"));
            } catch (...) {
            }
        throw;
    }
    if (enforced)
        execute(QStringLiteral("PRAGMA foreign_keys = ON"));
}

} // namespace adox

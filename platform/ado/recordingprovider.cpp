/*
 * Stands in for a database engine: it notes the calls it gets in a script and answers them from
 * rows and errors put there beforehand. RecordingProvider::open passes its script to each session,
 * so all of them add to one list of calls, and answers added later reach sessions already open. A
 * call is noted before its answer is looked up, so failed calls are listed too, while those made
 * on a closed session are refused first and leave no trace.
 */
#include "platform/ado/recordingprovider.h"

#include "platform/ado/connectionstring.h"
#include "platform/ado/memoryrowset.h"
#include "platform/vb/conversions.h"

namespace ado {

namespace {

// Which column of a schema rowset each restriction filters; rowsets not
// listed are filtered column by column from the first.
struct RestrictionColumns {
    int schema;
    // Indexed by the restriction's position: for adSchemaForeignKeys the restriction at index 3
    // filters column 6. A restriction past the end of the list filters the column of its own
    // index.
    std::vector<int> columns;
};
const RestrictionColumns restrictionColumns[] = {
    {adSchemaIndexes, {0, 1, 5, 9, 2}},
    {adSchemaForeignKeys, {0, 1, 2, 6, 7, 8}},
};

// Null does not restrict either, so rows with a Null column cannot be asked for this way.
bool restricts(const vb::Variant &v) {
    return !v.isEmpty() && !v.isMissing() && !v.isNull();
}

class RecordingSession : public Session {
public:
    RecordingSession(RecordingScriptPtr script, bool readOnly)
        : m_script(std::move(script)), m_readOnly(readOnly), m_database(m_script->defaultDatabase) {
    }
    void close() override { m_open = false; }
    bool readOnly() const override { return m_readOnly; }
    std::vector<ProviderProperty> properties() const override { return m_script->properties; }

    RowsetPtr execute(const CommandRequest &command, std::int64_t &recordsAffected) override {
        return run(RecordedCall::Execute, command, recordsAffected);
    }
    // Differs from execute only in the kind recorded and in dropping the count. It gives nullptr
    // when no answer matches, and wantKeys and maxRecords have no effect on the rows.
    RowsetPtr openRowset(const CommandRequest &command) override {
        std::int64_t ignored = 0;
        return run(RecordedCall::Open, command, ignored);
    }
    void beginTransaction(int level) override { record(RecordedCall::Begin, level); }
    void commitTransaction(int level) override { record(RecordedCall::Commit, level); }
    void rollbackTransaction(int level) override { record(RecordedCall::Rollback, level); }

    RowsetPtr schema(int schema, const std::vector<vb::Variant> &restrictions) override {
        ensureOpen();
        RecordedCall call;
        call.kind = RecordedCall::Schema;
        call.schema = schema;
        call.parameters = restrictions;
        m_script->calls.push_back(call);
        const ScriptedRows *rows = m_script->schemaRows(schema);
        // A schema without an entry raises an error, whereas one scripted with no rows gives an
        // empty rowset.
        if (!rows)
            raiseProviderError(adErrFeatureNotAvailable,
                               QStringLiteral("Object or provider is not capable of performing "
                                              "requested operation."),
                               QStringLiteral("Recording"));
        std::vector<int> columns;
        for (const RestrictionColumns &r : restrictionColumns)
            if (r.schema == schema)
                columns = r.columns;
        auto rowset = std::make_shared<MemoryRowset>(rows->columns);
        for (const Row &row : rows->rows) {
            bool keep = true;
            for (std::size_t i = 0; i < restrictions.size() && keep; ++i) {
                if (!restricts(restrictions[i]))
                    continue;
                const std::size_t at = i < columns.size() ? std::size_t(columns[i]) : i;
                // Both sides are compared as text, so a number 1 matches the string "1". A row
                // that is too short or holds Null in the column is left out.
                keep = at < row.size() && !row[at].isNull() &&
                       vb::CStr(row[at]) == vb::CStr(restrictions[i]);
            }
            if (keep)
                rowset->appendRow(row);
        }
        return rowset;
    }

    QString defaultDatabase() const override { return m_database; }
    bool switchesDatabases() const override { return !m_script->databases.isEmpty(); }
    void setDefaultDatabase(const QString &name) override {
        ensureOpen();
        RecordedCall call;
        call.kind = RecordedCall::SetDatabase;
        call.text = name;
        m_script->calls.push_back(call);
        // The call is already recorded here, so a request for the current database shows in the
        // list although nothing changes.
        if (name.isEmpty() || name == m_database)
            return;
        // The list is searched without regard to case, but the name is then kept as the caller
        // spelled it.
        if (!m_script->databases.contains(name, Qt::CaseInsensitive))
            raiseProviderError(hr::E_FAIL,
                               QStringLiteral("Cannot switch to Database '%1'.").arg(name),
                               QStringLiteral("Recording"));
        m_database = name;
    }

private:
    void ensureOpen() const {
        if (!m_open)
            raiseProviderError(hr::E_FAIL, QStringLiteral("The connection is closed."),
                               QStringLiteral("Recording"));
    }
    void record(RecordedCall::Kind kind, int level) {
        ensureOpen();
        RecordedCall call;
        call.kind = kind;
        // The level is kept as the call's only parameter, which tells a nested begin from an outer
        // one; the session does not check that levels pair up.
        call.parameters = {vb::Variant(std::int32_t(level))};
        m_script->calls.push_back(call);
    }
    RowsetPtr run(RecordedCall::Kind kind, const CommandRequest &command,
                  std::int64_t &recordsAffected) {
        ensureOpen();
        RecordedCall call;
        call.kind = kind;
        call.text = command.text;
        call.commandType = command.commandType;
        call.parameters = command.parameters;
        m_script->calls.push_back(call);
        // Set before the lookup, so that a command with no answer, or with a scripted error,
        // reports -1.
        recordsAffected = -1;
        const RecordingScript::Answer *answer = m_script->answerFor(command.text);
        if (!answer)
            return nullptr;
        // Throws a copy, so the same error is raised again each time the pattern matches.
        if (answer->error)
            throw ProviderError(*answer->error);
        recordsAffected = answer->recordsAffected;
        if (!answer->rows)
            return nullptr;
        // Each run builds a new rowset, so a repeated command reads its rows from the first again.
        auto rowset = std::make_shared<MemoryRowset>(answer->rows->columns);
        for (const Row &row : answer->rows->rows)
            rowset->appendRow(row);
        return rowset;
    }

    // Must stay declared before m_database, whose initializer reads the default through this
    // member after the constructor's parameter has been moved from.
    RecordingScriptPtr m_script;
    bool m_readOnly;
    bool m_open = true;
    QString m_database;
};

} // namespace

// Every column is declared as text of 255 characters whatever the rows hold, and row lengths are
// not checked against the names.
ScriptedRows ScriptedRows::of(const QStringList &names, std::vector<Row> rows) {
    ScriptedRows s;
    for (const QString &name : names)
        s.columns.push_back(column(name, adVarWChar, 255));
    s.rows = std::move(rows);
    return s;
}

// The pattern is searched for anywhere in the text and without regard to case, so "orders" also
// matches "SELECT * FROM Orders"; anchor it with ^ and $ to match a whole command.
void RecordingScript::answer(const QString &pattern, ScriptedRows rows,
                             std::int64_t recordsAffected) {
    m_answers.push_back({QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption),
                         std::move(rows), std::nullopt, recordsAffected});
}

void RecordingScript::fail(const QString &pattern, ErrorRecord error) {
    m_answers.push_back({QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption),
                         std::nullopt, std::move(error), -1});
}

void RecordingScript::answerSchema(int schema, ScriptedRows rows) {
    // Keeps one entry for each schema; without this schemaRows, which stops at the first match,
    // would go on giving the old rows.
    std::erase_if(m_schemas, [&](const auto &s) { return s.first == schema; });
    m_schemas.emplace_back(schema, std::move(rows));
}

// An existing property keeps its spelling and its writable flag; a new one is added as read-only.
void RecordingScript::setProperty(const QString &name, const vb::Variant &value) {
    for (ProviderProperty &p : properties)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.value = value;
            return;
        }
    properties.push_back({name, value, false});
}

QStringList RecordingScript::sentSql() const {
    QStringList sql;
    for (const RecordedCall &c : calls)
        if (c.kind == RecordedCall::Execute || c.kind == RecordedCall::Open)
            sql << c.text;
    return sql;
}

// Searches from the newest answer back, so a general pattern can be set first and a narrower one
// added later to override it. The pointer leads into the vector and holds only until another
// answer is added.
const RecordingScript::Answer *RecordingScript::answerFor(const QString &text) const {
    for (auto it = m_answers.rbegin(); it != m_answers.rend(); ++it)
        if (it->pattern.match(text).hasMatch())
            return &*it;
    return nullptr;
}

const ScriptedRows *RecordingScript::schemaRows(int schema) const {
    for (const auto &s : m_schemas)
        if (s.first == schema)
            return &s.second;
    return nullptr;
}

std::unique_ptr<Session> RecordingProvider::open(const ConnectionString &options, int mode) {
    RecordedCall call;
    call.kind = RecordedCall::Connect;
    call.text = options.toString();
    m_script->calls.push_back(call);
    // Connecting is matched as "CONNECT " followed by the connection string, so fail("^CONNECT ")
    // refuses every connection. A pattern as wide as ".*" matches here too, but only an error has
    // an effect; rows are ignored.
    if (const RecordingScript::Answer *a =
            m_script->answerFor(QStringLiteral("CONNECT ") + call.text);
        a && a->error)
        throw ProviderError(*a->error);
    // Only adModeRead itself makes the session report read-only, and the session still takes every
    // command.
    return std::make_unique<RecordingSession>(m_script, mode == adModeRead);
}

} // namespace ado

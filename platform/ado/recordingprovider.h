#pragma once

#include "platform/ado/error.h"
#include "platform/ado/provider.h"

#include <QRegularExpression>
#include <QStringList>

namespace ado {

// A call a recording session received.
struct RecordedCall {
    enum Kind { Connect, Execute, Open, Schema, Begin, Commit, Rollback, SetDatabase };
    Kind kind = Execute;
    QString text; // SQL or table text; the connection string for Connect
    int commandType = adCmdText;
    std::vector<vb::Variant> parameters; // bound values, or schema restrictions
    int schema = -1;
};

// Rows a script answers with.
struct ScriptedRows {
    std::vector<ColumnInfo> columns;
    std::vector<Row> rows;
    // Text columns, all nullable, by name.
    static ScriptedRows of(const QStringList &names, std::vector<Row> rows = {});
};

// What a recording provider answers and what it was sent. Shared by the
// provider, its sessions and the test that reads the calls afterwards.
class RecordingScript {
public:
    // Connection properties the sessions report ("DBMS Name", "Driver Name"...).
    std::vector<ProviderProperty> properties;
    QString defaultDatabase;
    QStringList databases; // the catalogs DefaultDatabase may switch to

    // Commands whose text matches pattern (a regular expression, without
    // regard to case) return rows, or fail with an error. The latest
    // matching entry wins.
    void answer(const QString &pattern, ScriptedRows rows, std::int64_t recordsAffected = -1);
    void fail(const QString &pattern, ErrorRecord error);
    // A schema rowset, filtered by the restrictions when it is asked for.
    void answerSchema(int schema, ScriptedRows rows);
    // A property value (added or replaced).
    void setProperty(const QString &name, const vb::Variant &value);

    std::vector<RecordedCall> calls;
    // The SQL texts of Execute and Open calls, in order.
    QStringList sentSql() const;
    void clearCalls() { calls.clear(); }

    // Used by the sessions.
    struct Answer {
        QRegularExpression pattern;
        std::optional<ScriptedRows> rows;
        std::optional<ErrorRecord> error;
        std::int64_t recordsAffected = -1;
    };
    const Answer *answerFor(const QString &text) const;
    const ScriptedRows *schemaRows(int schema) const;

private:
    std::vector<Answer> m_answers;
    std::vector<std::pair<int, ScriptedRows>> m_schemas;
};
using RecordingScriptPtr = std::shared_ptr<RecordingScript>;

// A provider for engines that cannot run here: it answers from a script and
// records every call. Registered under the name the code under test expects
// ("SQLOLEDB", "OraOLEDB.Oracle"...).
class RecordingProvider : public Provider {
public:
    RecordingProvider(QString name, RecordingScriptPtr script)
        : m_name(std::move(name)), m_script(std::move(script)) {}
    QString name() const override { return m_name; }
    std::unique_ptr<Session> open(const ConnectionString &options, int mode) override;
    const RecordingScriptPtr &script() const { return m_script; }

private:
    QString m_name;
    RecordingScriptPtr m_script;
};

} // namespace ado

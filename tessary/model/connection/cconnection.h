#pragma once

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/forms/node.h"
#include "platform/vb/variant.h"
#include "tessary/model/dialect/sqlterm.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessary {

class CNode;
class CTable;

// A wrapper of a connection node, made on demand: the connection's ADO
// object, number and data, its dialect terms, and the rules for writing
// identifiers into SQL. It owns nothing but a cache of the provider's
// identifier rules, filled by the first decoration.
class CConnection {
public:
    CConnection() = default;
    explicit CConnection(forms::NodePtr node) : Node(std::move(node)) {}

    forms::NodePtr Node;
    bool isNothing() const { return !Node; }

    ado::ConnectionPtr AdoConnection() const;
    int Index() const; // raises when there is no node
    CNode cnode() const;
    QString Caption() const;
    vb::Variant Prop(int slot) const;
    QString FileName() const;
    QString DBDriver() const;
    // The folder of the DDL script files: "ScriptPath" of the connection file
    // taken from the file's folder, else "<base name> Scripts" beside it; a
    // database file opened directly stands in for the connection file.
    QString ScriptPath() const;
    bool IsScribble() const { return !AdoConnection(); }
    // A statement runs on the connection now (the command window's, or an
    // open in the background): other work on it would wait for it with the
    // program held. True then, after telling the user so when asked to.
    bool BusyWithStatement(bool tell = true) const;
    // What the user is told then.
    static QString BusyText(const QString &caption);
    bool IsAccess() const;
    bool IsText() const;

    QString SqlTerm(const QString &strVar) const;
    QString SqlTerm(const QString &strVar, QString &strSqlIniSection, QString &strDefault) const;
    // The term with its parameters written in (delimiters doubled).
    QString SqlTermA(const QString &strVar, const TermParameters &pairs) const;
    // The term ready to run with its quoted parameters bound.
    TermStatement SqlTermStatement(const QString &strVar, const TermParameters &pairs) const;
    ado::RecordsetPtr run(const TermStatement &statement) const;

    // The name in the provider's quote characters when it needs them, with a
    // closing quote inside the name doubled.
    QString DecorateName(const QString &name) const;
    // DecorateName's rules as they are now: the function writes a name as
    // DecorateName does, on any thread (a job's work), without this node or
    // the companion.
    std::function<QString(const QString &)> NameDecorator() const;
    // The name in the provider's quote characters always (as DecorateName
    // writes one that needs them); as it is where the provider has none.
    QString QuotedName(const QString &name) const;
    // A written name split into (catalog, schema, object).
    vb::Variant UndecoratedNameArray(const QString &name) const;
    // A schema-rowset restriction for a written name.
    vb::Variant FilterArray(const QString &name) const;
    // An object by written name ("schema.object" or "object"), among the
    // levels of the tree read already: never waits for the engine.
    std::optional<CTable> Table(const QString &strName) const;
    // The same, reading the levels not read yet on the way as jobs of the
    // connection (CNode::FindObjectThen); `then` runs with what was found,
    // at once when nothing was to be read.
    void TableThen(const QString &strName, std::function<void(std::optional<CTable>)> then) const;
    // A temporary command node for an opened command.
    CNode NewTblCommand(const ado::RecordsetPtr &rec) const;
    QString NextCommandCaption(const QString &caption) const;

    // The provider's quote characters, from the identifier cache.
    QString Quote() const;
    QString QuoteSuffix() const;

private:
    struct IdentifierRules {
        QString invalidChars;
        QString invalidStartingChars;
        QString quote;
        QString quoteSuffix;
        QSet<QString> reservedWords;
    };
    bool fillIdentifierRules() const;
    // The provider's rules, read through that connection (any thread).
    static std::shared_ptr<IdentifierRules> readIdentifierRules(const ado::ConnectionPtr &con,
                                                                const QString &reservedNames);
    // DecorateName with those rules; pattern gives the dialect's pattern of
    // a name that needs no quotes, asked for only when it is needed.
    static QString decorate(const IdentifierRules &r, const std::function<QString()> &pattern,
                            const QString &name);
    QString tempCommandsKey() const;

    mutable std::shared_ptr<IdentifierRules> m_rules;
};

namespace basDDL {
// A field of the provider's literal-information row of that literal name,
// matched exactly; Empty when the rowset cannot be opened or has no such row.
vb::Variant InfoLiteral(const ado::ConnectionPtr &connection, int schema,
                        const QString &literalName, const QString &fieldName);
} // namespace basDDL

} // namespace tessary

#include "tessary/model/connection/cconnection.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/quotedname.h"
#include "platform/forms/nodes.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/dialect/coconnection.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

#include <QRegularExpression>

#include <mutex>

namespace tessary {

ado::ConnectionPtr CConnection::AdoConnection() const {
    ado::ConnectionPtr con;
    vb::resumeNext([&] { con = connectionAt(Index()); });
    return con;
}

int CConnection::Index() const {
    if (!Node)
        vb::raiseError(91);
    return Node->Key().mid(1).toInt();
}

CNode CConnection::cnode() const {
    return CNode(Node);
}

QString CConnection::Caption() const {
    QString text;
    vb::resumeNext([&] { text = Node->Text(); });
    return text;
}

bool CConnection::BusyWithStatement(bool tell) const {
    ado::ConnectionPtr con;
    vb::resumeNext([&] { con = AdoConnection(); });
    vb::Err().Clear();
    if (!con || !con->runsInBackground())
        return false;
    if (tell)
        forms::MsgBox(BusyText(Caption()), forms::vbOKOnly | forms::vbExclamation);
    return true;
}

QString CConnection::BusyText(const QString &caption) {
    return QStringLiteral("The connection %1is busy with a running statement.\n\nTry again "
                          "once it has ended, or stop it with Escape in its window.")
        .arg(caption.isEmpty() ? QString() : caption + QLatin1Char(' '));
}

vb::Variant CConnection::Prop(int slot) const {
    return Global::GetNodeTag(Node, slot);
}

QString CConnection::FileName() const {
    QString name;
    vb::resumeNext([&] { name = Global::GetConnProp(Node, cpFileName); });
    return name;
}

QString CConnection::DBDriver() const {
    QString driver;
    vb::resumeNext([&] {
        if (auto c = companionAt(Index()))
            driver = c->DBDriver();
    });
    return driver;
}

bool CConnection::IsAccess() const {
    bool access = false;
    vb::resumeNext([&] {
        const int type = vb::CInt(
            AdoConnection()->Properties()->Item(QStringLiteral("Jet OLEDB:Engine Type"))->Value());
        access = type >= 1 && type <= 9;
    });
    return access;
}

bool CConnection::IsText() const {
    bool text = false;
    vb::resumeNext([&] {
        text = vb::CStr(AdoConnection()
                            ->Properties()
                            ->Item(QStringLiteral("Extended Properties"))
                            ->Value()) == QLatin1String("Text");
    });
    return text;
}

QString CConnection::SqlTerm(const QString &strVar, QString &strSqlIniSection,
                             QString &strDefault) const {
    std::shared_ptr<COConnection> companion;
    vb::resumeNext([&] { companion = companionAt(Index()); });
    if (!companion) {
        // The scribbling block speaks no dialect: it has no statements,
        // no objects to make and no names to look up.
        if (IsScribble())
            return QString();
        // Connections whose companion failed: the default section alone.
        COConnection none;
        return none.SqlTerm(strVar, strSqlIniSection, strDefault);
    }
    return companion->SqlTerm(strVar, strSqlIniSection, strDefault);
}

QString CConnection::SqlTerm(const QString &strVar) const {
    QString section, defaultValue;
    return SqlTerm(strVar, section, defaultValue);
}

QString CConnection::SqlTermA(const QString &strVar, const TermParameters &pairs) const {
    return fillTerm(SqlTerm(strVar), pairs, strVar, false).sql;
}

TermStatement CConnection::SqlTermStatement(const QString &strVar,
                                            const TermParameters &pairs) const {
    return fillTerm(SqlTerm(strVar), pairs, strVar, true);
}

ado::RecordsetPtr CConnection::run(const TermStatement &statement) const {
    const ado::ConnectionPtr con = AdoConnection();
    if (!con)
        vb::raiseError(91);
    return con->Execute(statement.sql, statement.values);
}

namespace basDDL {
vb::Variant InfoLiteral(const ado::ConnectionPtr &connection, int schema,
                        const QString &literalName, const QString &fieldName) {
    vb::Variant value;
    // The scribbling block has no connection of its own: nothing to read.
    if (!connection)
        return value;
    vb::resumeNext([&] {
        const ado::RecordsetPtr rs = connection->OpenSchema(schema);
        for (; !rs->EOF_(); rs->MoveNext()) {
            if (vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value()) == literalName) {
                value = rs->Fields()->Item(fieldName)->Value();
                break;
            }
        }
        rs->Close();
    });
    return value;
}
} // namespace basDDL

bool CConnection::fillIdentifierRules() const {
    if (m_rules)
        return true;
    m_rules = readIdentifierRules(AdoConnection(), SqlTerm(QStringLiteral("SF_ReservedNames")));
    return true;
}

std::shared_ptr<CConnection::IdentifierRules>
CConnection::readIdentifierRules(const ado::ConnectionPtr &con, const QString &reservedNames) {
    auto rules = std::make_shared<IdentifierRules>();
    if (con) {
        auto literal = [&](const char *name, const char *field) {
            const vb::Variant v = basDDL::InfoLiteral(con, ado::adSchemaDBInfoLiterals,
                                                      QLatin1String(name), QLatin1String(field));
            return v.isNull() || v.isEmpty() ? QString() : vb::CStr(v);
        };
        rules->invalidChars = QLatin1Char(' ') + literal("TABLE_NAME", "InvalidChars");
        rules->invalidStartingChars =
            QLatin1Char(' ') + literal("TABLE_NAME", "InvalidStartingChars");
        rules->quote = literal("QUOTE", "LiteralValue");
        rules->quoteSuffix = literal("QUOTE_SUFFIX", "LiteralValue");
        if (rules->quoteSuffix.isEmpty())
            rules->quoteSuffix = rules->quote;
    }
    // Reserved words are words of SQL, which knows no letter case: "select"
    // needs its quotes as much as "SELECT" does.
    for (const QString &w : reservedNames.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        rules->reservedWords.insert(w.toUpper());
    return rules;
}

QString CConnection::Quote() const {
    fillIdentifierRules();
    return m_rules->quote;
}

QString CConnection::QuoteSuffix() const {
    fillIdentifierRules();
    return m_rules->quoteSuffix;
}

QString CConnection::QuotedName(const QString &name) const {
    if (!fillIdentifierRules() || m_rules->quote.isEmpty())
        return name; // the scribbling block: nothing to quote with
    return ado::quotedName(name, m_rules->quote, m_rules->quoteSuffix);
}

QString CConnection::DecorateName(const QString &name) const {
    if (!fillIdentifierRules() || name.isEmpty())
        return name;
    return decorate(
        *m_rules, [this] { return SqlTerm(QStringLiteral("SF_UndecoratedNamePattern")); }, name);
}

std::function<QString(const QString &)> CConnection::NameDecorator() const {
    // The provider's rules are read where the function is first used (a
    // job's thread) when this connection has not read them yet: reading
    // them may wait on the engine.
    struct Rules {
        std::once_flag once;
        std::shared_ptr<const IdentifierRules> rules;
        ado::ConnectionPtr con;
        QString reservedNames;
    };
    const auto shared = std::make_shared<Rules>();
    shared->rules = m_rules;
    if (!m_rules) {
        shared->con = AdoConnection();
        shared->reservedNames = SqlTerm(QStringLiteral("SF_ReservedNames"));
    }
    const QString pattern = SqlTerm(QStringLiteral("SF_UndecoratedNamePattern"));
    return [shared, pattern](const QString &name) {
        std::call_once(shared->once, [&] {
            if (!shared->rules)
                shared->rules = readIdentifierRules(shared->con, shared->reservedNames);
        });
        if (name.isEmpty())
            return name;
        return decorate(
            *shared->rules, [&pattern] { return pattern; }, name);
    };
}

QString CConnection::decorate(const IdentifierRules &r, const std::function<QString()> &pattern,
                              const QString &name) {
    if (r.quote.isEmpty())
        return name; // the scribbling block: nothing to quote with
    auto decorated = [&] { return ado::quotedName(name, r.quote, r.quoteSuffix); };
    // A name holding a quote character always needs quotes, whatever the
    // dialect's pattern says.
    if (name.contains(r.quote) || name.contains(r.quoteSuffix))
        return decorated();
    const QString undecorated = pattern();
    if (!undecorated.isEmpty()) {
        const QRegularExpression re(undecorated);
        if (!re.isValid())
            return decorated();
        const QRegularExpressionMatch m = re.match(name);
        if (m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == name.size() &&
            !r.reservedWords.contains(name.toUpper()))
            return name;
        return decorated();
    }
    if (r.invalidStartingChars.contains(name.front()))
        return decorated();
    // Without a pattern, the provider's invalid characters are what it
    // names; a character no engine takes in a bare name (a comma, a control
    // character) needs the quotes all the same, or the name would be read
    // as more than one.
    for (QChar c : name)
        if (r.invalidChars.contains(c) ||
            !(c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@'))
            return decorated();
    return name;
}

vb::Variant CConnection::UndecoratedNameArray(const QString &name) const {
    fillIdentifierRules();
    const IdentifierRules &r = *m_rules;
    const QString driver = DBDriver();
    const bool oracle =
        driver == QLatin1String("OraOLEDB.Oracle.1") || driver == QLatin1String("MSDAORA.1");
    QString parts[3];
    int part = 0;
    enum class State { Before, Inside, AfterQuoted } state = State::Before;
    QString closing; // empty inside an unquoted part
    for (qsizetype i = 0; i < name.size() && part <= 2; ++i) {
        const QChar c = name[i];
        if (state == State::Before) {
            if (!r.quote.isEmpty() && name.mid(i, r.quote.size()) == r.quote) {
                closing = r.quoteSuffix;
                i += r.quote.size() - 1;
                state = State::Inside;
            } else if (c == QLatin1Char('[')) {
                closing = QStringLiteral("]");
                state = State::Inside;
            } else if (c.unicode() <= ' ') {
                if (part > 0)
                    vb::raiseError(5);
            } else {
                closing.clear();
                parts[part] += oracle ? c.toUpper() : c;
                state = State::Inside;
            }
        } else if (state == State::Inside) {
            if (!closing.isEmpty()) {
                if (name.mid(i, closing.size()) == closing) {
                    // A doubled closing character stands for itself.
                    if (name.mid(i + closing.size(), closing.size()) == closing) {
                        parts[part] += closing;
                        i += 2 * closing.size() - 1;
                        continue;
                    }
                    i += closing.size() - 1;
                    state = State::AfterQuoted;
                } else {
                    parts[part] += c;
                }
            } else if (c == QLatin1Char('.')) {
                ++part;
                state = State::Before;
            } else if (c.unicode() <= ' ' || c == QLatin1Char('(') || c == QLatin1Char('[') ||
                       (r.invalidChars.size() > 1 && r.invalidChars.mid(1).contains(c))) {
                break;
            } else {
                parts[part] += oracle ? c.toUpper() : c;
            }
        } else { // after a quoted part
            if (c != QLatin1Char('.'))
                break;
            ++part;
            state = State::Before;
        }
    }
    for (int k = 0; k < 2 && parts[2].isEmpty(); ++k) {
        parts[2] = parts[1];
        parts[1] = parts[0];
        parts[0].clear();
    }
    return vb::Variant::array({parts[0], parts[1], parts[2]});
}

vb::Variant CConnection::FilterArray(const QString &name) const {
    vb::Variant parts = vb::Variant::array({vb::Variant(), vb::Variant(), vb::Variant()});
    vb::resumeNext([&] {
        const vb::Variant split = UndecoratedNameArray(name);
        QString catalog = vb::CStr(split.at(0));
        if (catalog.isEmpty())
            catalog = AdoConnection()->DefaultDatabase();
        parts.at(0) = catalog.isEmpty() ? vb::Variant() : vb::Variant(catalog);
        const QString schema = vb::CStr(split.at(1));
        if (!schema.isEmpty()) {
            parts.at(1) = schema;
        } else {
            vb::resumeNext([&] {
                if (vb::CLng(AdoConnection()
                                 ->Properties()
                                 ->Item(QStringLiteral("Schema Usage"))
                                 ->Value()) != 0)
                    parts.at(1) = CNode(Node).DefaultSchemaName();
            });
        }
        parts.at(2) = split.at(2);
    });
    return parts;
}

namespace {

// Where a table named without its schema is looked for: the active schema;
// engines without schemas hold their tables in a catalog (a database), or
// right below the connection (in folders). The catalog of the selection is
// searched: another database of the server may hold a table of the same
// name.
CNode tableHolder(const CConnection &connection) {
    CTree *tree = gTree();
    if (!tree)
        return {};
    const CNode s = tree->ActiveCNode().Schema();
    if (!s.isNothing())
        return s;
    CNode holder = connection.cnode();
    if (const CNode catalog = tree->ActiveCNode().Catalog();
        catalog.Node && Global::FindNodeOfType(catalog.Node, ntConnection) == connection.Node)
        holder = catalog;
    return holder;
}

// The schema of a "schema.object" name, and the object's part; nothing for
// a name without a dot or a schema the tree does not show.
std::optional<std::pair<CNode, QString>> schemaAndObject(const QString &strName) {
    CTree *tree = gTree();
    const qsizetype dot = strName.indexOf(QLatin1Char('.'));
    if (!tree || dot < 0)
        return std::nullopt;
    const std::optional<CNode> schema = tree->ActiveCatalog().FindSchema(strName.left(dot));
    if (!schema || schema->isNothing())
        return std::nullopt;
    return std::make_pair(*schema, strName.mid(dot + 1));
}

} // namespace

std::optional<CTable> CConnection::Table(const QString &strName) const {
    std::optional<CTable> result;
    vb::resumeNext([&] {
        const CNode holder = tableHolder(*this);
        if (holder.isNothing())
            return;
        // A name is the name of an object first, dots and all; only one that
        // names none is read as "schema.object".
        if (auto found = holder.FindShownObject(strName, otTable)) {
            result = CTable(found->Node);
            return;
        }
        if (const auto split = schemaAndObject(strName))
            if (auto found = split->first.FindShownObject(split->second, otTable))
                result = CTable(found->Node);
    });
    return result;
}

void CConnection::TableThen(const QString &strName,
                            std::function<void(std::optional<CTable>)> then) const {
    CNode holder;
    vb::resumeNext([&] { holder = tableHolder(*this); });
    vb::Err().Clear();
    if (holder.isNothing()) {
        then(std::nullopt);
        return;
    }
    holder.FindObjectThen(strName, otTable, [strName, then](std::optional<CNode> found) {
        if (found) {
            then(CTable(found->Node));
            return;
        }
        std::optional<std::pair<CNode, QString>> split;
        vb::resumeNext([&] { split = schemaAndObject(strName); });
        vb::Err().Clear();
        if (!split) {
            then(std::nullopt);
            return;
        }
        split->first.FindObjectThen(split->second, otTable, [then](std::optional<CNode> found) {
            then(found ? std::optional<CTable>(CTable(found->Node)) : std::nullopt);
        });
    });
}

QString CConnection::tempCommandsKey() const {
    CTree *tree = gTree();
    const CNode active = tree ? tree->ActiveCNode() : CNode();
    // The catalog of the selection, where the selection is within this
    // connection; another connection's node may be selected by then (a
    // parameter report written to the scribbling block selects its table),
    // and the command belongs to the connection it ran on, in the catalog it
    // ran in.
    CNode holder;
    if (!active.isNothing() && Global::FindNodeOfType(active.Node, ntConnection) == Node)
        holder = active.Catalog(true);
    if (holder.isNothing() || holder.typ() < ntConnection) {
        holder = CNode(Node);
        vb::resumeNext([&] {
            const ado::ConnectionPtr con = AdoConnection();
            const QString database = con ? con->DefaultDatabase() : QString();
            if (database.isEmpty())
                return;
            // The catalogs are the connection's first level, read when it
            // was connected: a command kept while another level is still to
            // be read does not wait for it.
            if (auto catalog = holder.FindShownObject(database, otNone);
                catalog && catalog->typ() == ntCatalog)
                holder = *catalog;
        });
        vb::Err().Clear();
    }
    return holder.Node->Key() + KeySeparator + TempCommandsName;
}

CNode CConnection::NewTblCommand(const ado::RecordsetPtr &rec) const {
    CNode result;
    vb::resumeNext([&] {
        CTree *tree = gTree();
        const QString folderKey = tempCommandsKey();
        forms::NodePtr folder = tree->Nodes().find(folderKey);
        if (!folder) {
            const QString holderKey = folderKey.left(folderKey.lastIndexOf(KeySeparator));
            folder =
                tree->Nodes().Add(holderKey, forms::tvwChild, folderKey,
                                  QStringLiteral("Temp Commands"), std::int16_t(imgFolderClosed));
            folder->setExpandedImage(std::int16_t(imgFolderOpen));
            // The commands stand in the order they were run, which is the
            // order of their numbers: Untitled2 before Untitled10.
            Global::InitNodeTag(folder, ntFolder, QString(), QString(), QString(), otNone);
        }
        // A command with parameters is kept by its text.
        const ado::CommandPtr command = rec->ActiveCommand();
        const QString source = command ? command->CommandText() : vb::CStr(rec->Source());
        QString text = source;
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        forms::NodePtr node = tree->Nodes().Add(
            folderKey, forms::tvwChild,
            folderKey + KeySeparator + QString::number(Global::NextTempCommandNumber()), text,
            std::int16_t(imgTableClosed));
        node->setExpandedImage(std::int16_t(imgTableOpen));
        Global::InitNodeTag(node, ntObject, source, QString(), QString(), otCommand);
        result = CNode(node);
    });
    return result;
}

QString CConnection::NextCommandCaption(const QString &caption) const {
    auto split = [](const QString &c, QString &text) {
        qsizetype n = c.size();
        while (n > 0 && c[n - 1].isDigit())
            --n;
        text = c.left(n);
        return n < c.size() ? c.mid(n).toLong() : 0L;
    };
    QString text;
    long highest = split(caption, text);
    vb::resumeNext([&] {
        CTree *tree = gTree();
        const forms::NodePtr folder = tree->Nodes().find(tempCommandsKey());
        if (!folder)
            return;
        for (forms::NodePtr c = folder->Child(); c; c = c->Next()) {
            QString other;
            const long number = split(c->Text(), other);
            if (other == text && number > highest)
                highest = number;
        }
    });
    return text + QString::number(highest + 1);
}

} // namespace tessary

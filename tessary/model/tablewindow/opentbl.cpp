// Opening a database object in its table window.
#include "interfaces/rokint20/idatatableevents.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/fields.h"
#include "platform/ado/openedactions.h"
#include "platform/ado/parameter.h"
#include "platform/ado/parametermarkers.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/imagelist.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/connection/connectagain.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/general/outsidehelpers.h"
#include "tessary/model/general/texts.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/scribble/cscribbleblock.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tablewindow/parameterinput.h"
#include "tessary/model/tablewindow/windowcaptions.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace tessary {

namespace {

const QString Title = QStringLiteral("Open table");
// The provider's answers to a command that needs parameters or that it
// rejects as it stands: both are worth asking the parameters for.
constexpr std::int32_t ErrNoValueForParameters = std::int32_t(0x80040E10);
constexpr std::int32_t ErrSyntax = std::int32_t(0x80040E14);

vb::Variant get(const com::ObjectPtr &o, const char16_t *name) {
    return com::callByName(o, name, com::InvokePropertyGet);
}
void let(const com::ObjectPtr &o, const char16_t *name, const vb::Variant &value) {
    com::callByName(o, name, com::InvokePropertyPut, {value});
}
void setRef(const com::ObjectPtr &o, const char16_t *name, const com::ObjectPtr &value) {
    com::callByName(o, name, com::InvokePropertyPutRef, {vb::Variant(value)});
}

// Gives the data table a recordset the program opened. A command that gave
// no rows leaves a closed one, which is not handed over: the data table
// would only run the command again.
void handOver(const com::ObjectPtr &dvw, const ado::RecordsetPtr &rs) {
    if (rs->State() != ado::adStateClosed)
        setRef(dvw, u"Recordset", rs);
}

QString literalText(const QString &text) {
    QString doubled = text;
    return doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
}

int directionOf(const vb::Variant &v) {
    const QString text = vb::CStr(v).trimmed().toUpper();
    if (text == QLatin1String("IN") || text == QLatin1String("1"))
        return ado::adParamInput;
    if (text == QLatin1String("OUT") || text == QLatin1String("2"))
        return ado::adParamOutput;
    if (text == QLatin1String("IN/OUT") || text == QLatin1String("INOUT") ||
        text == QLatin1String("3"))
        return ado::adParamInputOutput;
    if (text == QLatin1String("RETURN") || text == QLatin1String("4"))
        return ado::adParamReturnValue;
    return -1;
}

// A request in progress: the object, its window, and how to leave. A
// table read in the background ends the request once its open has ended.
class Opening : public std::enable_shared_from_this<Opening> {
public:
    Opening(CTree &tree, CTable table, bool dontShow, ado::RecordsetPtr rec, QString filter)
        : m_tree(tree), m_table(std::move(table)), m_dontShow(dontShow), m_rec(std::move(rec)),
          m_filter(std::move(filter)) {}

    void run();

private:
    void status(const QString &text) const {
        if (m_tree.statusLine)
            m_tree.statusLine(text);
        else if (MainWindowHost *host = gMainWindow())
            host->setStatusText(text);
    }
    // Ends the request after a failure: the window made for it goes, so that
    // the node is not left tied to a window that shows nothing.
    void abandon() {
        if (m_window && m_made)
            m_window->Unload();
        status(QString());
    }
    // Says which object could not be opened and the engine's reason; the
    // error's number stays in the box's details.
    void fail() {
        const ado::ConnectionPtr con = m_table.Connection().AdoConnection();
        // A window opened hidden for a lookup on a server: the lookup shows
        // its keys, and nothing is said (each paint of the cells would say
        // it again); what the user does next on the connection meets the
        // cause.
        if (lookupOnServer()) {
            vb::Err().Clear();
            vb::resumeNext([&] { con->Errors()->Clear(); });
            vb::Err().Clear();
            abandon();
            return;
        }
        // The server went away before the open found it out: the user may
        // connect again and open the object then.
        if (!m_rec && con && con->IsLost()) {
            vb::Err().Clear();
            abandon();
            openWhenConnected(con);
            return;
        }
        QString kind = m_table.ObjectTypeName().toLower();
        if (kind.isEmpty())
            kind = m_table.ObjectType() == otCommand ? QStringLiteral("command")
                                                     : QStringLiteral("object");
        QString message =
            QStringLiteral("The %1 %2 could not be opened").arg(kind, m_table.Caption());
        const QString reason = vb::Err().Description().trimmed();
        message += reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(":\n\n") + reason;
        Global::ShowErrorBox(Title, message);
        vb::Err().Clear();
        abandon();
    }

    // A window opened hidden, for a lookup, on a connection to a server:
    // its open runs as work of the connection and reads every record the
    // lookup searches.
    bool lookupOnServer() const {
        if (!m_dontShow || m_rec)
            return false;
        bool server = false;
        const vb::ErrInfo before = vb::Err().info();
        vb::resumeNext([&] {
            const ado::ConnectionPtr con = m_table.Connection().AdoConnection();
            server = con && con->OverNetwork();
        });
        vb::Err().set(before);
        return server;
    }
    // Asks to connect again, and opens once the connection is made (the
    // object found again by its key: the tree may have changed meanwhile).
    void openWhenConnected(const ado::ConnectionPtr &con) {
        const QString key = m_table.Node ? m_table.Node->Key() : QString();
        ConnectAgainThen(
            con, Title, nullptr, [key, dontShow = m_dontShow, filter = m_filter](bool usable) {
                CTree *tree = gTree();
                if (!usable || !tree)
                    return;
                const forms::NodePtr node = tree->Nodes().find(key);
                if (node)
                    std::make_shared<Opening>(*tree, CTable(node), dontShow, nullptr, filter)
                        ->run();
            });
    }
    // A saved command that does more than read rows runs again only when
    // the user says so: opening its node is no request to change data twice.
    bool mayRunCommand() const {
        const QString sql = m_table.DbTableName();
        if (Global::OnlyReadsRows(sql))
            return true;
        return forms::MsgBox(QStringLiteral("This command does more than read rows:\n\n%1\n\n"
                                            "Do you want to run it again?")
                                 .arg(sql),
                             forms::vbYesNo | forms::vbQuestion | forms::vbDefaultButton2,
                             m_table.Caption()) == forms::vbYes;
    }
    // Steps 3 to 10: loads the window and binds its data table. False when
    // the request ended on the way.
    bool bind();
    bool bindTable(const com::ObjectPtr &dvw, const ado::RecordsetPtr &rs);
    // The table's open went on in the background: the request ends once
    // it has (opened, failed or cancelled).
    void awaitOpen(const com::ObjectPtr &dvw);
    void openEnded(std::int32_t number, const QString &description);
    // After the binding: the window shown, or the request left on failure.
    void finishRequest();
    // Shows the window while its first rows are read (not for a window
    // opened hidden).
    void showOpening();
    // Whether the open that failed was cancelled by the user (Escape).
    static bool cancelled(const ado::ConnectionPtr &con);
    bool bindObject(const com::ObjectPtr &dvw, const ado::RecordsetPtr &rs);
    // `refusal` is the engine's answer to the text run without values, or
    // null when the values are asked before it runs.
    bool askParameters(const ado::ConnectionPtr &con, const QString &text, int type,
                       const ado::RecordsetPtr &rs, bool &writeOut, ado::CommandPtr &command,
                       const std::optional<vb::ErrInfo> &refusal);
    // Steps 11 to 16; raises on failure.
    bool finish();
    void show();

    CTree &m_tree;
    CTable m_table;
    bool m_dontShow;
    ado::RecordsetPtr m_rec;
    QString m_filter;
    QPointer<frmTab> m_window;
    bool m_made = false;
    // An error after the binding is ignored, instead of said with the window
    // unloaded.
    bool m_ignoreErrors = false;
    // The table's open goes on in the background.
    bool m_awaiting = false;
};

void Opening::run() {
    try {
        if (m_table.isNothing())
            m_table = m_tree.ActiveTable();
        if (m_table.isNothing())
            vb::raiseError(91);
        m_window = FindTabForm(m_table.Node);
        if (m_window) {
            show();
            status(QString());
            return;
        }
        // Not while a statement runs on the connection: the open would
        // wait for it with the program held. A window opened hidden (for a
        // lookup) goes without it silently; on a server it is made, and its
        // open waits for the connection to be free.
        if (!m_rec && !lookupOnServer() &&
            CNode(m_table.Node).ConnectionNode().BusyWithStatement(!m_dontShow)) {
            status(QString());
            return;
        }
        // A connection lost with its server (or whose file was moved or
        // replaced) is made again first, as the user says, while the
        // program goes on; the open follows once it is.
        if (const ado::ConnectionPtr con = m_table.Connection().AdoConnection();
            !m_rec && con && con->State() == ado::adStateOpen && con->IsLost()) {
            status(QString());
            // A lookup asks at every paint: it shows its keys instead.
            if (!m_dontShow)
                openWhenConnected(con);
            return;
        }
        if (!m_rec && m_table.ObjectType() == otCommand && !mayRunCommand())
            return;
        if (!bind())
            return;
    } catch (...) {
        vb::takeCurrentException();
        fail();
        return;
    }
    if (m_awaiting)
        return;
    finishRequest();
}

void Opening::finishRequest() {
    try {
        if (!finish())
            return;
    } catch (...) {
        vb::takeCurrentException();
        if (m_ignoreErrors) {
            vb::Err().Clear();
            status(QString());
            return;
        }
        fail();
    }
}

bool Opening::bind() {
    m_window = new frmTab;
    m_made = true;
    m_window->setNodeKey(m_table.Node->Key());
    status(QStringLiteral("Opening Table..."));
    const CConnection con = m_table.Connection();
    const ado::ConnectionPtr ado = con.AdoConnection();
    const com::ObjectPtr dvw = m_window->dvw1();

    if (m_rec) {
        if (m_rec->State() != ado::adStateClosed)
            setRef(dvw, u"Recordset", m_rec);
        return true;
    }
    if (!ado) {
        setRef(dvw, u"Recordset", ScribbleBlock().OpenTable(m_table.DbTableName()));
        return true;
    }
    if (ado->State() != ado::adStateOpen) {
        forms::MsgBox(QStringLiteral("Connection closed / Can't open table."),
                      forms::vbOKOnly | forms::vbExclamation);
        abandon();
        return false;
    }
    const ado::RecordsetPtr rs = ado::Recordset::create();
    rs->setActiveConnection(vb::Variant(ado));
    rs->setCursorType(ado::adOpenKeyset);
    rs->setCursorLocation(ado::adUseClient);
    rs->setLockType(ado->Mode() == ado::adModeRead ? ado::adLockReadOnly : ado::adLockOptimistic);
    vb::resumeNext([&] { setRef(dvw, u"Connection", rs->ActiveConnection().object()); });
    return m_table.ObjectType() < otSequence ? bindTable(dvw, rs) : bindObject(dvw, rs);
}

bool Opening::bindTable(const com::ObjectPtr &dvw, const ado::RecordsetPtr &) {
    const CNode node(m_table.Node);
    const CConnection con = m_table.Connection();
    const QString name = m_table.DbTableName();
    vb::resumeNext([&] {
        const QString catalogSeparator = vb::CStr(con.Prop(tsCatalogSeparator));
        const QString schemaSeparator = vb::CStr(con.Prop(tsSchemaSeparator));
        int catalogLocation = 0;
        vb::resumeNext([&] { catalogLocation = vb::CInt(con.Prop(tsCatalogLocation)); });
        const CNode schema = node.Schema();
        const CNode catalog = node.Catalog();
        auto from = [&] { return vb::CStr(get(dvw, u"SqlFrom")); };
        // Each name is quoted here, as the statement is made, from the name
        // itself: no character it holds can end it.
        auto quoted = [&](const QString &part) { return con.QuotedName(part); };
        if (!schema.isNothing())
            let(dvw, u"SqlFrom", quoted(schema.Caption()) + schemaSeparator);
        let(dvw, u"SqlFrom", from() + quoted(name));
        if (!catalog.isNothing()) {
            if (catalogLocation == 2)
                let(dvw, u"SqlFrom", from() + catalogSeparator + quoted(catalog.Caption()));
            else
                let(dvw, u"SqlFrom", quoted(catalog.Caption()) + catalogSeparator + from());
        }
    });
    vb::Err().Clear();
    const ado::ConnectionPtr ado = con.AdoConnection();
    try {
        let(dvw, u"SqlSelect", QStringLiteral("*"));
        let(dvw, u"Filter", m_filter);
        // The engine may take long to give the first rows (a slow view, a
        // busy server): the window shows at once with the busy pointer,
        // the program goes on meanwhile, and Escape cancels the open. A
        // window opened hidden on a file database serves a lookup that
        // shows its rows now: its first rows are read before the open
        // returns (a sorted or filtered one still goes on in the
        // background). On a server it opens in the background too, reading
        // every record (a lookup searches them all): nothing waits for a
        // server that stops answering, and the lookup shows its keys until
        // the records are there.
        const bool lookupInBackground = lookupOnServer();
        let(dvw, u"OpenInBackground", !m_dontShow || lookupInBackground);
        if (lookupInBackground)
            let(dvw, u"ReadsAllRows", true);
        if (ado)
            ado->Errors()->Clear();
        showOpening();
        com::callByName(dvw, u"Refresh", com::InvokeMethod, {vb::Variant(std::int32_t(1))});
        if (vb::CBool(get(dvw, u"Refreshing"))) {
            awaitOpen(dvw);
            return true;
        }
    } catch (...) {
        vb::takeCurrentException();
        // The table says a cancel by its number, the engine in the
        // connection's errors.
        if (vb::Err().Number() == ado::adErrOperationCancelled || cancelled(ado)) {
            // The user asked for it: the window goes without a report.
            vb::Err().Clear();
            abandon();
            status(QStringLiteral("Opening %1 cancelled.").arg(m_table.Caption()));
            return false;
        }
        fail();
        return false;
    }
    // Closed while it opened: the open was cancelled and gave no rows; the
    // window goes.
    const bool opened = m_window && !m_window->isUnloaded() && m_window->Recordset();
    vb::Err().Clear();
    if (!opened) {
        abandon();
        return false;
    }
    return true;
}

void Opening::awaitOpen(const com::ObjectPtr &dvw) {
    auto events = com::query<RokInterface::IDataTableEvents>(get(dvw, u"HostEvents").object());
    if (!events)
        return;
    m_awaiting = true;
    // The handler lives in the table's own event, which it leaves when it
    // runs: it holds nothing of the table, or the table would keep itself
    // alive.
    const auto connection = std::make_shared<int>(0);
    auto *ended = &events->RefreshEndedEvent();
    *connection = ended->connect(
        [self = shared_from_this(), ended, connection](std::int32_t &number, QString &description) {
            ended->disconnect(*connection);
            self->openEnded(number, description);
        });
}

void Opening::openEnded(std::int32_t number, const QString &description) {
    const ado::ConnectionPtr ado = m_table.Connection().AdoConnection();
    if (number != 0) {
        vb::Err().Clear();
        vb::Err().setNumber(number);
        vb::Err().setDescription(description);
        if (number == ado::adErrOperationCancelled || cancelled(ado)) {
            // The user asked for it: the window goes without a report.
            vb::Err().Clear();
            abandon();
            status(QStringLiteral("Opening %1 cancelled.").arg(m_table.Caption()));
            return;
        }
        fail();
        return;
    }
    // Closed while it opened: the open was cancelled and gave no rows; the
    // window goes.
    const bool opened = m_window && !m_window->isUnloaded() && m_window->Recordset();
    vb::Err().Clear();
    if (!opened) {
        abandon();
        return;
    }
    finishRequest();
}

void Opening::showOpening() {
    if (m_dontShow)
        return;
    MainWindowHost *host = gMainWindow();
    if (!host || !host->widget() || !host->widget()->isVisible())
        return;
    m_window->setCaption(m_table.Node->Text());
    WindowCaptions::Update();
    m_window->showInFront();
}

bool Opening::cancelled(const ado::ConnectionPtr &con) {
    if (!con)
        return false;
    for (const ado::ErrorPtr &e : *con->Errors())
        if (e->Number() == ado::adErrOperationCancelled)
            return true;
    return false;
}

bool Opening::bindObject(const com::ObjectPtr &dvw, const ado::RecordsetPtr &rs) {
    const CNode node(m_table.Node);
    const CConnection con = m_table.Connection();
    const int type = m_table.ObjectType();
    const bool routine = type == otProcedure || type == otFunction;
    const QString name = m_table.DbTableName();
    QString text;
    vb::resumeNext([&] { text = m_table.SqlTermS(QStringLiteral("SF_ObjectCommand")); });
    int commandType = ado::adCmdText;
    if (!text.isEmpty()) {
        commandType = routine ? ado::adCmdStoredProc : ado::adCmdText;
    } else if (type == otSequence) {
        // Names read from the database stand in literals: their apostrophes
        // are doubled so that they cannot end the literal.
        const CNode schema = node.Schema();
        text = Global::FormatText(
            QStringLiteral("SELECT * FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER='{0}' AND "
                           "SEQUENCE_NAME='{1}'"),
            {literalText(schema.isNothing() ? QString() : schema.Caption()), literalText(name)});
    } else if (routine) {
        text = con.DecorateName(name);
        const CNode parent = node.Parent();
        if (!parent.isNothing() && parent.typ() == ntObject) {
            QString package;
            vb::resumeNext([&] { package = vb::CStr(Global::GetNodeTag(parent.Node, tsDbName)); });
            text = con.DecorateName(package) + QLatin1Char('.') + text;
        }
        const CNode schema = node.Schema();
        if (!schema.isNothing())
            text = con.DecorateName(schema.Caption()) + QLatin1Char('.') + text;
        commandType = ado::adCmdStoredProc;
    } else {
        text = name;
    }

    bool writeOut = false;
    bool withParameters = commandType == ado::adCmdStoredProc;
    ado::CommandPtr command;
    std::optional<vb::ErrInfo> refusal;
    if (!withParameters) {
        try {
            rs->Open(vb::Variant(text), vb::Variant::missing(), -1, -1, commandType);
        } catch (...) {
            vb::takeCurrentException();
            const std::int32_t number = vb::Err().Number();
            if (number != ErrNoValueForParameters && number != ErrSyntax) {
                fail();
                return false;
            }
            refusal = vb::Err().info();
            vb::Err().Clear();
            withParameters = true;
        }
    }
    if (withParameters) {
        if (!askParameters(con.AdoConnection(), text, commandType, rs, writeOut, command, refusal))
            return false;
        try {
            if (writeOut)
                Global::WriteOutParameters(m_table.Caption(), command->Parameters());
            handOver(dvw, rs);
        } catch (...) {
            vb::takeCurrentException();
            fail();
            return false;
        }
        return true;
    }
    m_ignoreErrors = true;
    vb::resumeNext([&] { handOver(dvw, rs); });
    vb::Err().Clear();
    return true;
}

bool Opening::askParameters(const ado::ConnectionPtr &con, const QString &text, int type,
                            const ado::RecordsetPtr &rs, bool &writeOut, ado::CommandPtr &command,
                            const std::optional<vb::ErrInfo> &refusal) {
    command = std::make_shared<ado::Command>();
    command->setActiveConnection(con);
    command->setCommandText(text);
    command->setCommandType(type);
    const CConnection connection = m_table.Connection();
    const QString term = QStringLiteral("SV_ObjectArguments") + CNode(m_table.Node).Kind();
    QString query;
    vb::resumeNext([&] { query = connection.SqlTerm(term); });
    if (query.isEmpty()) {
        vb::resumeNext([&] { command->Parameters()->Refresh(); });
    } else {
        vb::resumeNext([&] {
            const ado::RecordsetPtr rows =
                connection.run(connection.SqlTermStatement(term, m_table.ObjectParameters(false)));
            for (; !rows->EOF_(); rows->MoveNext()) {
                auto parameter = std::make_shared<ado::Parameter>();
                vb::resumeNext([&] {
                    auto column = [&](int i) {
                        return rows->Fields()->Item(vb::Variant(std::int32_t(i)))->Value();
                    };
                    parameter->setName(vb::CStr(column(0)));
                    parameter->setType(vb::CInt(column(1)));
                    const vb::Variant size = column(2);
                    parameter->setSize(size.isNull() ? 0 : vb::CLng(size));
                    if (const int direction = directionOf(column(3)); direction > 0)
                        parameter->setDirection(direction);
                });
                command->Parameters()->Append(parameter);
            }
        });
    }
    vb::Err().Clear();
    // A text refused for another reason than missing values has nothing to
    // ask: the engine's refusal is the answer.
    if (refusal) {
        std::int32_t count = 0;
        vb::resumeNext([&] { count = command->Parameters()->Count(); });
        if (count == 0) {
            vb::Err().set(*refusal);
            fail();
            return false;
        }
    }
    const std::int32_t answer = Global::AskCmdParameters(command->Parameters());
    if (answer == 0) {
        abandon();
        return false;
    }
    writeOut = answer == 2;
    try {
        rs->Open(vb::Variant(std::static_pointer_cast<com::Object>(command)));
    } catch (...) {
        vb::takeCurrentException();
        fail();
        return false;
    }
    return true;
}

// What a command that gave no rows did: a statement that changes rows says
// how many it touched, where the engine tells.
QString executedText(const CTable &table) {
    const QString executed = QStringLiteral("Command executed");
    if (table.ObjectType() != otCommand)
        return executed;
    static const QStringList changingRows{QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                          QStringLiteral("DELETE"), QStringLiteral("REPLACE"),
                                          QStringLiteral("MERGE"),  QStringLiteral("WITH")};
    std::int64_t touched = -1;
    vb::resumeNext([&] {
        if (!changingRows.contains(Global::FirstSqlWord(table.DbTableName())))
            return;
        if (const ado::ConnectionPtr con = table.Connection().AdoConnection())
            touched = ado::RecordsAffectedByLastOpen(*con);
    });
    vb::Err().Clear();
    if (touched < 0)
        return executed;
    return touched == 1 ? executed + QStringLiteral(": 1 row affected")
                        : executed + QStringLiteral(": %1 rows affected").arg(touched);
}

bool Opening::finish() {
    const com::ObjectPtr dvw = m_window->dvw1();
    ado::RecordsetPtr rs;
    {
        const vb::ErrInfo before = vb::Err().info();
        vb::resumeNext([&] { rs = get(dvw, u"Recordset").objectAs<ado::Recordset>(); });
        vb::Err().set(before);
    }
    if (!rs || rs->State() == ado::adStateClosed) {
        // The command has ended: what it did is said, nothing opens.
        status(QString());
        forms::MsgBox(executedText(m_table), forms::vbOKOnly | forms::vbInformation,
                      m_table.Caption());
        abandon();
        return false;
    }
    m_window->setCaption(m_table.Node->Text());
    WindowCaptions::Update();
    show();
    return true;
}

void Opening::show() {
    if (m_dontShow) {
        status(QString());
        return;
    }
    MainWindowHost *host = gMainWindow();
    if (host && host->widget() && host->widget()->isVisible())
        m_window->showInFront();
    const forms::NodePtr node = m_table.Node;
    const int image = Global::OpenImage(vb::CInt(node->Image()));
    node->setImage(image);
    vb::resumeNext([&] { Global::SetNodeTag(node, tsIsOpen, true); });
    // The window's own icon is the open table's; other objects show theirs.
    m_window->setIcon(m_tree.tv1()->ImageList()->icon(std::int16_t(image)));
    if (m_tree.nodeClick)
        m_tree.nodeClick(node);
    status(QString());
}

} // namespace

void CTree::OpenTbl(const CTable &ctb, bool fDontShow, const std::shared_ptr<ado::Recordset> &rec,
                    const QString &strFilter) {
    std::make_shared<Opening>(*this, ctb, fDontShow, rec, strFilter)->run();
}

void CTree::OpenTbl() {
    OpenTbl(CTable());
}

} // namespace tessary

// Connections beyond file databases: opening from connection files or from
// the connection dialog, and File > New > OLE DB Connection, Save, Save as
// and Properties.
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/mdiform1_files_p.h"
#include "tessary/shell/mdiform1_p.h"

#include "tessary/model/connection/connections.h"
#include "tessary/model/connection/maketree.h"
#include "tessary/model/general/outsidehelpers.h"
#include "tessary/model/general/viewmodes.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/shell/connectionfile.h"

#include "platform/ado/error.h"
#include "platform/ado/odbcdatasources.h"
#include "platform/forms/app.h"
#include "platform/forms/datalinks.h"
#include "platform/forms/mousepointer.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/screen.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QStringList>

namespace tessary {

namespace {

const QString openTitle = QStringLiteral("Open Connection");
// The section of the program's help on connecting to a server.
constexpr int helpContextConnecting = 104;

vb::Variant providerProperty(const ado::ConnectionPtr &connection, const QString &name) {
    vb::Variant value;
    vb::resumeNext([&] {
        if (auto p = connection->Properties()->find(name))
            value = p->Value();
    });
    return value;
}

// Asks the password of a connection whose file keeps none; the box never
// shows what is typed. Nothing when the user cancelled.
std::optional<QString> askPassword(QWidget *owner, const QString &user, const QString &title) {
    QInputDialog box(owner);
    box.setObjectName(QStringLiteral("frmLogin"));
    box.setWindowTitle(openTitle);
    box.setLabelText(title.isEmpty() ? QStringLiteral("Password for %1:").arg(user)
                                     : QStringLiteral("Password for %1 (%2):").arg(user, title));
    box.setTextEchoMode(QLineEdit::Password);
    if (forms::showModal(&box) != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

// The server refused the user or the password (as opposed to a server out
// of reach or a connection string it does not understand).
bool refusedLogin(const ado::ConnectionPtr &connection) {
    const ado::ErrorsPtr errors = connection->Errors();
    if (!errors)
        return false;
    for (const ado::ErrorPtr &error : *errors) {
        const QString state = error->SQLState();
        // 28P01: the password of a PostgreSQL server; 1045: a MariaDB's
        // "Access denied", which some drivers give no state of its own.
        if (state.startsWith(QStringLiteral("28")) || error->NativeError() == 1045)
            return true;
        // Some drivers give every failed connect the state 08001; the
        // server's own words then tell a refused password.
        if (state == QLatin1String("08001") &&
            error->Description().contains(QStringLiteral("password authentication failed"),
                                          Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The title a connection gets when its file names none: the engine, where
// it is, its database and its user, so that two connections to one server
// (other databases, other users) are told apart. What the connection does
// not know (a failed open knows little) is left out with its label; nothing
// known gives an empty title, which the next open composes anew.
QString composedTitle(const ado::ConnectionPtr &connection, bool opened) {
    const QString dbms = vb::CStr(providerProperty(connection, QStringLiteral("DBMS Name")));
    const QString source = vb::CStr(providerProperty(connection, QStringLiteral("Data Source")));
    QString database;
    if (opened)
        vb::resumeNext([&] { database = connection->DefaultDatabase(); });
    vb::Err().Clear();
    QString userId = vb::CStr(providerProperty(connection, QStringLiteral("User ID")));
    if (userId.isEmpty())
        userId = ConnectionFile::userOf(connection->ConnectionString());
    if (dbms.isEmpty() && source.isEmpty() && database.isEmpty())
        return {};
    QStringList parts;
    if (!source.isEmpty())
        parts << QStringLiteral("Connection: ") + source;
    if (!database.isEmpty() && database != source)
        parts << QStringLiteral("Database: ") + database;
    if (!userId.isEmpty())
        parts << QStringLiteral("User: ") + userId;
    if (dbms.isEmpty())
        return parts.join(QStringLiteral("  "));
    return parts.isEmpty() ? dbms : dbms + QStringLiteral(": ") + parts.join(QStringLiteral("  "));
}

// Tells why a connection did not open. A driver's error names no help of
// its own: Help then explains what a failed connection leaves the user to
// do.
void tellOpenFailure(const vb::ErrInfo &failure) {
    const bool ownHelp = !failure.helpFile.isEmpty();
    forms::MsgBox(failure.description, forms::vbCritical | forms::vbMsgBoxHelpButton, openTitle,
                  ownHelp ? failure.helpFile : forms::App().HelpFile(),
                  ownHelp ? failure.helpContext : helpContextConnecting);
}

} // namespace

frmConnProps *MDIForm1::connPropsDialog() {
    if (!df->connProps) {
        df->connProps = std::make_unique<frmConnProps>(this);
        df->connProps->openConnectionFile = [this](const QString &file) {
            OpenConnection(QString(), 3, file, false);
        };
        df->connProps->isProfessionalMode = [] { return Global::IsProfessionalMode(); };
        // A connection opened while the program runs leaves the view modes
        // of every other connection as the user set them.
        df->connProps->setProfessionalMode = [this](bool on) {
            if (d->openingStartFiles)
                Global::SetProfessionalMode(on);
        };
    }
    return df->connProps.get();
}

std::int32_t MDIForm1::OpenConnection(const QString &strProvider, std::int32_t cursorLocation,
                                      const QString &strConnFile, bool fFromTemplate) {
    auto connection = std::make_shared<ado::Connection>();
    vb::resumeNext([&] {
        if (!strProvider.isEmpty())
            connection->setProvider(strProvider);
    });
    vb::Variant P;
    vb::Variant T;
    QString title;
    QString loginPrompt;
    if (!strConnFile.isEmpty() || fFromTemplate) {
        P = connPropsDialog()->ReadConnProps(strConnFile);
        if (!P.isArray())
            return 0;
        T = P;
        T.at(cpFileName) = QString();
        title = vb::CStr(P.at(cpTitle));
        QString text = vb::CStr(P.at(cpConnectionString));
        // A file from someone else names no library for the driver manager
        // to load into the program: only a driver it has registered.
        if (const QString refusal = ado::odbcDriverRefusal(text); !refusal.isEmpty()) {
            forms::MsgBox(refusal, forms::vbCritical, openTitle);
            return 0;
        }
        if (text.isEmpty()) {
            forms::DataLinks links;
            links.setHWnd(this);
            if (ado::ConnectionPtr prompted = links.PromptNew())
                text = prompted->ConnectionString();
            if (text.isEmpty())
                return 0;
        }
        T.at(cpConnectionString) = ConnectionFile::withoutSecrets(text);
        connection->setConnectionString(text);
        loginPrompt = vb::CStr(P.at(cpLoginPrompt));
        vb::resumeNext([&] {
            connection->Properties()
                ->Item(QStringLiteral("Prompt"))
                ->setValue(vb::CLng(loginPrompt));
        });
        QString cursor = vb::CStr(P.at(cpCursor));
        if (cursor.isEmpty())
            cursor = forms::MsgBox(QStringLiteral("Do you want to use a server cursor?"),
                                   forms::vbYesNo | forms::vbQuestion, openTitle) == forms::vbYes
                         ? QStringLiteral("2")
                         : QStringLiteral("3");
        T.at(cpCursor) = cursor;
        vb::resumeNext([&] { connection->setCursorLocation(vb::CLng(cursor)); });
    } else {
        connection->setCursorLocation(cursorLocation);
        vb::resumeNext([&] {
            connection->Properties()->Item(QStringLiteral("Prompt"))->setValue(std::int32_t(1));
        });
    }

    vb::Err().Clear();
    forms::Screen().setMousePointer(forms::vbHourglass);
    bool opened = vb::resumeNext([&] { connection->Open(); });
    vb::ErrInfo failure = vb::Err().info();
    // A file keeps no password: the user gives it at the open that needs
    // it. A password the server refused (typed in the connection dialog or
    // in the password box) is told and asked again at once, before anything
    // else is offered; Cancel there goes on to the connection's properties.
    bool failureTold = false;
    const QString user = ConnectionFile::userOf(connection->ConnectionString());
    const bool hasSecret = ConnectionFile::withoutSecrets(connection->ConnectionString()) !=
                           connection->ConnectionString();
    if (!opened && !user.isEmpty() && (!hasSecret || refusedLogin(connection))) {
        forms::Screen().setMousePointer(forms::vbDefault);
        if (hasSecret) {
            tellOpenFailure(failure);
            failureTold = true;
            // The refused password goes; the one typed next takes its place.
            vb::resumeNext([&] {
                connection->setConnectionString(
                    ConnectionFile::withoutSecrets(connection->ConnectionString()));
            });
        }
        while (const std::optional<QString> password =
                   askPassword(this, user, title.isEmpty() ? strConnFile : title)) {
            vb::Err().Clear();
            forms::Screen().setMousePointer(forms::vbHourglass);
            opened = vb::resumeNext([&] { connection->Open(QString(), QString(), *password); });
            forms::Screen().setMousePointer(forms::vbDefault);
            failure = vb::Err().info();
            failureTold = false;
            if (opened || !refusedLogin(connection))
                break;
            tellOpenFailure(failure);
            failureTold = true;
        }
    }
    vb::Err().Clear();

    if (title.isEmpty())
        title = composedTitle(connection, opened);
    if (P.isArray()) {
        P.at(cpTitle) = title;
        T.at(cpTitle) = title;
        if (opened)
            T.at(cpConnectionString) =
                ConnectionFile::withoutSecrets(connection->ConnectionString());
    }
    forms::Screen().setMousePointer(forms::vbDefault);

    if (!opened) {
        if (!failureTold)
            tellOpenFailure(failure);
        vb::Variant edit = strConnFile.isEmpty() ? T : P;
        if (!edit.isArray())
            edit = Global::NewConnProps();
        // OK in the dialog opens the connection again from the file it
        // wrote; Cancel gives the connection up. Either way no closed
        // connection is left in the tree: it would have no branch to show,
        // and nothing would tell it from one that works.
        connPropsDialog()->Pop(true, edit);
        return 0;
    }
    vb::Variant props = fFromTemplate ? T : P;
    if (!props.isArray()) {
        props = Global::NewConnProps();
        props.at(cpTitle) = title;
        props.at(cpConnectionString) =
            ConnectionFile::withoutSecrets(connection->ConnectionString());
    }
    const std::int32_t filled =
        MakeTree(QString(), QString(), QString(), connection, props,
                 strConnFile.isEmpty() ? vb::Variant() : vb::Variant(QStringLiteral("conn")));
    setStatusText(QString()); // the tree's progress texts end with the open
    if (gTree()) {
        vb::resumeNext([&] {
            const forms::NodePtr active = gTree()->tv1()->SelectedItem();
            const QString database = connection->DefaultDatabase();
            if (active && !database.isEmpty())
                gTree()->SelectNode(active->Key() + KeySeparator + database);
        });
        vb::resumeNext([&] {
            const forms::NodePtr active = gTree()->tv1()->SelectedItem();
            const QString userName =
                vb::CStr(providerProperty(connection, QStringLiteral("User Name")));
            if (active && !userName.isEmpty())
                gTree()->SelectNode(active->Key() + KeySeparator + userName);
        });
        vb::resumeNext([&] {
            if (const forms::NodePtr active = gTree()->tv1()->SelectedItem())
                active->setExpanded(true);
        });
    }
    return filled;
}

void MDIForm1::mnuFNOleDbConnection_Click() {
    OpenConnection(QString(), 0, QString(), true);
}

void MDIForm1::mnuFSave_Click() {
    if (!gTree())
        return;
    if (const forms::NodePtr node =
            Global::FindNodeOfType(gTree()->tv1()->SelectedItem(), ntConnection))
        saveConnection(node);
}

// Writes a connection's changed parameters to its connection file (asking
// for the file when it has none); false when nothing was written.
bool MDIForm1::saveConnection(const forms::NodePtr &node) {
    vb::Variant props;
    bool changed = false;
    vb::resumeNext([&] {
        changed = vb::CBool(Global::GetNodeTag(node, tsChanged));
        props = Global::GetNodeTag(node, tsConnProps);
    });
    if (!changed || !props.isArray())
        return false;
    if (!connPropsDialog()->WriteConnProps(props))
        return false;
    Global::SetNodeTag(node, tsConnProps, props);
    Global::SetNodeTag(node, tsFileType, QStringLiteral("conn"));
    Global::SetNodeTag(node, tsChanged, false);
    return true;
}

void MDIForm1::mnuFSaveAs_Click() {
    connPropsDialog()->Pop(false);
}

void MDIForm1::mnuFProperties_Click() {
    if (!gTree())
        return;
    const forms::NodePtr node = gTree()->tv1()->SelectedItem();
    if (!node || Global::NodeTypeOf(node) == ntRoot)
        return;
    const bool shown = vb::resumeNext([&] {
        // The connection number: the digits after the key's first character.
        const QString key = node->Key();
        qsizetype end = 1;
        while (end < key.size() && key.at(end).isDigit())
            ++end;
        const int number = key.mid(1, end - 1).toInt();
        std::vector<ado::ConnectionPtr> &connections = gConnections();
        if (number <= 0 || std::size_t(number) >= connections.size() || !connections[number])
            return;
        com::ObjectPtr object = connections[number];
        Global::PropertiesDialog().Show(object);
        if (auto connection = std::dynamic_pointer_cast<ado::Connection>(object))
            connections[number] = connection;
    });
    if (!shown)
        vb::Err().Clear();
}

} // namespace tessary

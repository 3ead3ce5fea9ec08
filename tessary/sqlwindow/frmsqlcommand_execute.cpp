// Running the design of an object against its database: the text as typed
// (wrapped for the engines that run a block only through their dynamic SQL
// package), the errors of the run in the error pane, and the tree's schema
// read again so that the object shows as it now is.
#include "tessary/sqlwindow/frmsqlcommand_p.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/command.h"
#include "platform/ado/error.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/dialect/sqlterm.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/schema/providerkey.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/sqlwindow/opencommand.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace tessary {

namespace {

const QString oracleProvider = QStringLiteral("OraOLEDB.Oracle.1");
constexpr std::int32_t noResultStatus = 0x40EC9; // a block that returns no rows

// The text as a literal of an anonymous block that parses and runs it, so
// that line breaks, backslashes and quotes reach the database unchanged.
QString oracleBlock(QString text) {
    text.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    text.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    text.replace(QLatin1String("'"), QLatin1String("''"));
    return QStringLiteral("DECLARE PROCEDURE EXEMOD2 (cmd in  varchar2) is "
                          "c varchar2(16000); "
                          "l_n number; "
                          "l_cursor    integer default dbms_sql.open_cursor; "
                          "BEGIN "
                          "c := replace(replace(replace(cmd,'\\\\',chr(1)),'\\n',chr(10)),chr(1),"
                          "'\\');"
                          "dbms_sql.parse( l_cursor, c, dbms_sql.native );"
                          "l_n := dbms_sql.execute(l_cursor);"
                          "dbms_sql.close_cursor(l_cursor);"
                          "end;"
                          "BEGIN EXEMOD2('") +
           text + QStringLiteral("'); END;");
}

} // namespace

QString frmSqlCommandPrivate::executionErrors(const ado::ConnectionPtr &connection,
                                              std::int32_t skipped, const QString &raised) {
    QStringList lines;
    if (!raised.isEmpty())
        lines << raised;
    vb::resumeNext([&] {
        for (const ado::ErrorPtr &e : *connection->Errors())
            if (e->Number() != skipped)
                lines << e->Description();
    });
    vb::Err().Clear();
    return lines.join(QLatin1String("\r\n"));
}

QString frmSqlCommandPrivate::replaceObject(const ado::ConnectionPtr &con, const QString &text,
                                            const TermStatement &keep, const TermStatement &drop) {
    QString step;
    int level = 0;
    try {
        // What goes with the object when it is dropped, read before.
        QStringList kept;
        if (!keep.sql.isEmpty()) {
            const ado::RecordsetPtr rs = con->Execute(keep.sql, keep.values);
            for (; rs && !rs->EOF_(); rs->MoveNext())
                kept << vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value());
        }
        // One transaction: a create that fails leaves the object as it was.
        level = con->BeginTrans();
        // From here the transaction ends as the engine ends it (its commit
        // or the rollback below), not at a cancel between two statements.
        con->jobWrote();
        con->Execute(drop.sql, drop.values);
        con->Execute(text);
        for (const QString &statement : kept) {
            step =
                QStringLiteral("Nothing was changed: this, which the old object had, could not be "
                               "made again after it:\r\n%1\r\n")
                    .arg(statement);
            con->Execute(statement);
        }
        con->CommitTrans();
        return QString();
    } catch (const vb::VbError &e) {
        if (level > 0)
            vb::resumeNext([&] { con->RollbackTrans(); });
        vb::Err().Clear();
        return step + e.description();
    }
}

// A command file opened into a design window defines no object: it runs as
// Open Command/SQL runs a text, off the window's thread with the window busy
// (Escape, Cancel or closing the window stops it on the engine), its rows in
// a table window under a new temporary command, while this window keeps the
// file's text for the next run; a refusal shows in the error pane.
void frmSqlCommandPrivate::runOpenedCommand(const ado::ConnectionPtr &con, const QString &text) {
    if (running)
        return;
    const ado::RecordsetPtr rec = ado::Recordset::create();
    const QPointer<frmSqlCommand> window(q);
    // The window may go while the statement runs: where its rows go is kept
    // apart from it.
    const CConnection place = connection;
    const auto showRows = [place, text, rec] {
        QString caption = QStringLiteral("Untitled");
        vb::resumeNext([&] { caption = place.NextCommandCaption(caption); });
        vb::Err().Clear();
        ShowCommandResult(place, caption, text, rec);
    };
    // The statement's end, as a continuation of the event loop.
    const auto ended = [window, showRows](std::exception_ptr error) {
        QString errors;
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const vb::VbError &e) {
                errors = frmSqlCommand::failedText(e);
            }
        }
        vb::Err().Clear();
        // Closed while it ran: a statement that was stopped has nothing to
        // show and nowhere to show it; one that ended before it could be
        // stopped has done its work, and its rows show as they would have.
        if (!window || !window->d->running) {
            if (errors.isEmpty())
                showRows();
            return;
        }
        frmSqlCommandPrivate *const d = window->d.get();
        d->setBusy(false);
        d->cancelRunner = {};
        errors.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        d->txtError->setPlainText(errors);
        d->txtError->setVisible(!errors.isEmpty());
        vb::resumeNext([&] { d->layout(); });
        vb::Err().Clear();
        if (errors.isEmpty())
            showRows();
    };
    setBusy(true);
    try {
        rec->setCursorType(ado::adOpenKeyset);
        rec->setLockType(con->Mode() == ado::adModeRead ? ado::adLockReadOnly
                                                        : ado::adLockOptimistic);
        const ado::JobPtr job = rec->OpenJob(vb::Variant(text), vb::Variant(con), -1, -1,
                                             ado::adAsyncFetch | ado::adAsyncExecute, ended);
        cancelRunner = [job] {
            if (job)
                job->cancel();
        };
    } catch (...) {
        ended(std::current_exception());
    }
}

bool frmSqlCommandPrivate::confirmOtherName() {
    const QString loaded = loadedObjectName;
    if (!objectLinked || newObject || variantIndex != 1 || loaded.isEmpty())
        return true;
    const bool named = vb::resumeNext([&] { DetectObjectName(false); });
    vb::Err().Clear();
    const QString textName = objectName;
    if (!named || textName == loaded)
        return true;
    const QString kind = Global::ObjectTypeName(objectType).toLower();
    return forms::MsgBox(QStringLiteral("The text now names the %1 \"%2\", not \"%3\", which was "
                                        "loaded.\n\n\"%2\" will be made (a %1 of that name is "
                                        "replaced) and \"%3\" stays as it is.\n\n"
                                        "Do you want to go on?")
                             .arg(kind, textName, loaded),
                         forms::vbYesNo | forms::vbQuestion | forms::vbDefaultButton2,
                         q->windowTitle()) == forms::vbYes;
}

void frmSqlCommandPrivate::executeDesign() {
    if (running)
        return;
    ado::ConnectionPtr con;
    vb::resumeNext([&] { con = connection.AdoConnection(); });
    vb::Err().Clear();
    if (!con)
        return;
    if (!objectLinked && variantIndex == 0) {
        runOpenedCommand(con, CommandTextWithVariant());
        return;
    }
    if (!confirmOtherName())
        return;
    // The create or alter clause of the variant goes in front of the text.
    QString text = CommandTextWithVariant();
    QString providerKey;
    vb::resumeNext([&] { providerKey = ProviderKey(con); });
    std::int32_t skipped = 0;
    if (providerKey == oracleProvider) {
        text = oracleBlock(text);
        skipped = noResultStatus;
    } else {
        // The engines keep the line breaks of a body as they get them.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    vb::Err().Clear();
    vb::resumeNext([&] { con->Errors()->Clear(); });
    vb::Err().Clear();
    const bool oracle = providerKey == oracleProvider || providerKey == QLatin1String("MSDAORA.1");
    if (variantIndex == 2 && !dropTerm.isEmpty()) {
        // The engine has no statement that alters such an object; sending
        // one would only bring its syntax error back.
        const QString kind = Global::ObjectTypeName(objectType).toLower();
        designRan(QStringLiteral("This database alters no %1 in place: run the Auto variant, "
                                 "which drops the %1 and creates it again.")
                      .arg(kind));
        return;
    }
    // What the job runs is made here: the statements of the dialect, and
    // the object the text names now (the user may have renamed it, and the
    // object of that name is the one replaced).
    struct Run {
        bool replace = false;
        TermStatement keep;
        TermStatement drop;
        QString raised;   // the failure the job met
        QString compiled; // the engine's compilation errors of the object
    };
    const auto run = std::make_shared<Run>();
    if (variantIndex == 1 && !newObject && !dropTerm.isEmpty()) {
        if (!vb::resumeNext([&] { DetectObjectName(false); })) {
            const QString why = vb::Err().Description();
            vb::Err().Clear();
            designRan(why);
            return;
        }
        const TermParameters names{{QStringLiteral("SqlName"), objectSqlName},
                                   {QStringLiteral("ObjectName"), objectName},
                                   {QStringLiteral("Schema"), schemaName}};
        run->replace = true;
        if (!keepTerm.isEmpty())
            vb::resumeNext([&] { run->keep = connection.SqlTermStatement(keepTerm, names); });
        vb::resumeNext([&] { run->drop = connection.SqlTermStatement(dropTerm, names); });
        vb::Err().Clear();
    }
    const QString owner = node.Schema().isNothing() ? QString() : node.Schema().Caption();
    const QString name = objectName;
    const QPointer<frmSqlCommand> window(q);
    setBusy(true);
    try {
        const ado::JobPtr job = con->start(
            [con, text, run, oracle, owner, name] {
                if (run->replace) {
                    run->raised = replaceObject(con, text, run->keep, run->drop);
                } else {
                    auto command = std::make_shared<ado::Command>();
                    command->setCommandType(ado::adCmdText);
                    command->setCommandText(text);
                    try {
                        command->setActiveConnection(con);
                        command->Execute(nullptr, vb::Variant::missing(), -1);
                    } catch (const vb::VbError &e) {
                        run->raised = e.description();
                    }
                }
                if (!oracle)
                    return;
                // The compilation errors of the object, one line each.
                vb::resumeNext([&] {
                    auto query = std::make_shared<ado::Command>();
                    query->setActiveConnection(con);
                    query->setCommandText(QStringLiteral(
                        "SELECT LINE,POSITION,TEXT FROM ALL_ERRORS WHERE OWNER=? AND NAME=?"));
                    query->Parameters()->Append(query->CreateParameter(
                        QString(), ado::adVarWChar, ado::adParamInput, 128, owner));
                    query->Parameters()->Append(query->CreateParameter(
                        QString(), ado::adVarWChar, ado::adParamInput, 128, name));
                    ado::RecordsetPtr rs = query->Execute();
                    while (rs && !rs->EOF_()) {
                        ado::FieldsPtr f = rs->Fields();
                        QString message = vb::CStr(f->Item(std::int32_t(2))->Value());
                        message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
                        message.replace(QLatin1String("\n"), QLatin1String("\r\n"));
                        if (!run->compiled.isEmpty())
                            run->compiled += QLatin1String("\r\n");
                        run->compiled += vb::CStr(f->Item(std::int32_t(0))->Value()) +
                                         QLatin1Char('/') +
                                         vb::CStr(f->Item(std::int32_t(1))->Value()) +
                                         QLatin1Char('\t') + message;
                        rs->MoveNext();
                    }
                });
                vb::Err().Clear();
            },
            [window, con, run, skipped](std::exception_ptr error) {
                if (!window || !window->d->running)
                    return;
                frmSqlCommandPrivate *const d = window->d.get();
                // The window stays busy while the tree is read again
                // (designRan): one user action, to its end.
                d->cancelRunner = {};
                QString raised = run->raised;
                if (error) {
                    try {
                        std::rethrow_exception(error);
                    } catch (const vb::VbError &e) {
                        raised = e.number() == ado::adErrOperationCancelled
                                     ? frmSqlCommand::cancelledText(e)
                                     : e.description();
                    }
                }
                QString errors = run->replace ? raised : d->executionErrors(con, skipped, raised);
                if (!run->compiled.isEmpty())
                    errors +=
                        (errors.isEmpty() ? QString() : QStringLiteral("\r\n")) + run->compiled;
                d->designRan(errors);
            },
            q, ado::JobWrites);
        cancelRunner = [job] {
            if (job)
                job->cancel();
        };
    } catch (const vb::VbError &e) {
        setBusy(false);
        designRan(e.description());
    }
}

void frmSqlCommandPrivate::designRan(QString errors) {
    // The text may now name another object than the one loaded.
    vb::resumeNext([&] { DetectObjectName(false); });
    vb::Err().Clear();
    errors.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Refused before anything reached the engine: the tree has nothing new
    // to show.
    if (!running) {
        designShown(errors, false);
        return;
    }

    // The object's schema is read again, as the tree reads a level (a job of
    // the connection; Escape stops it), and the object is selected once it
    // shows. The object may not exist after a failed create, so every step
    // here may fail, and ends in designShown all the same.
    const QPointer<frmSqlCommand> window(q);
    const auto shown = [window, errors](bool objectSelected) {
        if (window)
            window->d->designShown(errors, objectSelected);
    };
    // The window's node may be gone from the tree by now (its level read
    // again meanwhile): there is then nothing to show it at.
    QString nodeKey;
    bool withoutSchemas = false;
    vb::resumeNext([&] {
        if (gTree() && !node.isNothing()) {
            nodeKey = node.Node->Key();
            withoutSchemas = node.Schema().isNothing();
        }
    });
    vb::Err().Clear();
    if (nodeKey.isEmpty()) {
        shown(false);
        return;
    }
    std::optional<CNode> schema;
    vb::resumeNext([&] {
        schema = node.FindSchema(schemaName);
        // A text that names no schema made its object where the window's
        // node is: in that node's schema, or in the catalog of engines
        // without schemas.
        if (!schema && schemaName.isEmpty())
            schema = node.Schema().isNothing() ? node.Catalog(true) : node.Schema();
    });
    vb::Err().Clear();
    cancelRunner = [connectionNode = connection.Node] {
        DataBases::ReadCancel(CNode(connectionNode));
    };
    const auto readSchema = [window, nodeKey, shown](std::optional<CNode> schema) {
        if (!window || !schema || schema->isNothing()) {
            shown(false);
            return;
        }
        const QString schemaKey = schema->Node->Key();
        DataBases::ReadNode(
            *schema,
            [window, nodeKey, schemaKey, shown](bool) {
                vb::Err().Clear();
                CTree *tree = gTree();
                const forms::NodePtr again = tree ? tree->Nodes().find(schemaKey) : nullptr;
                if (!window || !again) {
                    shown(false);
                    return;
                }
                frmSqlCommandPrivate *const d = window->d.get();
                if (const forms::NodePtr n = tree->Nodes().find(nodeKey))
                    d->node.Node = n;
                CNode(again).FindObjectThen(
                    d->objectName, d->objectType, [window, shown](std::optional<CNode> object) {
                        // The window closed meanwhile: the tree stays as the
                        // user left it.
                        if (!window)
                            return;
                        bool objectSelected = false;
                        vb::resumeNext([&] {
                            CTree *tree = gTree();
                            if (!object || !tree)
                                return;
                            tree->SelectNode(vb::Variant(object->Node->Key()));
                            objectSelected = tree->ActiveTable().Node == object->Node;
                        });
                        vb::Err().Clear();
                        shown(objectSelected);
                    });
            },
            DataBases::ReadFor::Lookup);
    };
    // Engines without schemas name the database where a schema stands.
    if (!schema && withoutSchemas) {
        CNode(connection.Node).FindObjectThen(schemaName, otNone, readSchema);
        return;
    }
    readSchema(schema);
}

void frmSqlCommandPrivate::designShown(const QString &errors, bool objectSelected) {
    if (running)
        setBusy(false);
    cancelRunner = {};
    txtError->setPlainText(errors);
    txtError->setVisible(!errors.isEmpty());
    // A create that failed leaves the object still to be created.
    if (errors.isEmpty()) {
        newObject = false;
        loadedObjectName = objectName;
    }
    vb::resumeNext([&] { SetVariant(variantIndex); });
    if (!errors.isEmpty()) {
        vb::resumeNext([&] { layout(); });
        return;
    }
    // The design as the database now keeps it; only the object just run,
    // never whatever else the tree has selected.
    if (objectSelected)
        q->PopDesign(objectType, QString());
    else
        q->setDirty(false);
}

} // namespace tessary

// The design mode's object: loading its source into the window with the
// create clause cut off and the variant strip set, the object's state in the
// status bar, and finding the object's name and schema in the text.
#include "tessary/sqlwindow/frmsqlcommand_p.h"

#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/sqlwindow/objectdesign.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextCursor>

namespace tessary {

namespace {

// The object's state as the status bar shows it: the first row's first two
// columns (the time of the last change and the state, where the engine
// keeps them).
QString statusText(const CConnection &connection, const TermStatement &query) {
    const ado::RecordsetPtr rs = connection.run(query);
    if (!rs || rs->EOF_())
        vb::raiseError(3021);
    const ado::FieldsPtr fields = rs->Fields();
    QStringList parts;
    for (int i = 0; i < qMin(fields->Count(), 2); ++i) {
        const vb::Variant value = fields->Item(std::int32_t(i))->Value();
        parts << (value.isNull() ? QString() : vb::CStr(value));
    }
    rs->Close();
    return parts.join(QLatin1Char(' ')).trimmed();
}

} // namespace

void frmSqlCommand::PopDesign(std::int32_t eType, const QString &strSource) {
    CNode node;
    vb::resumeNext([&] {
        if (CTree *tree = gTree())
            node = strSource.isEmpty() ? CNode(tree->ActiveTable().Node) : tree->ActiveCNode();
    });
    ObjectDesign design(node, eType, strSource);
    const bool loaded = vb::resumeNext([&] { design.load(); });
    vb::Err().Clear();
    if (!loaded) {
        forms::MsgBox(QStringLiteral("The design can't be retrieved from the provider."),
                      forms::vbExclamation | forms::vbOKOnly);
        // A window made for this design and never shown goes again.
        if (!isVisible() && testAttribute(Qt::WA_DeleteOnClose))
            deleteLater();
        return;
    }

    d->objectLinked = true;
    d->objectName = design.objectName();
    d->schemaName.clear();
    d->newObject = design.isNew();
    d->loadedObjectName = d->newObject ? QString() : d->objectName;
    d->objectKeywords = design.keywords();
    d->prefixes[2] = design.alterPrefix();
    d->prefixes[3] = design.newPrefix();
    d->dropTerm = design.dropTerm();
    d->keepTerm = design.keepTerm();
    // Where the engine replaces an object by dropping it, the strip says so.
    d->txtVariant->setText(
        d->prefixes[3] + QStringLiteral("/ ") +
        (d->dropTerm.isEmpty() ? d->prefixes[2] : QStringLiteral("DROP + ") + d->prefixes[3]));
    d->txtVariant->setCursorPosition(0);
    d->actions.value(QStringLiteral("mnuSAppAlterSequenceTerms"))
        ->setVisible(design.offersAlterSequenceTerms());

    // The text is shown without its create clause, which the variant puts
    // back when it runs; one that does not start with it opens as unknown.
    QString text = frmSqlCommandPrivate::withCrLf(design.text());
    const QString prefix = design.createPrefix();
    const std::int32_t after = frmSqlCommandPrivate::StartsAfterComments(text, prefix);
    if (after < 1) {
        d->variantIndex = 0;
    } else {
        text = text.left(after - prefix.size() - 1) + text.mid(after - 1);
        d->variantIndex = 1;
    }
    d->cmdBack->hide();
    d->cmdNext->hide();
    d->StatusBar1->clearMessage();
    if (!design.statusQuery().sql.isEmpty())
        vb::resumeNext([&] {
            d->StatusBar1->showMessage(statusText(node.Connection(), design.statusQuery()));
        });
    vb::Err().Clear();
    Pop(QString(), QStringLiteral("Design {0}: {1}"), text, QString(), QString(), QString(),
        design.objectType());
}

void frmSqlCommandPrivate::DetectObjectName(bool insertSchema) {
    const QString text = txtSql->toPlainText();
    std::optional<ObjectNamePlace> place;
    vb::Variant parts;
    const bool found = vb::resumeNext([&] {
        place = FindObjectNamePlace(text, objectKeywords);
        if (!place)
            vb::raiseError(5);
        parts = connection.UndecoratedNameArray(text.mid(place->name));
        if (vb::CStr(parts.at(2)).isEmpty())
            vb::raiseError(5);
    });
    if (!found) {
        vb::Err().Clear();
        vb::raiseError(5, QStringLiteral("Can't find out the name of your object."));
    }
    objectName = vb::CStr(parts.at(2));
    schemaName.clear();
    objectSqlName = connection.DecorateName(objectName);
    vb::resumeNext([&] {
        const QString schemaPart = vb::CStr(parts.at(1));
        if (!schemaPart.isEmpty())
            objectSqlName = connection.DecorateName(schemaPart) + u'.' + objectSqlName;
        if (!schemaPart.isEmpty()) {
            // The user's own schema goes without saying.
            if (schemaPart != node.DefaultSchemaName())
                schemaName = schemaPart;
            return;
        }
        // A trigger lives in its table's schema, and engines that know
        // schemas of their own for triggers take them from there: its name
        // stays as written.
        if (!insertSchema || objectType == otTrigger)
            return;
        // Engines without schemas work in the database selected in the
        // tree, which the connection takes as its own.
        const CNode schema = node.Schema();
        const QString sqlName = schema.isNothing() ? QString() : schema.SqlName();
        if (sqlName.isEmpty())
            return;
        schemaName = schema.Caption();
        objectSqlName = sqlName + u'.' + objectSqlName;
        QTextCursor cursor(txtSql->document());
        cursor.setPosition(int(place->afterKeyword));
        cursor.setPosition(int(place->name), QTextCursor::KeepAnchor);
        cursor.insertText(sqlName + QLatin1Char('.'));
    });
    vb::Err().Clear();
    q->setDirty(dirty);
}

} // namespace tessary

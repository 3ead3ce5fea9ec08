/*
 * Shows the properties of a data access object in a modal grid and makes that dialog callable by
 * name. Show first has describe pick a title and a property collection from the object's run-time
 * type, then fills one row per property. Each value goes through textOf and then withoutSecrets,
 * so masking works on the final text. Nothing is kept between calls, and the grid is a snapshot
 * taken before the dialog opens.
 */
#include "outside/propertiesdialog.h"

#include "platform/ado/connection.h"
#include "platform/ado/connectionstring.h"
#include "platform/ado/field.h"
#include "platform/ado/property.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace CorvaneUtil {

namespace {

constexpr std::int32_t errTypeMismatch = 13;

struct Described {
    QString kind;
    ado::PropertiesPtr properties;
};

// Tries each supported type in turn. A null pointer fails every cast too, so it ends in the same
// error 13 as an unsupported object.
Described describe(const com::ObjectPtr &obj) {
    if (auto connection = std::dynamic_pointer_cast<ado::Connection>(obj))
        return {QStringLiteral("Connection"), connection->Properties()};
    if (auto recordset = std::dynamic_pointer_cast<ado::Recordset>(obj))
        return {QStringLiteral("Recordset"), recordset->Properties()};
    if (auto field = std::dynamic_pointer_cast<ado::Field>(obj))
        return {QStringLiteral("Field ") + field->Name(), field->Properties()};
    vb::raiseError(errTypeMismatch);
}

// The mask has a fixed length, so it does not tell how long the password is.
const QString hidden = QStringLiteral("********");

// Passwords are never shown: a password property is masked, and so is the
// password inside a connection string at any depth (an ODBC driver's
// completed one holds it).
QString withoutSecrets(const QString &name, const QString &text) {
    // An empty password stays empty, which lets the user see that none is set.
    if (ado::ConnectionString::isSecretKey(name))
        return text.isEmpty() ? text : hidden;
    return ado::ConnectionString::withSecretsMasked(text, hidden);
}

// A value as text; a value with no text form shows its kind.
QString textOf(const vb::Variant &value) {
    if (value.isNull())
        return QStringLiteral("Null");
    QString text;
    // A failed conversion must not disturb the caller's error state, so Err is saved here and put
    // back after the attempt.
    const vb::ErrInfo before = vb::Err().info();
    if (!vb::resumeNext([&] { text = vb::CStr(value); }))
        text = u'(' + vb::typeName(value) + u')';
    vb::Err().set(before);
    return text;
}

} // namespace

void PropertiesDialog::Show(com::ObjectPtr &obj) {
    const Described described = describe(obj);
    // The dialog lives on the stack and owns its child widgets, so they all go when Show returns.
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("frmProperties"));
    dialog.setWindowTitle(QStringLiteral("Properties of ") + described.kind);
    auto *layout = new QVBoxLayout(&dialog);
    auto *grid = new QTableWidget(&dialog);
    grid->setObjectName(QStringLiteral("grdProperties"));
    grid->setColumnCount(2);
    grid->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    // Without a property collection the grid keeps its headers and has no rows.
    if (described.properties) {
        // The rows must exist before setItem, which does not insert an item outside the grid's
        // range.
        grid->setRowCount(described.properties->Count());
        int row = 0;
        for (const ado::PropertyPtr &property : *described.properties) {
            grid->setItem(row, 0, new QTableWidgetItem(property->Name()));
            grid->setItem(
                row, 1,
                new QTableWidgetItem(withoutSecrets(property->Name(), textOf(property->Value()))));
            ++row;
        }
    }
    // Runs after the fill because the width is measured from the names present.
    grid->resizeColumnToContents(0);
    layout->addWidget(grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("cmdClose"));
    // The Close button has the reject role, so a click arrives as rejected.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(520, 420);
    forms::showModal(&dialog);
}

const com::DispatchTable *PropertiesDialog::dispatchTable() const {
    using namespace com;
    static const DispatchTable table{
        {QStringLiteral("Show"), 0x60030007, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             // Show takes a non-const reference, so the argument needs a named local.
             com::ObjectPtr obj = argument(a, 0).object();
             static_cast<PropertiesDialog &>(o).Show(obj);
             return {};
         }},
    };
    return &table;
}

} // namespace CorvaneUtil

/*
 * Shows a dialog that takes a connection string apart into boxes and puts it together again.
 * PromptNew opens it without a string, PromptEdit first calls fill; after OK both hand the result
 * of composed to the connection. Provider, user name and password have boxes of their own, and the
 * remaining pairs stay as text in source, which a click in the list of data sources rewrites. The
 * connection is touched only after the dialog was accepted.
 */
#include "platform/forms/datalinks.h"

#include "platform/ado/connectionstring.h"
#include "platform/ado/odbcdatasources.h"
#include "platform/forms/promptservice.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace forms {

namespace {

// Compares without regard to case or blanks around the key, so " uid " counts as UID.
bool isKey(const QString &key, std::initializer_list<const char *> names) {
    for (const char *name : names)
        if (key.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
bool isUserKey(const QString &key) {
    return isKey(key, {"User ID", "UID", "User"});
}
bool isPasswordKey(const QString &key) {
    return isKey(key, {"Password", "PWD"});
}

// What the connection goes through: the entry's text for the user, its
// value the provider of the connection string. A provider name typed into
// the box is taken as it stands.
const struct {
    const char *caption;
    const char *provider;
} kinds[] = {
    {"ODBC data source or driver", "MSDASQL.1"},
    {"SQLite database file", "SQLite"},
};

// The dialog's children, named so that tests and hosts find them.
struct Dialog {
    // The children belong to dialog, which deletes them, so the pointers are plain. The click
    // handler captures this, so a Dialog must stay where it was built.
    explicit Dialog(QWidget *owner) : dialog(owner) {
        dialog.setObjectName(QStringLiteral("frmDataLinks"));
        dialog.setWindowTitle(QStringLiteral("Connection"));
        auto *layout = new QFormLayout(&dialog);
        provider = new QComboBox(&dialog);
        provider->setObjectName(QStringLiteral("cboProvider"));
        provider->setEditable(true);
        for (const auto &k : kinds)
            provider->addItem(QLatin1String(k.caption), QLatin1String(k.provider));
        layout->addRow(QStringLiteral("Connect &through:"), provider);

        sources = new QListWidget(&dialog);
        sources->setObjectName(QStringLiteral("lstDataSources"));
        sources->setSelectionMode(QAbstractItemView::SingleSelection);
        for (const ado::OdbcDataSource &s : ado::odbcDataSources()) {
            auto *item = new QListWidgetItem(
                s.description.isEmpty() ? s.name
                                        : s.name + QStringLiteral("  (") + s.description + u')',
                sources);
            // The bare name is kept beside the shown text, which may carry the description: an
            // entry shown as Sales  (Orders) still stands for DSN Sales.
            item->setData(Qt::UserRole, s.name);
        }
        sources->setToolTip(QStringLiteral("The ODBC data sources set up for you and for this "
                                           "computer (odbc.ini)"));
        layout->addRow(QStringLiteral("ODBC &data sources:"), sources);
        // An empty list is hidden but not removed, since fill goes on using sources; a label in a
        // row of its own takes its place.
        if (sources->count() == 0) {
            sources->hide();
            auto *none =
                new QLabel(QStringLiteral("No ODBC data source is set up (odbc.ini)."), &dialog);
            none->setObjectName(QStringLiteral("lblNoDataSources"));
            layout->labelForField(sources)->hide();
            layout->addRow(QStringLiteral("ODBC data sources:"), none);
        }
        QObject::connect(sources, &QListWidget::itemClicked, &dialog,
                         [this](QListWidgetItem *item) { chooseDataSource(item); });

        source = new QPlainTextEdit(&dialog);
        source->setObjectName(QStringLiteral("txtSource"));
        source->setTabChangesFocus(true);
        source->setToolTip(QStringLiteral(
            "An ODBC data source (DSN=name), an ODBC driver string "
            "(Driver={...};Server=...;Database=...) or a database file (Data Source=path)"));
        layout->addRow(QStringLiteral("&Connection string:"), source);
        auto *hint = new QLabel(
            QStringLiteral("Choose a data source above, or type a connection string: DSN=name, "
                           "Driver={driver};Server=host;Database=name, or Data Source=path of a "
                           "database file."),
            &dialog);
        hint->setObjectName(QStringLiteral("lblConnectionHint"));
        hint->setWordWrap(true);
        layout->addRow(QString(), hint);
        user = new QLineEdit(&dialog);
        user->setObjectName(QStringLiteral("txtUser"));
        layout->addRow(QStringLiteral("&User name:"), user);
        password = new QLineEdit(&dialog);
        password->setObjectName(QStringLiteral("txtPassword"));
        password->setEchoMode(QLineEdit::Password);
        layout->addRow(QStringLiteral("Pass&word:"), password);
        auto *buttons =
            new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
        buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addRow(buttons);
        dialog.resize(520, 440);
    }

    // A data source chosen from the list goes through ODBC by its name; the
    // rest of a connection string typed before is kept.
    void chooseDataSource(QListWidgetItem *item) {
        if (!item)
            return;
        provider->setCurrentIndex(provider->findData(QStringLiteral("MSDASQL.1")));
        // simplified turns line breaks in the box into blanks, so text typed over several lines is
        // read as one string.
        ado::ConnectionString text(source->toPlainText().simplified());
        ado::ConnectionString rest;
        rest.set(QStringLiteral("DSN"), item->data(Qt::UserRole).toString());
        // The skipped keys also name what to connect to and would compete with the new DSN. With
        // Driver={X};Database=Shop in the box, a click on Sales leaves DSN Sales and Database
        // Shop.
        for (const auto &pair : text.pairs())
            if (!isKey(pair.first, {"DSN", "Driver", "FileDSN", "Data Source"}))
                rest.set(pair.first, pair.second);
        source->setPlainText(rest.toString());
    }

    // Looks the name up among the entries' values, not their captions: SQLite selects "SQLite
    // database file", while an unknown name is put into the edit field as it stands.
    void setProvider(const QString &name) {
        const int known = provider->findData(name);
        if (known >= 0)
            provider->setCurrentIndex(known);
        else
            provider->setCurrentText(name);
    }
    // The way back: a shown caption gives its provider, so "SQLite database file" becomes SQLite,
    // and other text is itself the provider name. It goes by the text, since the box is editable
    // and may show something that is no entry.
    QString providerName() const {
        const QString shown = provider->currentText().trimmed();
        const int known = provider->findText(shown);
        return known >= 0 ? provider->itemData(known).toString() : shown;
    }

    // Splits a string over the boxes: Provider=SQLite;Data Source=a.db;UID=bob selects the SQLite
    // entry, puts bob into user and leaves the Data Source pair in source. A password goes to its
    // masked box and not into the readable text.
    void fill(const QString &connectionString) {
        const ado::ConnectionString text(connectionString);
        ado::ConnectionString rest;
        for (const auto &pair : text.pairs()) {
            if (isKey(pair.first, {"Provider"}))
                setProvider(pair.second);
            else if (isUserKey(pair.first))
                user->setText(pair.second);
            else if (isPasswordKey(pair.first))
                password->setText(pair.second);
            else
                rest.set(pair.first, pair.second);
        }
        source->setPlainText(rest.toString());
        // Selecting a row from code emits no itemClicked, so chooseDataSource does not run and the
        // text just set stays.
        if (const QString dsn = rest.value(QStringLiteral("DSN")); !dsn.isEmpty())
            for (int i = 0; i < sources->count(); ++i)
                if (sources->item(i)->data(Qt::UserRole).toString() == dsn)
                    sources->setCurrentRow(i);
    }

    // The reverse of fill. An empty provider, user or password box adds no key, so a UID typed
    // into source is kept when the user box is empty. The user box writes User ID, whichever
    // spelling fill had read.
    QString composed() const {
        ado::ConnectionString text;
        if (const QString name = providerName(); !name.isEmpty())
            text.set(QStringLiteral("Provider"), name);
        const ado::ConnectionString rest(source->toPlainText().simplified());
        for (const auto &pair : rest.pairs())
            text.set(pair.first, pair.second);
        if (!user->text().isEmpty())
            text.set(QStringLiteral("User ID"), user->text());
        if (!password->text().isEmpty())
            text.set(QStringLiteral("Password"), password->text());
        return text.toString();
    }

    QDialog dialog;
    QComboBox *provider;
    QListWidget *sources;
    QPlainTextEdit *source;
    QLineEdit *user;
    QLineEdit *password;
};

} // namespace

ado::ConnectionPtr DataLinks::PromptNew() {
    // m_owner is a QPointer: once the owning window is destroyed it is null, and the dialog opens
    // without a parent.
    Dialog d(m_owner);
    if (showModal(&d.dialog) != QDialog::Accepted)
        return nullptr;
    auto connection = std::make_shared<ado::Connection>();
    connection->setConnectionString(d.composed());
    return connection;
}

bool DataLinks::PromptEdit(const ado::ConnectionPtr &connection) {
    if (!connection)
        return false;
    Dialog d(m_owner);
    d.fill(connection->ConnectionString());
    if (showModal(&d.dialog) != QDialog::Accepted)
        return false;
    connection->setConnectionString(d.composed());
    return true;
}

} // namespace forms

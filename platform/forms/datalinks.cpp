#include "platform/forms/datalinks.h"

#include "platform/ado/connectionstring.h"
#include "platform/forms/promptservice.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace forms {

namespace {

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

// The dialog's children, named so that tests and hosts find them.
struct Dialog {
    explicit Dialog(QWidget *owner) : dialog(owner) {
        dialog.setObjectName(QStringLiteral("frmDataLinks"));
        dialog.setWindowTitle(QStringLiteral("Data Link Properties"));
        auto *layout = new QFormLayout(&dialog);
        provider = new QComboBox(&dialog);
        provider->setObjectName(QStringLiteral("cboProvider"));
        provider->setEditable(true);
        provider->addItems({QStringLiteral("MSDASQL.1"), QStringLiteral("SQLite")});
        layout->addRow(QStringLiteral("&Provider:"), provider);
        source = new QPlainTextEdit(&dialog);
        source->setObjectName(QStringLiteral("txtSource"));
        source->setTabChangesFocus(true);
        source->setToolTip(QStringLiteral(
            "An ODBC data source (DSN=name), an ODBC driver string "
            "(Driver={...};Server=...;Database=...) or a database file (Data Source=path)"));
        layout->addRow(QStringLiteral("&Connection:"), source);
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
        dialog.resize(460, 300);
    }

    void fill(const QString &connectionString) {
        const ado::ConnectionString text(connectionString);
        ado::ConnectionString rest;
        for (const auto &pair : text.pairs()) {
            if (isKey(pair.first, {"Provider"}))
                provider->setCurrentText(pair.second);
            else if (isUserKey(pair.first))
                user->setText(pair.second);
            else if (isPasswordKey(pair.first))
                password->setText(pair.second);
            else
                rest.set(pair.first, pair.second);
        }
        source->setPlainText(rest.toString());
    }

    QString composed() const {
        ado::ConnectionString text;
        if (!provider->currentText().trimmed().isEmpty())
            text.set(QStringLiteral("Provider"), provider->currentText().trimmed());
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
    QPlainTextEdit *source;
    QLineEdit *user;
    QLineEdit *password;
};

} // namespace

ado::ConnectionPtr DataLinks::PromptNew() {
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

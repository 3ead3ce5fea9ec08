// The connection dialog as the user meets it: a connection opened for
// editing and confirmed is given back as it was, and a click on an ODBC data
// source takes it in place of what the connection went through before.

#include "platform/forms/datalinks.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/scriptedanswerer.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace forms;

namespace {

void clickOk(QDialog *dialog) {
    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
}

QString sourceText(QDialog *dialog) {
    return dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtSource"))->toPlainText();
}

QString throughText(QDialog *dialog) {
    return dialog->findChild<QComboBox *>(QStringLiteral("cboProvider"))->currentText();
}

QListWidget *sourceList(QDialog *dialog) {
    return dialog->findChild<QListWidget *>(QStringLiteral("lstDataSources"));
}

// The row of a data source in the list, by its name; -1 when it is not there.
int rowOf(QListWidget *list, const QString &name) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == name || list->item(i)->text().startsWith(name + u' '))
            return i;
    return -1;
}

// Opens a connection of the given string for editing; what the user does
// in the dialog ends with OK. The connection's string afterwards.
QString editConnection(const QString &before, const std::function<void(QDialog *)> &user) {
    ScriptedAnswerer script;
    script.act(PromptKind::Form, [&](Prompt &p) {
        user(p.dialog);
        clickOk(p.dialog);
    });
    auto connection = std::make_shared<ado::Connection>();
    connection->setConnectionString(before);
    DataLinks links;
    EXPECT_TRUE(links.PromptEdit(connection));
    EXPECT_EQ(script.remaining(), 0u);
    return connection->ConnectionString();
}

bool haveDataSources() {
    return qEnvironmentVariable("CORVANE_TEST_PG_DSN") == QLatin1String("DSN=corvane_pg") &&
           qEnvironmentVariable("CORVANE_TEST_MARIADB_DSN") == QLatin1String("DSN=corvane_mariadb");
}

} // namespace

// Opened and confirmed without a change, a connection keeps its string, a
// provider the list does not know and one spelt otherwise included.
TEST(DataLinks, AConnectionConfirmedUnchangedKeepsItsString) {
    const struct {
        const char *text;
        const char *through;
    } cases[] = {
        {"Provider=SQLite;Data Source=/tmp/orders.db", "SQLite database file"},
        {"Provider=MSDASQL.1;DSN=corvane_pg;Timeout=5;User ID=ann;Password=Pa55",
         "ODBC data source or driver"},
        {"Provider=MSDASQL.1;Driver={PostgreSQL Unicode};Server=db;Database=sales",
         "ODBC data source or driver"},
        {"Provider=SQLOLEDB;Data Source=srv", "SQLOLEDB"},
        {"Provider=sqlite;Data Source=a.db", "sqlite"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString through;
        QStringList selected;
        const QString original = QString::fromUtf8(c.text);
        EXPECT_EQ(editConnection(original,
                                 [&](QDialog *dialog) {
                                     through = throughText(dialog);
                                     QListWidget *list = sourceList(dialog);
                                     ASSERT_NE(list, nullptr);
                                     for (const QListWidgetItem *item : list->selectedItems())
                                         selected << item->text();
                                 }),
                  original);
        EXPECT_EQ(through, QString::fromUtf8(c.through));
        // The data source the connection names stands chosen in the list.
        if (haveDataSources() && original.contains(QStringLiteral("DSN="))) {
            ASSERT_EQ(selected.size(), 1);
            EXPECT_TRUE(selected.first().startsWith(QStringLiteral("corvane_pg ")))
                << selected.first().toStdString();
        } else {
            EXPECT_TRUE(selected.isEmpty());
        }
    }
}

// A click on a data source goes through ODBC to it: the connection string
// names it in place of the file, driver or data source named before, and
// keeps the rest, the user and the password.
TEST(DataLinks, AClickOnADataSourceTakesItAndKeepsTheRest) {
    if (!haveDataSources())
        GTEST_SKIP() << "no data sources corvane_pg and corvane_mariadb (run through "
                        "scripts/servers.sh)";
    const struct {
        const char *before;
        const char *shown;
        const char *after;
    } cases[] = {
        {"Provider=MSDASQL.1;DSN=corvane_pg;Timeout=5;User ID=ann;Password=Pa55",
         "DSN=corvane_mariadb;Timeout=5",
         "Provider=MSDASQL.1;DSN=corvane_mariadb;Timeout=5;User ID=ann;Password=Pa55"},
        {"Provider=SQLite;Data Source=/tmp/orders.db;Timeout=5", "DSN=corvane_mariadb;Timeout=5",
         "Provider=MSDASQL.1;DSN=corvane_mariadb;Timeout=5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        QString shown;
        QString through;
        EXPECT_EQ(editConnection(QString::fromUtf8(c.before),
                                 [&](QDialog *dialog) {
                                     QListWidget *list = sourceList(dialog);
                                     ASSERT_TRUE(list && list->isVisible());
                                     const int row = rowOf(list, QStringLiteral("corvane_mariadb"));
                                     ASSERT_GE(row, 0);
                                     list->scrollToItem(list->item(row));
                                     QTest::mouseClick(
                                         list->viewport(), Qt::LeftButton, {},
                                         list->visualItemRect(list->item(row)).center());
                                     shown = sourceText(dialog);
                                     through = throughText(dialog);
                                 }),
                  QString::fromUtf8(c.after));
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        EXPECT_EQ(through, QStringLiteral("ODBC data source or driver"));
    }
}

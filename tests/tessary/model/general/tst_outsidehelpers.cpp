// The outside helper objects as the program reaches them, by ProgID.
#include "tessary/model/general/outsidehelpers.h"

#include "platform/ado/connection.h"
#include "platform/ado/property.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/vb/conversions.h"
#include "tests/support/errorof.h"
#include "tests/support/tablefixture.h"

#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each case goes through FormatText once and must give exactly the text listed. Text put in for a
// placeholder is not searched again: in the last case the argument for {1} itself contains {1},
// and that stays in the result as it is.
TEST(OutsideHelpers, FormatTextFillsEveryPlaceholderAndKeepsTheRest) {
    struct Case {
        const char *what;
        QString templ;
        QStringList args;
        QString text;
    };
    // A string of one NUL character, not an empty string. QString keeps its length apart from its
    // content, so the comparison also covers what stands after the first NUL.
    const QString nul(QChar(0));
    const Case cases[] = {
        {"a message",
         QStringLiteral("Do you really want to delete {0} {1}?"),
         {QStringLiteral("table"), QStringLiteral("Orders")},
         QStringLiteral("Do you really want to delete table Orders?")},
        {"one index twice with NULs",
         QStringLiteral("SQL Scripts (*.sql){0}*.sql{0}All files (*.*){0}*.*"),
         {nul},
         QStringLiteral("SQL Scripts (*.sql)") + nul + QStringLiteral("*.sql") + nul +
             QStringLiteral("All files (*.*)") + nul + QStringLiteral("*.*")},
        {"markup and quotes",
         QStringLiteral("{0}=\"{1}\" <td>"),
         {QStringLiteral("Name"), QStringLiteral("O'Brien {1}")},
         QStringLiteral("Name=\"O'Brien {1}\" <td>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tessary::Global::FormatText(c.templ, c.args), c.text);
    }
}

} // namespace

namespace {

// The properties dialog of File > Properties: every property of the
// connection with its value, closed by its button.
TEST(OutsideHelpers, ThePropertiesDialogListsTheConnectionsPropertiesUntilClosed) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.sqlite"));
    auto connection = testsupport::openNewDatabase(file);

    QStringList rows;
    QString title;
    forms::ScriptedAnswerer user;
    // Set up before Show, because this function is what reads the grid and closes the dialog while
    // it is open. It fills title and rows by reference, so both can be checked once the dialog is
    // gone.
    user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        QDialog *dialog = prompt.dialog;
        title = dialog->windowTitle();
        auto *grid = dialog->findChild<QTableWidget *>(QStringLiteral("grdProperties"));
        // A fatal assertion in a lambda leaves the lambda only; the test itself goes on after
        // Show.
        ASSERT_NE(grid, nullptr);
        for (int row = 0; row < grid->rowCount(); ++row)
            rows << grid->item(row, 0)->text() + u'=' + grid->item(row, 1)->text();
        dialog->grab().save(QStringLiteral(GENERAL_GRAB_FOLDER "/properties.png"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdClose")),
                          Qt::LeftButton);
    });
    // A variable of the general object type, kept apart from connection, so that the check after
    // Show can tell whether it still holds the same object.
    com::ObjectPtr obj = connection;
    tessary::Global::PropertiesDialog().Show(obj);

    // Built from the connection's own collection in its order, so comparing the lists checks the
    // number, order and text of the rows. A null value is expected as the word Null and does not
    // go through CStr.
    QStringList expected;
    for (const ado::PropertyPtr &property : *connection->Properties())
        expected << property->Name() + u'=' +
                        (property->Value().isNull() ? QStringLiteral("Null")
                                                    : vb::CStr(property->Value()));
    EXPECT_EQ(title, QStringLiteral("Properties of Connection"));
    // Two empty lists would compare equal, so the next check proves something only when rows were
    // read.
    EXPECT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(obj, com::ObjectPtr(connection)) << "the object stays the connection";
    // No scripted answer is left over, which shows that the dialog really came up and was handled.
    EXPECT_EQ(user.remaining(), 0u);
}

TEST(OutsideHelpers, ThePropertiesDialogNeverShowsAPassword) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.sqlite"));
    auto connection = testsupport::openNewDatabase(file);
    // The password stands in two places: here as the PWD part of a longer text, and below as the
    // whole value of a property. Both have to be masked, the first without touching the parts
    // around it.
    connection->Properties()->set(QStringLiteral("Extended Properties"),
                                  QStringLiteral("DRIVER={x};UID=me;PWD=s3cret;SERVER=db"));
    connection->Properties()->set(QStringLiteral("Password"), QStringLiteral("s3cret"));

    QStringList values;
    forms::ScriptedAnswerer user;
    user.act(forms::PromptKind::Form, [&](forms::Prompt &prompt) {
        auto *grid = prompt.dialog->findChild<QTableWidget *>(QStringLiteral("grdProperties"));
        for (int row = 0; row < grid->rowCount(); ++row)
            values << grid->item(row, 1)->text();
        // Escape closes the dialog here, where the test above uses the button, so both ways out
        // are exercised.
        QTest::keyClick(prompt.dialog, Qt::Key_Escape);
    });
    com::ObjectPtr obj = connection;
    tessary::Global::PropertiesDialog().Show(obj);
    // Joining the cells lets one search cover every value. The two checks after it make sure that
    // the rows are still listed with a mask and not just left out; the mask has eight characters
    // for a password of six, so it does not give away the length.
    EXPECT_FALSE(values.join(u'|').contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(values.contains(QStringLiteral("DRIVER={x};UID=me;PWD=********;SERVER=db")));
    EXPECT_TRUE(values.contains(QStringLiteral("********")));
}

TEST(OutsideHelpers, ThePropertiesDialogRefusesAnObjectWithoutProperties) {
    // A property collection can be held as a general object, so Show accepts it as an argument,
    // but it is not a connection. No answerer is set up, as the expected outcome is error 13 and
    // not a dialog.
    com::ObjectPtr obj = std::make_shared<ado::Properties>();
    EXPECT_EQ(errorOf([&] { tessary::Global::PropertiesDialog().Show(obj); }), 13);
}

} // namespace

// Message templates go through the outside text formatter, reached by ProgID.
#include "tessary/model/general/outsidehelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(OutsideHelpers, FormatTextFillsEveryPlaceholderAndKeepsTheRest) {
    struct Case {
        const char *what;
        QString templ;
        QStringList args;
        QString text;
    };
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

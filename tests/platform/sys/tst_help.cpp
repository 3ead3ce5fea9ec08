/*
 * Lays out small HTML pages in a temporary folder and checks how a .chm path with a context number
 * or topic leads to them. URLs are checked first, then pages are shown and the browsers holding
 * them inspected. Those browsers outlive the calls that open them, so the test ends by closing
 * them all.
 */
#include "platform/sys/help.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// A failed ASSERT_TRUE leaves only this helper; the test that called it goes on. The file is
// flushed and closed when f goes out of scope.
void write(const QString &path, const QByteArray &html) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(html);
}

} // namespace

TEST(Help, ContextsBecomeAnchorsOfTheHelpPages) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("RokHelp"));
    write(dir.filePath(QStringLiteral("RokHelp/index.html")),
          "<html><head><title>Rok help</title></head><body><h1>Help</h1>"
          "<a name=\"10001\">Errors</a><p>Text</p></body></html>");
    write(dir.filePath(QStringLiteral("RokHelp/Tip.htm")),
          "<html><body>Tip of the day</body></html>");
    write(dir.filePath(QStringLiteral("Tessary.html")), "<html><body>One page</body></html>");

    const QString folderHelp = dir.filePath(QStringLiteral("RokHelp.chm"));
    struct Case {
        QString helpFile;
        int context;
        QString page; // expected file, "" for none
        QString fragment;
    };
    // No .chm file exists here: its path only gives the place and base name, for a folder with
    // index.html or a single .html page. Context 0 yields no fragment, while 7 becomes one
    // although Tessary.html has no such anchor.
    const Case cases[] = {
        {folderHelp, 10001, dir.filePath(QStringLiteral("RokHelp/index.html")),
         QStringLiteral("10001")},
        {folderHelp, 0, dir.filePath(QStringLiteral("RokHelp/index.html")), QString()},
        {dir.filePath(QStringLiteral("Tessary.chm")), 7,
         dir.filePath(QStringLiteral("Tessary.html")), QStringLiteral("7")},
        {dir.filePath(QStringLiteral("Missing.chm")), 1, QString(), QString()},
    };
    for (const Case &c : cases) {
        const QUrl url = sys::helpUrl(c.helpFile, c.context);
        EXPECT_EQ(url.toLocalFile(), c.page) << c.helpFile.toStdString();
        EXPECT_EQ(url.fragment(), c.fragment) << c.helpFile.toStdString();
    }

    ASSERT_TRUE(sys::ShowHelpContext(folderHelp, 10001));
    QTextBrowser *browser = sys::helpBrowser();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("10001"));
    EXPECT_TRUE(browser->window()->isVisible());
    EXPECT_EQ(browser->window()->windowTitle(), QStringLiteral("Rok help"));

    // The part after ">" is the window type, the same name helpBrowser takes below.
    ASSERT_TRUE(sys::ShowHelpTopic(folderHelp + QStringLiteral(">Tip"), QStringLiteral("Tip.htm")));
    QTextBrowser *tip = sys::helpBrowser(QStringLiteral("Tip"));
    ASSERT_TRUE(tip);
    EXPECT_NE(tip, browser) << "a window type gets a window of its own";
    EXPECT_TRUE(tip->toPlainText().contains(QStringLiteral("Tip of the day")));
    // Tessary.html does exist one level up, so the refusal comes from leaving the help folder, not
    // from a missing page.
    EXPECT_FALSE(sys::ShowHelpTopic(folderHelp, QStringLiteral("../Tessary.html")));
    EXPECT_FALSE(sys::ShowHelpContext(dir.filePath(QStringLiteral("Missing.chm")), 1));

    sys::CloseAllHelp();
    EXPECT_EQ(sys::helpBrowser(), nullptr);
    EXPECT_EQ(sys::helpBrowser(QStringLiteral("Tip")), nullptr);
}

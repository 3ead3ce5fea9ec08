/*
 * Checks the objects that stand for the whole program: the screen, the application, the clipboard
 * and the event loop. Several effects are read back through Qt itself, such as the override cursor
 * and the MIME data, so both sides must agree. This state belongs to the process and not to one
 * test, so the pointer, the dots per inch and the clipboard are set back before their tests end.
 */
#include "platform/forms/app.h"
#include "platform/forms/clipboard.h"
#include "platform/forms/form.h"
#include "platform/forms/runtime.h"
#include "platform/forms/screen.h"
#include "platform/forms/twips.h"
#include "platform/vb/err.h"

#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

TEST(Screen, MousePointerAndMeasures) {
    forms::ScreenObject &screen = forms::Screen();
    screen.setMousePointer(forms::vbHourglass);
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    screen.setMousePointer(forms::vbArrowHourglass);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    screen.setMousePointer(forms::vbDefault);
    // Qt keeps override cursors on a stack. Two pointers were set in a row, and one return to the
    // default must leave the stack empty, so the second has to replace the first.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the pointer is given back";
    try {
        screen.setMousePointer(42);
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 380);
    }
    EXPECT_EQ(screen.MousePointer(), forms::vbDefault);

    forms::setLogicalDpiOverride(96, 96);
    // An inch is 1440 twips, so 96 dots an inch give 1440 / 96 = 15.
    EXPECT_DOUBLE_EQ(screen.TwipsPerPixelX(), 15);
    EXPECT_DOUBLE_EQ(screen.TwipsPerPixelY(), 15);
    EXPECT_DOUBLE_EQ(screen.Width(), QGuiApplication::primaryScreen()->geometry().width() * 15.0);
    forms::setLogicalDpiOverride(0, 0);
}

TEST(Screen, ActiveFormIsTheActiveMdiChild) {
    QMainWindow frame;
    auto *area = new QMdiArea(&frame);
    frame.setCentralWidget(area);
    auto *tableWindow = new QWidget;
    QMdiSubWindow *sub = area->addSubWindow(tableWindow);
    auto frameForm = std::make_shared<forms::Form>(&frame);
    auto tableForm = std::make_shared<forms::Form>(tableWindow);
    frame.show();
    // Activation comes from the window system some time after show(), and the active form depends
    // on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    sub->show();
    area->setActiveSubWindow(sub);
    // The frame and the child within it both have a form, and the inner one is given.
    EXPECT_EQ(forms::Screen().ActiveForm(), tableForm);
    QWidget other;
    auto otherForm = std::make_shared<forms::Form>(&other);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(forms::Screen().ActiveForm(), otherForm);
}

TEST(App, TitleVersionAndPath) {
    forms::AppObject app;
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0.6"));
    // Until setVersion is called, the numbers are taken from the application's version: 3.0.6
    // gives 3, 0 and 6.
    EXPECT_EQ(app.Major(), 3);
    EXPECT_EQ(app.Minor(), 0);
    EXPECT_EQ(app.Revision(), 6);
    app.setVersion(3, 1, 12);
    EXPECT_EQ(app.Minor(), 1);
    EXPECT_EQ(app.Revision(), 12);
    EXPECT_EQ(app.Path(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(app.EXEName(), QStringLiteral("tests_platform")); // the program running the tests
    app.setTitle(QStringLiteral("Tessary"));
    EXPECT_EQ(app.Title(), QStringLiteral("Tessary"));
}

TEST(Clipboard, FormatsSitSideBySide) {
    forms::ClipboardObject &clip = forms::Clipboard();
    clip.Clear();
    EXPECT_FALSE(clip.GetFormat(forms::vbCFText));
    const QByteArray html =
        "Version:0.9\r\nStartHTML:00000097\r\n<html><body><table></table></body></html>";
    const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\par}";
    const int htmlFormat = forms::ClipboardObject::RegisterFormat(QStringLiteral("HTML Format"));
    // A name registered again in another case gives the same number.
    EXPECT_EQ(forms::ClipboardObject::RegisterFormat(QStringLiteral("html format")), htmlFormat);
    EXPECT_GE(htmlFormat, 0xC000);
    // Three formats are written one after another, and each write must leave the earlier ones in
    // place. They are then found under their MIME types as well as by the names and numbers used
    // here.
    clip.SetData(QStringLiteral("HTML Format"), html);
    clip.SetText(QString::fromLatin1(rtf), forms::vbCFRTF);
    clip.SetText(QStringLiteral("Name\tCity\nAnn\tOslo"));

    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(QStringLiteral("text/html")), html);
    EXPECT_EQ(data->data(QStringLiteral("text/rtf")), rtf);
    EXPECT_EQ(data->text(), QStringLiteral("Name\tCity\nAnn\tOslo"));
    EXPECT_TRUE(clip.GetFormat(htmlFormat));
    EXPECT_TRUE(clip.GetFormat(QStringLiteral("Rich Text Format")));
    EXPECT_EQ(clip.GetData(QStringLiteral("HTML Format")), html);
    EXPECT_EQ(clip.GetText(forms::vbCFRTF), QString::fromLatin1(rtf));
    EXPECT_EQ(clip.GetText(), QStringLiteral("Name\tCity\nAnn\tOslo"));
    clip.Clear();
    EXPECT_FALSE(clip.GetFormat(htmlFormat));
    EXPECT_EQ(clip.GetText(), QString());
}

TEST(Runtime, DoEventsRunsPendingEvents) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    // The pointer turns null when the object is deleted. Qt treats deferred deletes apart from
    // other events, so the timer alone would not show that DoEvents carries them out.
    QPointer<QObject> doomed = new QObject;
    doomed->deleteLater();
    forms::DoEvents();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(doomed.isNull());
    forms::Beep();
}

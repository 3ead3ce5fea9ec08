/*
 * Runs real programs, hands files and addresses to an opener, and creates temporary files,
 * checking what is left on disk and what is returned. The programs cp, true, false and sleep must
 * be found on the machine. Failures arrive as vb::VbError with a number, so each try block reports
 * a failure of its own if the call returns normally. The opener is state shared by the whole
 * process and is put back within its test.
 */
#include "platform/sys/folders.h"
#include "platform/sys/process.h"
#include "platform/vb/err.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Process, ArgumentsReachTheProgramUnchanged) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.txt"));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("payload");
    // The bytes may sit in QFile's buffer until the close, and cp would then copy an empty file.
    f.close();
    // Names a shell would split, expand or run.
    const QStringList targets = {
        QStringLiteral("with space.txt"), QStringLiteral("semi;rm -rf x.txt"),
        QStringLiteral("$(echo hi).txt"), QStringLiteral("quote'\"both.txt"),
        QStringLiteral("star*.txt"),      QStringLiteral("back`tick`.txt"),
    };
    for (const QString &name : targets) {
        const QString target = dir.filePath(name);
        EXPECT_EQ(sys::RunAndWait(QStringLiteral("cp"), {source, target}), 0) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(target)) << name.toStdString();
    }
    // Six targets and the source make seven files; a name that was split or expanded would leave a
    // different set.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), targets.size() + 1);
}

TEST(Process, ExitCodesWaitingAndFailures) {
    EXPECT_EQ(sys::RunAndWait(QStringLiteral("true"), {}), 0);
    EXPECT_EQ(sys::RunAndWait(QStringLiteral("false"), {}), 1);
    // Only one call or more is demanded, since the exact number depends on timing.
    int waits = 0;
    EXPECT_EQ(sys::RunAndWait(
                  QStringLiteral("sleep"), {QStringLiteral("0.3")},
                  [&] {
                      ++waits;
                      return true;
                  },
                  20),
              0);
    EXPECT_GT(waits, 0) << "the callback runs while the program runs";
    // A callback that returns false ends the wait early, and -1 stands in for the exit code, which
    // is not known yet.
    EXPECT_EQ(sys::RunAndWait(
                  QStringLiteral("sleep"), {QStringLiteral("1")}, [] { return false; }, 10),
              -1)
        << "stopping the wait leaves the program to itself";
    try {
        sys::RunAndWait(QStringLiteral("/nonexistent/program"), {});
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 53);
    }
    try {
        // Shell returns without an exit code, yet a program that cannot be started must still
        // raise 53 here.
        sys::Shell(QStringLiteral("/nonexistent/program"), {QStringLiteral("a b")});
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 53);
    }
    EXPECT_GT(sys::Shell(QStringLiteral("true")), 0);
}

TEST(Process, ShellExecuteOpensFilesAndAddresses) {
    QList<QUrl> opened;
    // The lambda holds a reference to the local list, so it must be removed before the test
    // returns. That is why the fatal size check stands after the reset: failing earlier would
    // leave the opener pointing at a dead list.
    sys::setShellOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report 1.pdf"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_TRUE(sys::ShellExecute(file));
    EXPECT_TRUE(
        sys::ShellExecute(QStringLiteral("https://example.org/a?b=c"), QStringLiteral("Open")));
    // The refused verb must not reach the opener either; the count of two below shows that.
    EXPECT_FALSE(sys::ShellExecute(file, QStringLiteral("print")));
    sys::setShellOpener({});
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(file));
    EXPECT_EQ(opened[1], QUrl(QStringLiteral("https://example.org/a?b=c")));
}

TEST(Folders, TemporaryFilesAreNewAndUnique) {
    QTemporaryDir dir;
    // Each call creates its file, empty, which keeps the name taken; the second call with the same
    // prefix and folder must therefore pick another.
    const QString a = sys::TempFileName(QStringLiteral("rok"), dir.path());
    const QString b = sys::TempFileName(QStringLiteral("rok"), dir.path());
    EXPECT_NE(a, b);
    for (const QString &path : {a, b}) {
        const QFileInfo info(path);
        EXPECT_TRUE(info.exists());
        EXPECT_EQ(info.size(), 0);
        EXPECT_TRUE(info.fileName().startsWith(u"rok"));
        EXPECT_EQ(info.absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    }
    EXPECT_TRUE(sys::TempPath().endsWith(u'/'));
    EXPECT_TRUE(QFileInfo(sys::specialFolder(sys::SpecialFolder::AppData)).isDir());
    // The anchors demand a bare name without a folder: "rad", five upper-case hex digits and
    // ".tmp".
    EXPECT_TRUE(
        sys::GetTempName().contains(QRegularExpression(QStringLiteral("^rad[0-9A-F]{5}\\.tmp$"))));
    try {
        sys::TempFileName(QStringLiteral("x"), dir.filePath(QStringLiteral("no/such/folder")));
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 75);
    }
}

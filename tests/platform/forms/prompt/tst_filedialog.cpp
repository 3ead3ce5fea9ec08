/*
 * Checks the file prompts on two levels: how a request is turned into a PromptFileDialog, and how
 * GetOpenFileName and GetSaveFileName judge the choice that comes back. A ScriptedAnswerer stands
 * in for the user, and its answers must be queued before the call because the prompts take them in
 * order while it runs. A choice the flags do not allow leads to a message box and then to the file
 * dialog again, so one call can use up several answers. Temporary folders supply the files whose
 * existence decides the outcome.
 */
#include "platform/forms/promptfiledialog.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/scriptedanswerer.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace forms;

namespace {

// Descriptions and patterns alternate, so this text holds two filters, and filter index 2 means
// all files.
const QString SqlFilter = QStringLiteral("SQL Scripts (*.sql)|*.sql|All files (*.*)|*.*");

// Makes an empty file, since only its existence matters to the checks. A failed ASSERT leaves this
// helper but not the test that called it.
void touch(const QString &path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(FileDialog, FiltersInEitherJoinedFormBecomeNameFilters) {
    const QStringList expected{QStringLiteral("SQL Scripts (*.sql)"),
                               QStringLiteral("All files (*)")};
    // A description that already ends in its patterns does not get them twice, and *.* becomes *,
    // which also matches names without a dot.
    EXPECT_EQ(nameFiltersOf(SqlFilter), expected);
    QString nulJoined = SqlFilter;
    nulJoined.replace(QLatin1Char('|'), QChar(0));
    // The form joined by NUL characters ends with extra ones, which must not produce an empty
    // filter at the end.
    EXPECT_EQ(nameFiltersOf(nulJoined + QChar(0) + QChar(0)), expected);
    // An empty pattern counts as all files, and the semicolons between patterns become the spaces
    // that Qt expects.
    EXPECT_EQ(nameFiltersOf(QStringLiteral("<<Please select DB type>>||Text|*.txt;*.csv")),
              (QStringList{QStringLiteral("<<Please select DB type>> (*)"),
                           QStringLiteral("Text (*.txt *.csv)")}));
}

TEST(FileDialog, TheRealDialogShowsTheRequest) {
    QTemporaryDir dir;
    FileDialogRequest request;
    request.title = QStringLiteral("Open script");
    request.filter = SqlFilter;
    // The request counts filters from 1, so 2 selects the second one.
    request.filterIndex = 2;
    // The file is never created; its path alone has to bring the dialog to the right folder.
    request.fileName = dir.filePath(QStringLiteral("start.sql"));
    request.flags = OFN_READONLY;
    PromptFileDialog open(request, false);
    EXPECT_EQ(open.windowTitle(), QStringLiteral("Open script"));
    EXPECT_EQ(open.selectedNameFilter(), QStringLiteral("All files (*)"));
    EXPECT_EQ(open.directory().absolutePath(), QDir(dir.path()).absolutePath());
    ASSERT_NE(open.readOnlyBox(), nullptr);
    EXPECT_TRUE(open.readOnlyBox()->isChecked());

    request.flags = OFN_HIDEREADONLY;
    EXPECT_EQ(PromptFileDialog(request, false).readOnlyBox(), nullptr);
    EXPECT_EQ(PromptFileDialog(FileDialogRequest{}, true).readOnlyBox(), nullptr)
        << "a save dialog has no read-only box";
}

// One file question with its flags, the scripted answers and what comes out.
struct FileCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char *name;
    bool save;
    int flags;
    QString defaultExt;
    std::vector<QString> answers; // file names in the folder; "" cancels; "yes"/"no" answer a box
    // The kinds of question in the order they appear, with the file dialog listed again when a
    // choice was refused.
    std::vector<PromptKind> asked;
    QString result; // file name in the folder; "" for no result
};

// GoogleTest finds this by the type of its argument and prints the case's name in place of the
// object's raw bytes.
void PrintTo(const FileCase &c, std::ostream *os) {
    *os << c.name;
}

class FileDialogs : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileDialogs, CheckTheChoiceAsTheFlagsSay) {
    const FileCase &c = GetParam();
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("there.sql")));
    ScriptedAnswerer script;
    // Queues the whole conversation before the call. The words yes, no and ok answer a message box
    // and so cannot serve as file names here; other texts choose a file with filter 2 and
    // read-only ticked.
    for (const QString &answer : c.answers) {
        if (answer.isEmpty())
            script.cancel();
        else if (answer == QLatin1String("yes") || answer == QLatin1String("no"))
            script.answerMessage(answer == QLatin1String("yes") ? vbYes : vbNo);
        else if (answer == QLatin1String("ok"))
            script.answerMessage(vbOK);
        else
            script.answerFile(dir.filePath(answer), 2, true);
    }
    FileDialogRequest request;
    request.filter = SqlFilter;
    request.flags = c.flags;
    request.defaultExt = c.defaultExt;
    request.initialDir = dir.path();
    const std::optional<FileDialogResult> result =
        c.save ? GetSaveFileName(request) : GetOpenFileName(request);

    std::vector<PromptKind> asked;
    for (const Prompt &p : script.asked())
        asked.push_back(p.kind);
    EXPECT_EQ(asked, c.asked);
    // An answer left over would mean that an expected question was never asked.
    EXPECT_EQ(script.remaining(), 0u);
    if (c.result.isEmpty()) {
        EXPECT_FALSE(result.has_value());
        return;
    }
    ASSERT_TRUE(result.has_value());
    const QString expected = QDir(dir.path()).absoluteFilePath(c.result);
    EXPECT_EQ(result->fileName, expected);
    EXPECT_EQ(result->filterIndex, 2);
    // The script ticks read-only for saving too, but a save result must not carry it.
    EXPECT_EQ(result->readOnly, !c.save);
    EXPECT_EQ(result->fileName.mid(result->fileOffset), c.result);
    // The extension offset points just past the last dot, counted in the full path. For
    // /tmp/abc/there.sql that is 18 - 9 + 5 + 1 = 15, the place of the s in sql; a name without a
    // dot gives 0.
    const qsizetype dot = c.result.lastIndexOf(QLatin1Char('.'));
    EXPECT_EQ(result->extensionOffset,
              dot < 0 ? 0 : int(expected.size() - c.result.size() + dot + 1));
}

constexpr PromptKind Open = PromptKind::OpenFile;
constexpr PromptKind Save = PromptKind::SaveFile;
constexpr PromptKind Box = PromptKind::Message;

// Answering no to a box returns to the file dialog, while yes accepts the name.
// SaveOverwriteNoThenNew also sets the create flag and still expects no question about other.sql,
// which is new. SaveAddsDefaultExtension turns script into script.sql, and as that file does not
// exist there is no overwrite question either.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileDialogs,
    ::testing::Values(
        FileCase{"OpenExisting", false, OFN_FILEMUSTEXIST, {}, {"there.sql"}, {Open}, "there.sql"},
        FileCase{"OpenMissingAsksAgain",
                 false,
                 OFN_FILEMUSTEXIST,
                 {},
                 {"gone.sql", "ok", "there.sql"},
                 {Open, Box, Open},
                 "there.sql"},
        FileCase{"OpenMissingFolder",
                 false,
                 OFN_PATHMUSTEXIST,
                 {},
                 {"no/x.sql", "ok", ""},
                 {Open, Box, Open},
                 ""},
        FileCase{"CreatePromptYes",
                 false,
                 OFN_CREATEPROMPT,
                 {},
                 {"new.mdb", "yes"},
                 {Open, Box},
                 "new.mdb"},
        FileCase{"CreatePromptNoThenCancel",
                 false,
                 OFN_CREATEPROMPT,
                 {},
                 {"new.mdb", "no", ""},
                 {Open, Box, Open},
                 ""},
        FileCase{"OpenCancelled", false, 0, {}, {""}, {Open}, ""},
        FileCase{"SaveOverwriteNoThenNew",
                 true,
                 OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT,
                 {},
                 {"there.sql", "no", "other.sql"},
                 {Save, Box, Save},
                 "other.sql"},
        FileCase{"SaveOverwriteYes",
                 true,
                 OFN_OVERWRITEPROMPT,
                 {},
                 {"there.sql", "yes"},
                 {Save, Box},
                 "there.sql"},
        FileCase{"SaveWithoutPromptReplaces", true, 0, {}, {"there.sql"}, {Save}, "there.sql"},
        FileCase{"SaveAddsDefaultExtension",
                 true,
                 OFN_OVERWRITEPROMPT,
                 QStringLiteral("sql"),
                 {"script"},
                 {Save},
                 "script.sql"},
        FileCase{"SaveWithoutExtension", true, 0, {}, {"script"}, {Save}, "script"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FileDialog, ARefusedChoiceIsShownAgainInTheNextDialog) {
    QTemporaryDir dir;
    ScriptedAnswerer script;
    script.answerFile(dir.filePath(QStringLiteral("gone.sql")))
        .answerMessage(vbOK,
                       [](const Prompt &p) {
                           EXPECT_TRUE(p.text.contains(QLatin1String("gone.sql")))
                               << qPrintable(p.text);
                           EXPECT_EQ(p.buttons, vbOKOnly | vbExclamation);
                       })
        .cancel([&](const Prompt &p) {
            // The second dialog starts from the refused path, so the user can correct it instead
            // of typing it anew.
            EXPECT_EQ(p.defaultText, dir.filePath(QStringLiteral("gone.sql")));
        });
    FileDialogRequest request;
    request.flags = OFN_FILEMUSTEXIST;
    EXPECT_FALSE(GetOpenFileName(request).has_value());
}

TEST(FileDialog, WhatAUserChoosesInTheRealDialogIsRead) {
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("chosen.sql")));
    ScriptedAnswerer script;
    script.act(PromptKind::OpenFile, [](Prompt &prompt) {
        auto *dialog = qobject_cast<PromptFileDialog *>(prompt.dialog);
        // A failed ASSERT only leaves this function and not the test, so the dialog would still be
        // open and the prompt would come back without a choice.
        ASSERT_NE(dialog, nullptr);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // A bare name is enough because the dialog completes it from the request's initial folder.
        name->setText(QStringLiteral("chosen.sql"));
        // Qt's list counts from 0 and the result from 1, so entry 1 here is filterIndex 2 below.
        dialog->selectNameFilter(dialog->nameFilters().at(1));
        dialog->readOnlyBox()->setChecked(true);
        // Its own Open button, which checks that the file exists.
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    });
    FileDialogRequest request;
    request.filter = SqlFilter;
    request.initialDir = dir.path();
    request.flags = OFN_FILEMUSTEXIST;
    const std::optional<FileDialogResult> result = GetOpenFileName(request);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->fileName, QDir(dir.path()).absoluteFilePath(QStringLiteral("chosen.sql")));
    EXPECT_EQ(result->filterIndex, 2);
    EXPECT_TRUE(result->readOnly);
}

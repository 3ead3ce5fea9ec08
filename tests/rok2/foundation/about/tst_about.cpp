// The about box: its texts, the system information button and the reader
// of registry keys kept in the settings store.
#include "platform/forms/scriptedanswerer.h"
#include "platform/sys/process.h"
#include "platform/sys/settings.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/frmabout.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace rok2;

namespace {

const QString MsInfoKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
// English wording, so a test that compares with it needs the library to be running with its
// English texts.
const QString NoSysInfo = QStringLiteral("System information is not available at the moment.");

// Points the settings store at a fresh temporary folder for as long as it lives, so values saved
// elsewhere do not reach the test. The destructor body runs before dir is destroyed, so the store
// lets go of the path before the folder is deleted. Declare it ahead of whatever reads settings.
struct SettingsFolder {
    QTemporaryDir dir;
    SettingsFolder() { sys::setSettingsFolder(dir.path()); }
    ~SettingsFolder() { sys::setSettingsFolder({}); }
    // Goes through frmAbout's own RegistryApp and RegistrySection, so the tests need not know how
    // a root and a key become one section name.
    void save(std::int32_t root, const QString &key, const QString &name, const QString &value) {
        sys::SaveSetting(frmAbout::RegistryApp(), frmAbout::RegistrySection(root, key), name,
                         value);
    }
};

// A missing label gives a marker text that holds its name instead of a null dereference, so the
// comparison fails and tells which label was not there.
QString textOf(QWidget *form, const char *name) {
    auto *label = form->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

} // namespace

// The answers are queued before ShowAboutBox, and the handler works while the box is open: the
// click on cmdSysInfo brings up the message for the second answer, then the click on cmdOK ends
// the box. The settings folder names no program, so the message has to come.
TEST(frmAbout, OpensWithTheTextsOfTheLibrary) {
    SettingsFolder settings;
    forms::ScriptedAnswerer answers;
    QStringList seen;
    answers
        .act(forms::PromptKind::Form,
             [&](forms::Prompt &prompt) {
                 QDialog *box = prompt.dialog;
                 // An ASSERT inside the lambda leaves only the lambda, and the test itself goes
                 // on. Without a dialog seen stays empty, which the size check after ShowAboutBox
                 // catches before anything is indexed.
                 ASSERT_NE(box, nullptr);
                 seen << box->windowTitle() << textOf(box, "lblProduct")
                      << textOf(box, "lblVersion") << textOf(box, "lblDisclaimer");
                 auto *ok = box->findChild<QPushButton *>(QStringLiteral("cmdOK"));
                 auto *sysInfo = box->findChild<QPushButton *>(QStringLiteral("cmdSysInfo"));
                 ASSERT_NE(ok, nullptr);
                 ASSERT_NE(sysInfo, nullptr);
                 EXPECT_TRUE(ok->isDefault());
                 EXPECT_EQ(sysInfo->text(), QStringLiteral("&System Info..."));
                 EXPECT_EQ(box->size(), QSize(382, 299));
                 QTest::mouseClick(sysInfo, Qt::LeftButton);
                 QTest::mouseClick(ok, Qt::LeftButton);
             })
        .answerMessage(forms::vbOK, [&](const forms::Prompt &prompt) {
            EXPECT_EQ(prompt.text, NoSysInfo);
            EXPECT_EQ(prompt.buttons, forms::vbOKOnly);
        });
    frmAbout::ShowAboutBox();
    // A message that never came would leave its answer in the queue, so zero means that both the
    // form and the message were asked for.
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_TRUE(answers.failures().isEmpty());
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], QStringLiteral("About Corvane Velmora"));
    EXPECT_EQ(seen[1], QStringLiteral("Velmora"));
    EXPECT_EQ(seen[2], frmAbout::VersionText(frmAbout::FileVersion()));
    EXPECT_EQ(seen[3],
              frmAbout::LegalCopyright() + QLatin1Char('\n') + frmAbout::LegalTrademarks());

    // The same box comes again.
    QPointer<frmAbout> first = frmAbout::instance();
    // The two answers queued above are used up, so the second showing needs one of its own.
    answers.cancel();
    frmAbout::ShowAboutBox();
    // A QPointer turns null when its object is deleted, so a new form that happened to get the
    // same address would not pass for the first one.
    EXPECT_EQ(frmAbout::instance(), first.data());
}

// Each part is shown as a number: in 3.00.0015 the 00 still leaves one 0 and 0015 becomes 15,
// while 0100 becomes 100 and keeps the zeros at its end.
TEST(frmAbout, VersionWithoutLeadingZeros) {
    const std::pair<const char *, const char *> cases[] = {
        {"3.00.0015", "Version 3.0.15"},
        {"3.00.0006", "Version 3.0.6"},
        {"10.02.0100", "Version 10.2.100"},
    };
    for (const auto &[version, text] : cases)
        EXPECT_EQ(frmAbout::VersionText(QLatin1String(version)), QLatin1String(text)) << version;
}

TEST(frmAbout, GetKeyValueReadsWhatTheStoreHolds) {
    SettingsFolder settings;
    settings.save(frmAbout::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Corvane\\Test"),
                  QStringLiteral("Count"), QStringLiteral("261"));
    // A key's own value is saved under the name "@" but read back with an empty value name, as the
    // third case does.
    settings.save(frmAbout::HKEY_CLASSES_ROOT, QStringLiteral("Paint.Picture"), QStringLiteral("@"),
                  QStringLiteral("Bitmap Image"));
    struct Case {
        const char *name;
        std::int32_t root;
        const char *key;
        const char *value;
        bool found;
        const char *text;
    };
    // The last case asks for a key and a value that exist, but under HKEY_LOCAL_MACHINE; a lookup
    // that ignored the root would find 261 there.
    const Case cases[] = {
        {"a value", frmAbout::HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Test", "Count", true, "261"},
        {"names without regard to case", frmAbout::HKEY_LOCAL_MACHINE, "software\\corvane\\TEST",
         "count", true, "261"},
        {"the key's own value", frmAbout::HKEY_CLASSES_ROOT, "Paint.Picture", "", true,
         "Bitmap Image"},
        {"a missing value", frmAbout::HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Test", "Other", false,
         ""},
        {"a missing key", frmAbout::HKEY_LOCAL_MACHINE, "SOFTWARE\\Nothing", "Count", false, ""},
        {"another root", frmAbout::HKEY_CURRENT_USER, "SOFTWARE\\Corvane\\Test", "Count", false,
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand, so the cases that find nothing show that GetKeyValue empties the
        // argument and does not leave it as it was.
        QString text = QStringLiteral("left over");
        EXPECT_EQ(frmAbout::GetKeyValue(c.root, QLatin1String(c.key), QLatin1String(c.value), text),
                  c.found);
        EXPECT_EQ(text, QLatin1String(c.text));
    }
}

TEST(frmAbout, SystemInformationProgramRunsWhenOneIsNamed) {
    SettingsFolder settings;
    forms::ScriptedAnswerer answers;
    frmAbout box;
    // A named program that starts: no message.
    settings.save(frmAbout::HKEY_LOCAL_MACHINE, MsInfoKey, QStringLiteral("PATH"),
                  QStringLiteral("/bin/true --report"));
    // The stored value carries an argument, so it has to be run as a command line and not taken
    // whole as a file name. No answer is queued, since no message is expected.
    box.StartSysInfo();
    EXPECT_TRUE(answers.asked().empty());

    // One that cannot start, or a folder without the program: the message.
    settings.save(frmAbout::HKEY_LOCAL_MACHINE, MsInfoKey, QStringLiteral("PATH"),
                  QStringLiteral("/nonexistent/sysinfo"));
    answers.answerMessage(forms::vbOK);
    box.StartSysInfo();
    // PATH is removed first, so that the next message comes from the folder and not again from the
    // program that cannot start.
    sys::DeleteSetting(frmAbout::RegistryApp(),
                       frmAbout::RegistrySection(frmAbout::HKEY_LOCAL_MACHINE, MsInfoKey));
    settings.save(frmAbout::HKEY_LOCAL_MACHINE,
                  QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                  QStringLiteral("MSINFO"), settings.dir.path());
    answers.answerMessage(forms::vbOK);
    box.StartSysInfo();
    // The list runs over the whole test: entry 0 belongs to the program that cannot start, entry 1
    // to the folder.
    ASSERT_EQ(answers.asked().size(), 2u);
    EXPECT_EQ(answers.asked()[0].text, NoSysInfo);
    EXPECT_EQ(answers.asked()[1].text, NoSysInfo);
}

// The message that no system information program is there speaks the
// library's language, as the rest of the box does.
TEST(frmAbout, TheMissingSystemInformationIsToldInTheUsersLanguage) {
    SettingsFolder settings;
    struct Case {
        sys::LanguageId language;
        // Only the beginning of the window title, as the check uses startsWith; message is
        // compared whole.
        QString about;
        QString message;
    };
    const Case cases[] = {
        {0x0409, QStringLiteral("About "), NoSysInfo},
        {0x0407, QStringLiteral("Info zu "),
         QStringLiteral("Systeminformationen sind momentan nicht verfügbar.")},
        {0x041D, QStringLiteral("Om"),
         QStringLiteral("Systeminformation är inte tillgänglig för tillfället.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        // The override comes first and Reinitialize second, so that the locale is set up from the
        // new language before the box is shown.
        sys::setUserDefaultLanguageOverride(c.language);
        basLocale::Reinitialize();
        // Made anew in each round, so remaining() counts the answers of this language alone.
        forms::ScriptedAnswerer answers;
        QString title;
        answers
            .act(forms::PromptKind::Form,
                 [&](forms::Prompt &prompt) {
                     title = prompt.dialog->windowTitle();
                     QTest::mouseClick(
                         prompt.dialog->findChild<QPushButton *>(QStringLiteral("cmdSysInfo")),
                         Qt::LeftButton);
                     QTest::mouseClick(
                         prompt.dialog->findChild<QPushButton *>(QStringLiteral("cmdOK")),
                         Qt::LeftButton);
                 })
            .answerMessage(forms::vbOK,
                           [&](const forms::Prompt &prompt) { EXPECT_EQ(prompt.text, c.message); });
        frmAbout::ShowAboutBox();
        EXPECT_EQ(answers.remaining(), 0u);
        EXPECT_TRUE(title.startsWith(c.about)) << title.toStdString();
    }
    // The override outlives the test. Without these two steps later tests in the same process
    // would run with the language of the last case.
    sys::setUserDefaultLanguageOverride(std::nullopt);
    basLocale::Reinitialize();
}

TEST(frmAbout, WebLinkOpensTheMakersSite) {
    QList<QUrl> opened;
    // Takes the place of the system's opener, so the click records the address and no browser
    // starts.
    sys::setShellOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    frmAbout box;
    // The form is built directly here and not by ShowAboutBox, so the test calls Load itself
    // before showing it.
    box.Load();
    box.show();
    auto *link = box.findChild<QLabel *>(QStringLiteral("lblWww"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(link, Qt::LeftButton);
    sys::setShellOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(frmAbout::WebAddress()));
}

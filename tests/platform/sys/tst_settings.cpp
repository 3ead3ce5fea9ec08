/*
 * Checks settings stored by application, section and key in an ini file named after the
 * application, inside a settings folder. That folder is shared by the whole process, so tests
 * point it at a temporary place and put it back. One test walks through saving, reading, replacing
 * and deleting; the other makes a save fail at several steps, compares the file byte for byte and
 * then saves again. Errors are told by number: 5 for a name that is empty or absent on deletion,
 * 75 for a failed write.
 */
#include "platform/sys/filewriter.h"
#include "platform/sys/settings.h"
#include "platform/vb/err.h"
#include "tests/support/filebytes.h"
#include "tests/support/smalldisk.h"

#include <QDir>

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

// Redirects the settings for as long as it lives. The member dir is built before the constructor's
// body uses its path, and the destructor's body runs before dir is deleted, so the settings never
// point at a folder that is already gone.
struct SettingsFolder {
    SettingsFolder() { sys::setSettingsFolder(dir.path()); }
    ~SettingsFolder() { sys::setSettingsFolder({}); }
    QTemporaryDir dir;
};

} // namespace

TEST(Settings, ValuesComeBackThroughTheFile) {
    SettingsFolder folder;
    const QString app = QStringLiteral("Corvane");
    const QString section = QStringLiteral("Corvane Tessary");
    struct Case {
        const char *key;
        QString value;
    };
    // The ini form gives a meaning to "=", ";", quotes and outer blanks, yet keys and values
    // holding them must come back unchanged.
    const Case cases[] = {
        {"LastFile", QStringLiteral("/home/user/data/sales.db")},
        {"Window", QStringLiteral("0;120;240;9000;6000")},
        {"Empty", QString()},
        {"With=Equals;Semicolon", QStringLiteral("a=b; c \"quoted\" \\ back")},
        {"Unicode", QStringLiteral("M\u00fcller \u20ac")},
        {"Spaces", QStringLiteral("  padded  ")},
    };
    for (const Case &c : cases)
        sys::SaveSetting(app, section, QString::fromUtf8(c.key), c.value);
    EXPECT_TRUE(QFileInfo::exists(folder.dir.filePath(QStringLiteral("Corvane.ini"))));
    for (const Case &c : cases) {
        // The default differs from every stored value, so the "Empty" row proves that a stored
        // empty text is not mistaken for an absent key.
        EXPECT_EQ(sys::GetSetting(app, section, QString::fromUtf8(c.key), QStringLiteral("dflt")),
                  c.value)
            << c.key;
        EXPECT_EQ(
            sys::GetSetting(app.toUpper(), section.toLower(), QString::fromUtf8(c.key).toUpper()),
            c.value)
            << c.key << ": names without regard to case";
    }
    EXPECT_EQ(sys::GetSetting(app, section, QStringLiteral("Absent"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
    EXPECT_EQ(sys::GetAllSettings(app, section).size(), qsizetype(std::size(cases)));

    // Replacing must not add a second entry beside the old spelling; the unchanged count below
    // checks that.
    sys::SaveSetting(app, section.toUpper(), QStringLiteral("lastfile"),
                     QStringLiteral("other.db"));
    EXPECT_EQ(sys::GetSetting(app, section, QStringLiteral("LastFile")), QStringLiteral("other.db"))
        << "a save in other case replaces the stored key";
    EXPECT_EQ(sys::GetAllSettings(app, section).size(), qsizetype(std::size(cases)));

    sys::DeleteSetting(app, section, QStringLiteral("LASTFILE"));
    EXPECT_EQ(sys::GetSetting(app, section, QStringLiteral("LastFile"), QStringLiteral("gone")),
              QStringLiteral("gone"));
    // The key is already gone, so deleting it again raises 5, whereas reading it just gave the
    // default.
    EXPECT_EQ(errorOf([&] { sys::DeleteSetting(app, section, QStringLiteral("LastFile")); }), 5);
    // Without a key the whole section goes. Listing an absent section then gives an empty result,
    // but deleting it once more raises 5.
    sys::DeleteSetting(app, section);
    EXPECT_TRUE(sys::GetAllSettings(app, section).isEmpty());
    EXPECT_EQ(errorOf([&] { sys::DeleteSetting(app, section); }), 5);
    EXPECT_EQ(errorOf([&] {
                  sys::SaveSetting(app, QString(), QStringLiteral("k"), QStringLiteral("v"));
              }),
              5);
}

namespace {

// Runs the save and returns the number of the VbError it raises, or 0 if it raises none;
// description is filled only in the first case. Other exceptions pass through to the test.
int errorOfSave(const std::function<void()> &save, QString *description) {
    try {
        save();
    } catch (const vb::VbError &e) {
        *description = e.description();
        return e.number();
    }
    return 0;
}

} // namespace

// A setting saved while the disk fails at any step of the write (the
// writer's seam), or on a small disk filled to its last byte: the save
// raises 75 with the system's reason and the file keeps every setting it
// held. With the disk well again the value is saved.
TEST(Settings, AFailedSaveKeepsTheFileAndSaysWhy) {
    struct Case {
        const char *what;
        std::function<void()> arm;
        const char *reason;
    };
    // Each fault is armed by a function, not when the table is built, so that the two preparing
    // saves still succeed. The rename passes EPERM to show that the reason text follows the error
    // code given. The texts are the C library's English ones.
    const Case cases[] = {
        {"a full disk", [] { sys::failFileWritesAfter(10); }, "No space left on device"},
        {"the file's sync", [] { sys::failFileStep(sys::FileStep::Sync); }, "Input/output error"},
        {"the rename", [] { sys::failFileStep(sys::FileStep::Rename, EPERM); },
         "Operation not permitted"},
        {"the folder's sync", [] { sys::failFileStep(sys::FileStep::FolderSync); },
         "Input/output error"},
    };
    const QString app = QStringLiteral("Corvane");
    const QString section = QStringLiteral("Corvane Tessary");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsFolder folder;
        sys::SaveSetting(app, section, QStringLiteral("LastFile"), QStringLiteral("sales.db"));
        sys::SaveSetting(app, section, QStringLiteral("Window"), QStringLiteral("0;120;240"));
        const QString file = folder.dir.filePath(QStringLiteral("Corvane.ini"));
        const QByteArray before = testsupport::fileBytes(file);
        c.arm();
        QString why;
        EXPECT_EQ(errorOfSave(
                      [&] {
                          sys::SaveSetting(app, section, QStringLiteral("LastFile"),
                                           QStringLiteral("a much longer name.db"));
                      },
                      &why),
                  75);
        // The repeated save further down has to meet a working disk, so the fault is cleared
        // before anything else is checked.
        sys::clearFileFaults();
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
        EXPECT_EQ(testsupport::fileBytes(file), before);
        // Hidden files are listed too, so a leftover work file shows up even if its name begins
        // with a dot.
        EXPECT_EQ(QDir(folder.dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("Corvane.ini")});
        EXPECT_EQ(sys::GetSetting(app, section, QStringLiteral("LastFile")),
                  QStringLiteral("sales.db"));
        sys::SaveSetting(app, section, QStringLiteral("LastFile"),
                         QStringLiteral("a much longer name.db"));
        EXPECT_EQ(sys::GetSetting(app, section, QStringLiteral("LastFile")),
                  QStringLiteral("a much longer name.db"));
        EXPECT_EQ(sys::GetSetting(app, section, QStringLiteral("Window")),
                  QStringLiteral("0;120;240"));
    }

    // Needs a real mounted disk, which not every machine allows. The skip leaves the test here,
    // after the armed faults have already been checked.
    testsupport::SmallDisk disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    // Set by hand because the folder lies on the small disk. It is put back before the
    // expectations and before the disk is released at the end of the test.
    sys::setSettingsFolder(disk.path());
    sys::SaveSetting(app, section, QStringLiteral("LastFile"), QStringLiteral("sales.db"));
    sys::SaveSetting(app, section, QStringLiteral("Window"), QStringLiteral("0;120;240"));
    const QString file = disk.filePath(QStringLiteral("Corvane.ini"));
    const QByteArray before = testsupport::fileBytes(file);
    // Filled only now, since the first two saves need room to succeed.
    disk.fill();
    QString why;
    const int number = errorOfSave(
        [&] {
            sys::SaveSetting(app, section, QStringLiteral("LastFile"),
                             QStringLiteral("a much longer name.db"));
        },
        &why);
    sys::setSettingsFolder({});
    EXPECT_EQ(number, 75);
    EXPECT_TRUE(why.contains(QLatin1String("No space left on device"))) << why.toStdString();
    EXPECT_EQ(testsupport::fileBytes(file), before);
}

// The program's settings as a window stores its layout: every key of one
// layout goes to the file in one write, and what is being stored reads back
// at once.
#include "tessary/shell/shellsettings.h"

#include "platform/sys/settings.h"
#include "tests/support/filebytes.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

namespace Keys = tessary::ShellSettings;

struct ShellSettingsFolder {
    ShellSettingsFolder() { sys::setSettingsFolder(dir.path()); }
    ~ShellSettingsFolder() { sys::setSettingsFolder({}); }
    QString file() const { return dir.filePath(QStringLiteral("Corvane.ini")); }
    QTemporaryDir dir;
};

// The file's identity: each write replaces it with a new file.
QString fileIdentity(const QString &path) {
    const QFileInfo info(path);
    return info.exists() ? QString::number(info.lastModified().toMSecsSinceEpoch()) + u'/' +
                               QString::fromLatin1(testsupport::fileBytes(path).toBase64())
                         : QString();
}

TEST(ShellSettings, ALayoutIsStoredWithOneWriteWhenItsBatchEnds) {
    ShellSettingsFolder folder;
    Keys::write(Keys::MainWidth, QStringLiteral("9000"));
    const QString before = fileIdentity(folder.file());
    ASSERT_FALSE(before.isEmpty());
    {
        const Keys::Batch outer;
        Keys::writeNumber(Keys::MainWidth, 12000);
        Keys::writeNumber(Keys::MainHeight, 8000.4);
        {
            const Keys::Batch inner;
            Keys::write(Keys::MainMaximized, QStringLiteral("True"));
        }
        Keys::write(Keys::MainMaximized, QStringLiteral("False"));
        // Kept, read back as stored, the file as it was.
        EXPECT_EQ(Keys::read(Keys::MainWidth), QStringLiteral("12000"));
        EXPECT_EQ(Keys::read(Keys::MainHeight.toUpper()), QStringLiteral("8000"));
        EXPECT_EQ(Keys::read(Keys::MainMaximized), QStringLiteral("False"));
        EXPECT_EQ(fileIdentity(folder.file()), before);
    }
    const QString app = Keys::AppName;
    EXPECT_EQ(sys::GetSetting(app, Keys::Section, Keys::MainWidth), QStringLiteral("12000"));
    EXPECT_EQ(sys::GetSetting(app, Keys::Section, Keys::MainHeight), QStringLiteral("8000"));
    EXPECT_EQ(sys::GetSetting(app, Keys::Section, Keys::MainMaximized), QStringLiteral("False"));
    // Nothing kept after the batch: a write goes to the file at once.
    Keys::write(Keys::TreeMode, QStringLiteral("2"));
    EXPECT_EQ(sys::GetSetting(app, Keys::Section, Keys::TreeMode), QStringLiteral("2"));
}

TEST(ShellSettings, ARemoveInABatchStoresWhatWasKeptFirst) {
    ShellSettingsFolder folder;
    Keys::write(Keys::TreeTop, QStringLiteral("10"));
    {
        const Keys::Batch batch;
        Keys::write(Keys::TreeLeft, QStringLiteral("20"));
        Keys::remove(Keys::TreeTop);
        EXPECT_EQ(sys::GetSetting(Keys::AppName, Keys::Section, Keys::TreeLeft),
                  QStringLiteral("20"));
        EXPECT_EQ(Keys::read(Keys::TreeTop, QStringLiteral("none")), QStringLiteral("none"));
    }
    EXPECT_EQ(Keys::read(Keys::TreeLeft), QStringLiteral("20"));
}

} // namespace

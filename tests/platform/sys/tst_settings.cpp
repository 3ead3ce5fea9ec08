#include "platform/sys/settings.h"
#include "platform/vb/err.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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

    sys::SaveSetting(app, section.toUpper(), QStringLiteral("lastfile"),
                     QStringLiteral("other.db"));
    EXPECT_EQ(sys::GetSetting(app, section, QStringLiteral("LastFile")), QStringLiteral("other.db"))
        << "a save in other case replaces the stored key";
    EXPECT_EQ(sys::GetAllSettings(app, section).size(), qsizetype(std::size(cases)));

    sys::DeleteSetting(app, section, QStringLiteral("LASTFILE"));
    EXPECT_EQ(sys::GetSetting(app, section, QStringLiteral("LastFile"), QStringLiteral("gone")),
              QStringLiteral("gone"));
    EXPECT_EQ(errorOf([&] { sys::DeleteSetting(app, section, QStringLiteral("LastFile")); }), 5);
    sys::DeleteSetting(app, section);
    EXPECT_TRUE(sys::GetAllSettings(app, section).isEmpty());
    EXPECT_EQ(errorOf([&] { sys::DeleteSetting(app, section); }), 5);
    EXPECT_EQ(errorOf([&] {
                  sys::SaveSetting(app, QString(), QStringLiteral("k"), QStringLiteral("v"));
              }),
              5);
}

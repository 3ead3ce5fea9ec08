// The desktop's default application for a file, as the freedesktop
// association files and desktop entries of a test's own folders name it.
#include "platform/sys/desktopapps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The folders of a desktop made by the test, set for as long as it lives;
// the system's data folders stay behind the test's for the MIME database.
class TestDesktop {
public:
    // Saves the four variables before overwriting them, then points them at subfolders of the
    // temporary directory. The process environment is shared, so no two of these objects should be
    // alive at once, and a lookup has to run while its object still exists.
    TestDesktop() {
        for (const char *name :
             {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
            m_saved.emplace_back(name, qgetenv(name));
        qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", path("etc").toUtf8());
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        qputenv("XDG_DATA_DIRS", (path("share") + QStringLiteral(":/usr/share")).toUtf8());
        for (const char *folder : {"config", "etc", "data/applications", "share/applications"})
            QDir().mkpath(path(folder));
        database = path("shop.sqlite");
        // The explicit 16 keeps the zero byte that ends SQLite's signature; the 84 zeros fill up
        // the 100 bytes of a database header.
        write("shop.sqlite", QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\0'));
    }
    // qgetenv gives a null array for a variable that wasn't set and an empty one for a variable
    // set to nothing, so isNull decides between removing and restoring.
    ~TestDesktop() {
        for (const auto &[name, value] : m_saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    QString path(const char *relative) const { return m_dir.filePath(QLatin1String(relative)); }
    // A failed ASSERT leaves just this function, not the calling test, which carries on without
    // the file.
    void write(const char *relative, const QByteArray &text) const {
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Writes a minimal desktop entry. The id includes the ".desktop" ending, because it serves
    // both as the file name and as the name the association lists use.
    void entry(const char *folder, const char *id, const char *name) const {
        write((QByteArray(folder) + '/' + id).constData(),
              QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=x %f\n");
    }
    QString database;

private:
    QTemporaryDir m_dir;
    std::vector<std::pair<const char *, QByteArray>> m_saved;
};

const char *const mime = "application/vnd.sqlite3";

TEST(DesktopApplications, TheDefaultComesFromTheFirstAssociationFileThatNamesAnInstalledOne) {
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, QByteArray>> files;
        const char *expected; // the application's name, "" for none
    };
    // As a QByteArray it makes the + between literals below join text; with the bare pointer the
    // expressions would not compile.
    const QByteArray sqlite(mime);
    // In the case of the uninstalled default, gone.desktop has no entry file, so the search moves
    // along the same list and ends at Editor.
    const Case cases[] = {
        {"nothing set up", {}, ""},
        {"the user's default",
         {{"config/mimeapps.list", "[Default Applications]\n" + sqlite + "=viewer.desktop;\n"}},
         "Viewer"},
        {"the user's default before the system's",
         {{"etc/mimeapps.list", "[Default Applications]\n" + sqlite + "=editor.desktop;\n"},
          {"config/mimeapps.list", "[Default Applications]\n" + sqlite + "=viewer.desktop;\n"}},
         "Viewer"},
        {"a default that is not installed gives way to the next",
         {{"config/mimeapps.list",
           "[Default Applications]\n" + sqlite + "=gone.desktop;editor.desktop;\n"}},
         "Editor"},
        {"an added association",
         {{"config/mimeapps.list", "[Added Associations]\n" + sqlite + "=editor.desktop;\n"}},
         "Editor"},
        {"an entry that lists the type",
         {{"share/applications/mimeinfo.cache", "[MIME Cache]\n" + sqlite + "=viewer.desktop;\n"}},
         "Viewer"},
        {"another type's default",
         {{"config/mimeapps.list", "[Default Applications]\ntext/plain=viewer.desktop;\n"}},
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new desktop per case, so association files written for one case can't answer the next.
        TestDesktop desktop;
        // One application sits in the user's data folder and the other in the system's, so the
        // cases also show that both places are searched.
        desktop.entry("data/applications", "viewer.desktop", "Viewer");
        desktop.entry("share/applications", "editor.desktop", "Editor");
        for (const auto &[file, text] : c.files)
            desktop.write(file, text);
        const std::optional<sys::DesktopApplication> app =
            sys::DefaultApplicationFor(desktop.database);
        // No application gives a null QString, which compares equal to the empty text expected for
        // "none".
        EXPECT_EQ(app ? app->name : QString(), QString::fromLatin1(c.expected));
    }
}

TEST(DesktopApplications, ADatabaseFileIsNamedByItsKind) {
    TestDesktop desktop;
    // The test's folders hold no MIME descriptions, so this text has to come from the system's
    // database in /usr/share.
    EXPECT_EQ(sys::FileKindName(desktop.database), QStringLiteral("SQLite3 database"));
}

} // namespace

#pragma once

// The program started as the executable starts it, in the test process:
// its own settings folder, data folder and class registry, SQLite files made
// by the test, the real start routine and main window shown offscreen.

#include "tessary/shell/mdiform1.h"
#include "tessary/shell/start.h"

#include "platform/ado/connection.h"
#include "platform/com/classfactory.h"
#include "platform/sys/settings.h"
#include "tests/support/tablefixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace testsupport {

class TessaryFixture {
public:
    TessaryFixture() {
        m_previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome().toUtf8());
        sys::setSettingsFolder(m_dir.filePath(QStringLiteral("settings")));
        // The libraries are found beside the program, as an installed
        // program finds them, never through the user's class registry.
        useServersIn(QCoreApplication::applicationDirPath().toUtf8().constData());
    }
    ~TessaryFixture() {
        window.reset();
        sys::setSettingsFolder({});
        com::setServerSearchPath({QCoreApplication::applicationDirPath()});
        if (m_previousDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_previousDataHome);
    }
    TessaryFixture(const TessaryFixture &) = delete;
    TessaryFixture &operator=(const TessaryFixture &) = delete;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString dataHome() const { return m_dir.filePath(QStringLiteral("data")); }

    // Points the class factory at a folder without the control library.
    void withoutControlLibrary() {
        const QString empty = path(QStringLiteral("nolibraries"));
        QDir().mkpath(empty);
        com::setServerSearchPath({empty});
    }

    // A database file with tables, a view, an index and a trigger; the
    // statements are run one by one through the data layer.
    QString makeDatabase(const QString &name = QStringLiteral("shop.sqlite")) {
        const QString file = path(name);
        auto connection = openNewDatabase(file);
        for (const char *sql : {
                 "CREATE TABLE Category (CategoryId INTEGER PRIMARY KEY, Name VARCHAR(40) NOT "
                 "NULL)",
                 "CREATE TABLE Product (ProductId INTEGER PRIMARY KEY, Name VARCHAR(60), "
                 "CategoryId INTEGER REFERENCES Category (CategoryId))",
                 "CREATE TABLE \"Order Line\" (Id INTEGER PRIMARY KEY, Qty INTEGER)",
                 "CREATE INDEX IX_Product_Category ON Product (CategoryId)",
                 "CREATE VIEW ProductNames AS SELECT Name FROM Product",
                 "CREATE TRIGGER Product_Insert AFTER INSERT ON Product BEGIN "
                 "UPDATE Category SET Name = Name WHERE CategoryId = NEW.CategoryId; END",
                 "INSERT INTO Category (Name) VALUES ('Tea')",
             })
            connection->Execute(QString::fromUtf8(sql));
        connection->Close();
        return file;
    }

    // Runs the program's start as the executable does; the window (when
    // there is one) is shown and exposed.
    tessary::MDIForm1 *start(const QString &commandLine) {
        window = tessary::Start::Main(commandLine, exitCode);
        if (window) {
            exposed = QTest::qWaitForWindowExposed(window.get());
            // The files of the command line open once the window shows.
            if (!QTest::qWaitFor([&] { return !window || !window->startFilesPending(); }, 120000))
                ADD_FAILURE() << "the files of the command line did not open";
        }
        return window.get();
    }

    // Closes the main window as the user does (File > Quit); true when it closed.
    bool quit() {
        if (!window)
            return true;
        if (auto *quitAction = window->findChild<QAction *>(QStringLiteral("mnuFQuit")))
            quitAction->trigger();
        // Quit goes on once what it waits for has ended (an open of files
        // named on the command line, a save): the window goes then.
        const bool closed = QTest::qWaitFor([&] { return !window->isVisible(); }, 30000);
        if (closed)
            window.reset();
        return closed;
    }

    std::unique_ptr<tessary::MDIForm1> window;
    int exitCode = 0;
    bool exposed = false;

private:
    QTemporaryDir m_dir;
    QByteArray m_previousDataHome;
};

} // namespace testsupport

/*
 * Tests how a ProgID leads to the server library, either through the class registry file that
 * RegisterServer writes or through the search path. Each test starts with its own registry file
 * and a search path to an empty folder, so creation succeeds only after the test has registered
 * the library or changed the path. The failures checked here all end in error 429.
 */
#include "interfaces/rokdll2/rokdll2.h"
#include "platform/com/classfactory.h"
#include "platform/vb/err.h"

#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace CorvaneVmDll2;

namespace {

// Returns 0 when the object could be created, which is dropped at once, or else the number of the
// error raised. The description is checked with EXPECT, so a wrong text fails the test but the
// number still reaches the caller.
int creationError(const QString &progId) {
    try {
        com::CreateObject(progId);
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.description(), QStringLiteral("ActiveX component can't create object"));
        return e.number();
    }
    return 0;
}

class Server : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("CORVANE_CLASS_REGISTRY", QFile::encodeName(dir.filePath("classes.ini")));
        QDir(dir.path()).mkdir(QStringLiteral("empty"));
        com::setServerSearchPath({dir.filePath(QStringLiteral("empty"))});
    }
    QTemporaryDir dir;
    const QString progId = QString::fromLatin1(ProgIdRokAppUtl);
    const QString library = QStringLiteral(ROKDLL2_PATH);
};

} // namespace

TEST_F(Server, SelfRegistrationWritesProgIdAndCreationUsesIt) {
    EXPECT_EQ(creationError(progId), 429) << "neither registered nor in the program's folder";
    com::RegisterServer(library);
    QSettings reg(com::classRegistryPath(), QSettings::IniFormat);
    EXPECT_EQ(reg.value(progId + QStringLiteral("/CLSID")).toString(),
              QLatin1String(ClsidRokAppUtl));
    // The registered path is the canonical one, so the expected path has its links and relative
    // parts resolved too.
    EXPECT_EQ(com::registeredPath(progId), QFileInfo(library).canonicalFilePath());

    auto app = com::query<IRokAppUtl>(com::CreateObject(progId));
    ASSERT_TRUE(app);
    EXPECT_EQ(app->typeName(), QStringLiteral("rokAppUtl"));

    const com::ServerInfo *info = com::serverInfo(library);
    ASSERT_TRUE(info);
    EXPECT_STREQ(info->version.fileVersion, "3.00.0006");
    EXPECT_STREQ(info->version.fileDescription, "Corvane Velmora Dll");
    EXPECT_STREQ(info->typeLibId, TypeLibId);

    com::UnregisterServer(library);
    EXPECT_TRUE(com::registeredPath(progId).isEmpty());
    // app is still alive here, so an object in use does not keep its class creatable after
    // unregistering.
    EXPECT_EQ(creationError(progId), 429);
}

TEST_F(Server, ProgramFolderServesAnUnregisteredLibrary) {
    com::setServerSearchPath({QFileInfo(library).absolutePath()});
    EXPECT_TRUE(com::query<IRokAppUtl>(com::CreateObject(progId)));
    // The library is within reach here, yet a class name it does not offer gives the same error.
    EXPECT_EQ(creationError(QStringLiteral("CorvaneVmDll2.NoSuchClass")), 429);
}

TEST_F(Server, MissingLibraryGivesError429) {
    // Registered once, then the library went away.
    QSettings reg(com::classRegistryPath(), QSettings::IniFormat);
    reg.setValue(progId + QStringLiteral("/CLSID"), QLatin1String(ClsidRokAppUtl));
    reg.setValue(progId + QStringLiteral("/Path"), dir.filePath(QStringLiteral("librokdll2.so")));
    // Writes the entries to disk before creation looks them up. The path they name was never
    // created.
    reg.sync();
    EXPECT_EQ(creationError(progId), 429);

    // A file that is no server library.
    QFile bogus(dir.filePath(QStringLiteral("empty/libbogus.so")));
    ASSERT_TRUE(bogus.open(QIODevice::WriteOnly));
    bogus.write("not a library");
    bogus.close();
    EXPECT_EQ(creationError(progId), 429);
    try {
        com::RegisterServer(bogus.fileName());
        // Reached only if RegisterServer returns without raising, which would otherwise pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 429);
    }
}

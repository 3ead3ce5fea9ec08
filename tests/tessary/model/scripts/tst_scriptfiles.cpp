// Where script files lie and when two scripts are the same.
#include "tessary/model/scripts/scriptfiles.h"
#include "tessary/model/tree/nodetag.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using namespace tessary;

// With no script path, the folder is named after the connection file, which loses only its last
// extension: shop.v2.conn gives "shop.v2 Scripts". A relative path starts at the connection file's
// folder, so ../ddl from /data/conns gives /data/ddl, and an absolute path stands as it is.
// Without a connection file the result is empty, even when a script path is given.
TEST(ScriptFolder, ComesFromTheConnectionFilesFolder) {
    struct Case {
        const char *connFile, *scriptPath, *folder;
    } cases[] = {
        {"/data/conns/shop.conn", "", "/data/conns/shop Scripts"},
        {"/data/conns/shop.v2.conn", "", "/data/conns/shop.v2 Scripts"},
        {"/data/conns/shop.conn", "ddl", "/data/conns/ddl"},
        {"/data/conns/shop.conn", "../ddl", "/data/ddl"},
        {"/data/conns/shop.conn", "/srv/ddl", "/srv/ddl"},
        {"/data/shop.sqlite", "", "/data/shop Scripts"},
        {"", "ddl", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            ScriptFiles::folderFor(QString::fromUtf8(c.connFile), QString::fromUtf8(c.scriptPath)),
            QString::fromUtf8(c.folder))
            << c.connFile << " " << c.scriptPath;
}

// Schema and caption must each stay a single path component, so slashes, backslashes and names
// that are just "." or ".." are percent-encoded. In "../x" encoding the slash is enough, and the
// dots remain. An empty schema adds no folder level.
TEST(ScriptFile, NamesNeverLeaveTheFolder) {
    // The percent sign is encoded as well (50% becomes 50%25); otherwise a caption a%2Fb would
    // share the file of a/b.
    struct Case {
        const char *schema, *caption, *file;
    } cases[] = {
        {"", "Teas", "/s/Teas.vw.sql"},
        {"public", "Teas", "/s/public/Teas.vw.sql"},
        {"", "../x", "/s/..%2Fx.vw.sql"},
        {"", "a/b", "/s/a%2Fb.vw.sql"},
        {"", "..", "/s/%2E%2E.vw.sql"},
        {"", ".", "/s/%2E.vw.sql"},
        {"..", "x", "/s/%2E%2E/x.vw.sql"},
        {"a\\b", "c:d", "/s/a%5Cb/c:d.vw.sql"},
        {"", "50%", "/s/50%25.vw.sql"},
        {"", "line\nbreak", "/s/line%0Abreak.vw.sql"},
        {"", "it's \"x\"", "/s/it's \"x\".vw.sql"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScriptFiles::fileIn(QStringLiteral("/s"), QString::fromUtf8(c.schema),
                                      QString::fromUtf8(c.caption), QStringLiteral("vw.sql")),
                  QString::fromUtf8(c.file))
            << c.schema << " " << c.caption;
    // Different names keep different files.
    EXPECT_NE(ScriptFiles::fileComponent(QStringLiteral("a/b")),
              ScriptFiles::fileComponent(QStringLiteral("a%2Fb")));
    // An empty folder must give an empty path, not a file name that would resolve against the
    // current directory.
    EXPECT_EQ(ScriptFiles::fileIn(QString(), QString(), QStringLiteral("x"), QStringLiteral("sql")),
              QString());
}

// A package and its body can bear the same name, so their extensions must differ to keep two
// files.
TEST(ScriptFile, ExtensionFollowsTheObjectType) {
    const std::pair<int, const char *> cases[] = {
        {otView, "vw.sql"},      {otSequence, "seq.sql"}, {otProcedure, "prc.sql"},
        {otFunction, "fnc.sql"}, {otPackage, "pi.sql"},   {otPackageBody, "pb.sql"},
        {otTrigger, "trg.sql"},  {otSynonym, "sql"},      {otSequenceScript, "sql"},
    };
    for (const auto &[type, extension] : cases)
        EXPECT_EQ(ScriptFiles::extensionOf(type), QLatin1String(extension)) << type;
}

TEST(ScriptText, OnlyCommentsAndWhiteSpaceMayDiffer) {
    struct Case {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"CREATE VIEW v AS SELECT 1", "CREATE VIEW v\r\n  AS\tSELECT 1\r\n", true},
        {"CREATE VIEW v AS SELECT 1", "-- mine\nCREATE VIEW v AS /* one */ SELECT 1", true},
        // A line comment ends at a bare line feed too.
        {"-- header\nCREATE VIEW v AS SELECT 1", "CREATE VIEW v AS SELECT 1", true},
        {"CREATE VIEW v AS SELECT 1", "CREATE VIEW v AS SELECT 2", false},
        {"CREATE VIEW v AS SELECT 1", "create view v as select 1", false},
        {"CREATE VIEW v AS SELECT 1", "", false},
        {"", "", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScriptFiles::sameScript(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same)
            << c.a << " | " << c.b;
}

} // namespace

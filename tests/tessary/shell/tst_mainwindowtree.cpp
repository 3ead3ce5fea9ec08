// The connection tree of the main window as the user opens it after the
// program started on a database file: folders and objects with their
// pictures, against the file's own catalog.
#include "platform/ado/recordset.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "tessary/model/tree/nodetag.h"
#include "tests/support/tessaryfixture.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::TessaryFixture;

// Reads the expected names over a connection of its own, so they don't depend on what the window's
// tree has loaded. The order counts as well, since the result is compared as a list: NOCASE puts
// "apple" before "Berry", where plain binary order would not. SQLite's internal tables, such as
// sqlite_sequence, are filtered out.
QStringList catalogOf(const QString &file, const char *type) {
    ado::ConnectionString text;
    text.set(QStringLiteral("Provider"), QStringLiteral("SQLite"));
    text.set(QStringLiteral("Data Source"), file);
    auto con = std::make_shared<ado::Connection>();
    con->Open(text.toString());
    QStringList names;
    for (ado::RecordsetPtr rs = con->Execute(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE "
                            "'sqlite%' ORDER BY name COLLATE NOCASE"),
             {vb::Variant(QLatin1String(type))});
         !rs->EOF_(); rs->MoveNext())
        names << vb::CStr(rs->Fields()->Item(std::int32_t(0))->Value());
    con->Close();
    return names;
}

TEST(MainWindowTree, OpensTheFilesFoldersAndObjectsWithTheirPictures) {
    TessaryFixture program;
    const QString file = program.makeDatabase();
    forms::ScriptedAnswerer user; // no question may be asked
    tessary::MDIForm1 *window = program.start(u'"' + file + u'"');
    ASSERT_NE(window, nullptr);
    window->resize(1024, 700);
    testsupport::switchProfessionalMode(window); // triggers are listed from here on
    forms::TreeView *tree = window->treeView();
    const QChar nul = tessary::KeySeparator;
    // Looks the node up afresh on each call, because a QModelIndex must not be kept while the tree
    // may gain rows. An unknown key gives an invalid index.
    auto item = [&](const QString &key) {
        forms::NodePtr n = tree->Nodes().find(key);
        return n ? n->index() : QModelIndex();
    };
    // An unknown key and a node without children both give an empty list.
    auto texts = [&](const QString &key) {
        QStringList list;
        if (const QModelIndex i = item(key); i.isValid())
            for (int c = 0; c < tree->model()->rowCount(i); ++c)
                list << tree->model()->index(c, 0, i).data().toString();
        return list;
    };
    // QIcon has no equality, so both icons are drawn at 16 by 16 and their pixels compared. The
    // null check matters because two null images compare equal.
    auto shows = [&](const QString &key, int image) {
        if (!item(key).isValid())
            return false;
        const QImage seen =
            qvariant_cast<QIcon>(item(key).data(Qt::DecorationRole)).pixmap(16, 16).toImage();
        return !seen.isNull() &&
               seen == tree->ImageList()->icon(std::int16_t(image)).pixmap(16, 16).toImage();
    };
    // Scrolling comes first, since the click needs a rectangle inside the viewport. The click
    // makes the node current and the Right key then expands it. A failed ASSERT leaves only this
    // lambda, not the test.
    auto open = [&](const QString &key) {
        const QModelIndex i = item(key);
        ASSERT_TRUE(i.isValid());
        tree->scrollTo(i);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(i).center());
        QTest::keyClick(tree, Qt::Key_Right);
    };

    // The file's connection node, whatever number the process gave it.
    const forms::NodePtr root = tree->Nodes().find(tessary::RootKey);
    ASSERT_TRUE(root && root->Child());
    const QString connection = root->Child()->Key();
    EXPECT_TRUE(shows(connection, tessary::imgConnection));
    EXPECT_EQ(texts(connection).mid(0, 2),
              (QStringList{QStringLiteral("Tables"), QStringLiteral("Views")}));
    EXPECT_TRUE(texts(connection).contains(QStringLiteral("Triggers")));
    // The image is the one expected on the objects inside the folder; the folder itself is checked
    // for imgFolderOpen.
    const struct {
        const char *folder;
        const char *type;
        int image;
    } folders[] = {{"Tables", "table", tessary::imgTableClosed},
                   {"Views", "view", tessary::imgTableClosed},
                   {"Triggers", "trigger", tessary::imgTrigger}};
    for (const auto &f : folders) {
        SCOPED_TRACE(f.folder);
        // Keys are paths joined by the separator: connection, folder, then object name.
        const QString key = connection + nul + QLatin1String(f.folder);
        open(key);
        EXPECT_TRUE(tree->isExpanded(item(key)));
        EXPECT_TRUE(shows(key, tessary::imgFolderOpen));
        EXPECT_EQ(texts(key), catalogOf(file, f.type));
        for (const QString &name : texts(key))
            EXPECT_TRUE(shows(key + nul + name, f.image)) << name.toStdString();
    }
    // Taken last, so the picture has the folders opened. Saving fails if the target directory
    // doesn't exist.
    EXPECT_TRUE(window->grab().save(QStringLiteral(TESSARY_GRAB_FOLDER "/mainwindowtree.png")));
}

} // namespace

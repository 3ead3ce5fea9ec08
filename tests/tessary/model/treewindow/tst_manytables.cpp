// The tree window over a database of ten thousand tables, as the user meets
// it: the folder's names shown to its end, a table far down opened,
// renamed, deleted, found by key before it was ever shown, and kept tied to
// its open window over a refresh; searches by name make only the rows of
// that name into nodes.
#include "tests/support/messageboxseen.h"
#include "tests/support/shownitem.h"
#include "tests/tessary/model/tablewindow/tablewindowuser.h"
#include "tests/tessary/model/treewindow/treewindowfixture.h"
#include "tests/tessary/shell/mainwindowuser.h"

#include "platform/forms/imagelist.h"
#include "platform/forms/scriptedanswerer.h"
#include "tessary/model/objects/cnode.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTemporaryDir>

#include <functional>

#include <sqlite3.h>

namespace {

using treewindowtest::TreeWindowFixture;

// Tests count on exactly this many: rows 0 to 9999 exist, one test expects "table 10000" to be
// missing, and others pick tables by fixed numbers up to 9500.
constexpr int TableCount = 10000;

// Pads the number with zeros to five digits, so 42 gives "table 00042". The equal width makes the
// order of the texts the order of the numbers, which expectedNames and the row checks rely on.
QString tableName(int i) {
    return QStringLiteral("table %1").arg(i, 5, 10, QLatin1Char('0'));
}

// A SQLite file made by the statements of the numbers up to count, in one
// transaction.
void makeFileAt(const QString &path, int count, const std::function<QString(int)> &statementOf) {
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // Without the surrounding transaction SQLite would commit each statement by itself, which is
    // far slower for thousands of them.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // A text from statementOf may hold several statements parted by semicolons; sqlite3_exec runs
    // them all in turn. The numbers start at 0 and stop before count.
    for (int i = 0; i < count; ++i)
        sqlite3_exec(db, statementOf(i).toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

QString makeFile(const testsupport::TessaryFixture &program, const QString &name, int count,
                 const std::function<QString(int)> &statementOf) {
    const QString path = program.path(name);
    makeFileAt(path, count, statementOf);
    return path;
}

// A SQLite file with TableCount tables of one column and one row each.
// Making it costs the engine seconds; it is made once and each test gets a
// copy of its own.
QString makeManyTables(const testsupport::TessaryFixture &program) {
    // Static, so the folder and the file in it last until the program ends and serve each later
    // test. It has to be declared before the path below, whose initializer writes into it.
    static QTemporaryDir made;
    // The lambda runs on the first call only; later calls go straight to the copying.
    static const QString original = [] {
        const QString path = made.filePath(QStringLiteral("many.db"));
        // Table i holds the one row i, so a table can be recognised by its content after its name
        // has changed: "table 09000" holds 9000. The first arg fills both places of %1, the second
        // fills %2.
        makeFileAt(path, TableCount, [](int i) {
            return QStringLiteral(
                       "CREATE TABLE \"%1\" (id INTEGER); INSERT INTO \"%1\" VALUES (%2);")
                .arg(tableName(i))
                .arg(i);
        });
        return path;
    }();
    const QString path = program.path(QStringLiteral("many.db"));
    // Renaming and deleting change the file, so the original must stay out of the tests' reach.
    // QFile::copy doesn't overwrite, so the target path has to be free.
    QFile::copy(original, path);
    return path;
}

// Drags the scroll bar's handle to the end of its groove, as the user does.
void dragToEnd(QScrollBar *bar) {
    // The scroll bar's own initStyleOption is protected, so the option is filled by hand. The
    // style works out the handle's place and length from the range, the page step and the
    // position, so these must match the bar.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                      QStyle::SC_ScrollBarSlider, bar);
    // The press has to land on the handle itself; a press on the groove beside it would page or
    // jump instead of starting a drag.
    const QPoint from = handle.center();
    // The target lies one handle's height below the bar, so the drag runs past the end and the bar
    // holds the value at its maximum. Only y moves, so this works for a vertical bar.
    const QPoint to(from.x(), bar->height() + handle.height());
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    // The event names the left button as held but no button as its cause, as a move in the middle
    // of a drag does. QScrollBar ignores a move without the held button.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), bar->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
}

class ManyTables : public TreeWindowFixture {
public:
    // Copies the database, starts the program on it and leaves the tables' folder open. Each test
    // calls this first, since it also sets the key that shownTables and shown use. It returns void
    // because ASSERT_TRUE needs that.
    void open() {
        start(makeManyTables(program));
        tables = key({QStringLiteral("Tables")});
        ASSERT_TRUE(node(tables));
        if (!tv->isExpanded(node(tables)->index()))
            expand(tables);
        // Lets events still waiting be handled before a test reads rows or sends clicks.
        QCoreApplication::processEvents();
    }
    // The names the view shows under the folder, in order.
    QStringList shownTables() const {
        // Reads the texts from the model's rows, those scrolled out of sight included, and not
        // from nodes. The tests can thus compare all ten thousand names and still expect fewer
        // than 100 made nodes.
        QStringList names;
        const QModelIndex folder = node(tables)->index();
        for (int i = 0; i < tv->model()->rowCount(folder); ++i)
            names << tv->model()->index(i, 0, folder).data().toString();
        return names;
    }
    // The row of the folder the view shows with that text.
    QModelIndex shown(const QString &name) const {
        // The search starts at row 0 and stops at the first exact match. A name that isn't there
        // gives an invalid index, which has no text and no picture.
        const QModelIndex folder = node(tables)->index();
        const QModelIndexList found = tv->model()->match(
            tv->model()->index(0, 0, folder), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        return found.isEmpty() ? QModelIndex() : found.first();
    }
    QIcon iconOf(const QModelIndex &index) const {
        return qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    }
    // Compares the pixels of the row's picture with those of the image list's entry, both drawn at
    // 16 by 16. The null check comes first because two null images count as equal, so a row
    // without a picture could otherwise pass.
    bool showsImage(const QModelIndex &index, int image) const {
        const QImage seen = iconOf(index).pixmap(16, 16).toImage();
        return !seen.isNull() &&
               seen == tv->ImageList()->icon(std::int16_t(image)).pixmap(16, 16).toImage();
    }

    // The folder's key, not its node: the node is looked up anew at each use, so the fixture holds
    // no node over a refresh.
    QString tables;
};

// Ascending numbers are also ascending texts thanks to the padding, so this is the order the
// folder should show.
QStringList expectedNames() {
    QStringList names;
    for (int i = 0; i < TableCount; ++i)
        names << tableName(i);
    return names;
}

} // namespace

TEST(ManyTables, TheScrollBarReachesTheLastNamesAndADoubleClickThereOpensThatTable) {
    ManyTables t;
    t.open();
    EXPECT_EQ(t.shownTables(), expectedNames());
    EXPECT_EQ(t.shownTables(), t.catalogTables());
    EXPECT_TRUE(
        t.window->grab().save(QStringLiteral(TREEWINDOW_GRAB_FOLDER "/tree_manytables.png")));

    dragToEnd(t.tv->verticalScrollBar());
    QCoreApplication::processEvents();
    EXPECT_EQ(t.tv->verticalScrollBar()->value(), t.tv->verticalScrollBar()->maximum());
    // The lowest row shown, found from the bottom of the view up.
    QModelIndex last;
    // indexAt gives an invalid index where there is no row, so the loop steps over empty space
    // under the last row one pixel at a time.
    for (int y = t.tv->viewport()->height() - 1; y > 0 && !last.isValid(); --y)
        last = t.tv->indexAt(QPoint(t.tv->viewport()->width() / 2, y));
    EXPECT_EQ(last.data().toString(), tableName(TableCount - 1));
    EXPECT_TRUE(
        t.window->grab().save(QStringLiteral(TREEWINDOW_GRAB_FOLDER "/tree_manytables_end.png")));

    // The row of "table 09993", seventh from the end. The next check makes sure it is already in
    // view after the drag, before anything is clicked.
    const QModelIndex far = t.shown(tableName(TableCount - 7));
    ASSERT_TRUE(t.tv->viewport()->rect().contains(t.tv->visualRect(far).center()));
    EXPECT_TRUE(t.showsImage(far, tessary::imgTableClosed));
    // A double click's first press selects the node, the second opens it.
    const QString key = t.table(tableName(TableCount - 7));
    t.click(key);
    t.doubleClick(key);
    EXPECT_EQ(t.opened(), QStringList{key});
    EXPECT_EQ(t.tv->SelectedItem()->Key(), key);
    EXPECT_EQ(vb::CStr(tessary::Global::GetNodeTag(t.tv->SelectedItem(), tessary::tsDbName)),
              tableName(TableCount - 7));
    // The row is found again by name, as a QModelIndex isn't meant to be kept while the model may
    // change.
    EXPECT_TRUE(t.showsImage(t.shown(tableName(TableCount - 7)), tessary::imgTableOpen));
}

TEST(ManyTables, KeysFindTablesNeverShownAndTheFolderFoldsWithTheKeys) {
    ManyTables t;
    t.open();
    const forms::NodePtr middle = t.node(t.table(tableName(5000)));
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->Text(), tableName(5000));
    EXPECT_EQ(middle->Parent()->Key(), t.tables);
    EXPECT_EQ(tessary::Global::NodeTypeOf(middle), tessary::ntObject);
    EXPECT_EQ(tessary::Global::ObjectTypeOf(middle), tessary::otTable);
    // Numbering starts at 0, so the table numbered 5000 sits in row 5000.
    EXPECT_EQ(t.tv->model()->index(5000, 0, t.node(t.tables)->index()), middle->index());
    EXPECT_FALSE(t.node(t.table(tableName(5000).toUpper()))) << "keys keep their case";
    EXPECT_FALSE(t.node(t.table(QStringLiteral("table 10000"))));
    // A table looked up by name (as the command window opens one) is found
    // without making its thousands of neighbours.
    const std::optional<tessary::CNode> byName =
        tessary::CNode(t.node(t.connection)).FindObject(tableName(7777), tessary::otTable);
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->Node->Key(), t.table(tableName(7777)));
    // The limit leaves room for the connection, the folders and the few tables reached here, yet a
    // search that made the neighbours on its way to row 7777 would go far beyond it.
    EXPECT_LT(t.tv->Nodes().madeNodes().size(), 100u);

    // The click makes the folder the current item, so that the Left and Right keys act on it.
    t.click(t.tables);
    QTest::keyClick(t.tv, Qt::Key_Left);
    EXPECT_FALSE(t.tv->isExpanded(t.node(t.tables)->index()));
    EXPECT_FALSE(middle->Visible());
    QTest::keyClick(t.tv, Qt::Key_Right);
    EXPECT_TRUE(t.tv->isExpanded(t.node(t.tables)->index()));
    EXPECT_TRUE(middle->Visible());
    EXPECT_EQ(t.shownTables().size(), TableCount);
}

TEST(ManyTables, ALabelEditRenamesATableFarDownAndPutsItInItsPlace) {
    ManyTables t;
    t.open();
    const QString old = tableName(9000);
    const QString key = t.table(old);
    t.click(key);
    QTest::keyClick(t.tv, Qt::Key_F2);
    ASSERT_NE(t.labelEditor(), nullptr);
    // The new name starts with "a" and so sorts before each "table ..." name: the row must move
    // from 9000 to the very first.
    t.typeLabel(QStringLiteral("a renamed table"));
    const QStringList shown = t.shownTables();
    EXPECT_EQ(shown.first(), QStringLiteral("a renamed table"));
    EXPECT_FALSE(shown.contains(old));
    EXPECT_EQ(shown.size(), TableCount);
    QStringList catalog = t.catalogTables();
    EXPECT_TRUE(catalog.contains(QStringLiteral("a renamed table")));
    EXPECT_FALSE(catalog.contains(old));
    // The row 9000 was written when the table was made. Finding it under the new name shows that
    // the table kept its data and wasn't replaced by an empty one.
    EXPECT_EQ(
        tablewindowtest::sqliteRows(t.file, QStringLiteral("SELECT id FROM \"a renamed table\"")),
        QList<QStringList>{{QStringLiteral("9000")}});
    EXPECT_EQ(t.tv->SelectedItem()->Text(), QStringLiteral("a renamed table"));
}

TEST(ManyTables, RefreshKeepsAnOpenWindowTiedToItsNode) {
    ManyTables t;
    t.open();
    const QString key = t.table(tableName(8000));
    t.click(key);
    t.doubleClick(key);
    ASSERT_EQ(t.opened(), QStringList{key});
    tessary::TableWindow *window = tessary::Global::FindTableForm(key);
    ASSERT_NE(window, nullptr);

    // Moves the selection off the table's node, so the bold text there must come from the window
    // and not from the selection. The folder is also the selection that the refresh has to keep.
    t.click(t.tables);
    EXPECT_TRUE(t.node(key)->Bold()) << "the active window's node";
    testsupport::refreshFromFileMenu(t.window);
    QCoreApplication::processEvents();
    EXPECT_EQ(t.shownTables(), expectedNames());
    EXPECT_EQ(t.opened(), QStringList{key});
    // Looked up by key again after the refresh, so the checks below hold for the node now in the
    // tree. The tie is then tested both ways, from node to window and from window to node.
    const forms::NodePtr node = t.node(key);
    ASSERT_TRUE(node);
    EXPECT_EQ(tessary::Global::FindTableForm(node), window);
    EXPECT_EQ(tessary::Global::FindFormNode(window), node);
    EXPECT_TRUE(vb::CBool(tessary::Global::GetNodeTag(node, tessary::tsIsOpen)));
    EXPECT_TRUE(t.showsImage(t.shown(tableName(8000)), tessary::imgTableOpen));
    // The neighbour shows that the open picture went to the one table with a window and not to the
    // rows in general.
    EXPECT_TRUE(t.showsImage(t.shown(tableName(8001)), tessary::imgTableClosed));
    EXPECT_TRUE(node->Bold()) << "the window is still the active one";
    EXPECT_TRUE(t.tv->isExpanded(t.node(t.tables)->index())) << "the folder is open again";
    EXPECT_EQ(t.tv->SelectedItem()->Key(), t.tables);
    EXPECT_LT(t.tv->Nodes().madeNodes().size(), 100u) << "the rows nobody reached stay rows";
}

TEST(ManyTables, DeleteDropsTheTableAndRemovesItsNode) {
    ManyTables t;
    t.open();
    const QString name = tableName(9500);
    const QString key = t.table(name);
    // Must exist, with its answer set, before the menu item is chosen, because deleting asks for
    // confirmation. That no answer remains afterwards proves the question was asked.
    forms::ScriptedAnswerer user;
    user.answerMessage(forms::vbOK);
    t.click(key, Qt::RightButton);
    TreeWindowFixture::choose(t.item("mnuTDeleteTable"));
    EXPECT_EQ(user.remaining(), 0u);
    EXPECT_FALSE(t.node(key));
    EXPECT_FALSE(t.catalogTables().contains(name));
    QStringList expected = expectedNames();
    expected.removeOne(name);
    EXPECT_EQ(t.shownTables(), expected);
    EXPECT_EQ(t.shownTables(), t.catalogTables());
}

TEST(ManyTables, ASearchForAnotherKindOfObjectPassesTheTablesWithoutMakingThem) {
    ManyTables t;
    t.open();
    // The nodes made so far are counted first, so the later limit measures the two searches alone.
    const std::size_t before = t.tv->Nodes().madeNodes().size();
    const tessary::CNode connection(t.node(t.connection));
    EXPECT_FALSE(connection.FindObject(tableName(4321), tessary::otView))
        << "a table of that name is no view";
    EXPECT_FALSE(connection.FindObject(QStringLiteral("no such object"), tessary::otNone));
    // Only the table of the name was looked at closely.
    EXPECT_LE(t.tv->Nodes().madeNodes().size(), before + 1);
    EXPECT_EQ(t.shownTables(), expectedNames());
    const std::optional<tessary::CNode> table =
        connection.FindObject(tableName(4321), tessary::otTable);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Node->Key(), t.table(tableName(4321)));
}

// A folder of many text files: opening one of them opens the folder and
// that file's table, found by its name among the others.
TEST(ManyTextFiles, OpeningOneOpensItsTableWithoutMakingTheOthersNodes) {
    testsupport::TessaryFixture program;
    const QString folder = program.path(QStringLiteral("texts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    constexpr int Files = 600;
    for (int i = 0; i < Files; ++i) {
        // Names run from "part 0000" to "part 0599", and each file has a header and one row, such
        // as "456,n" in the wanted one.
        QFile file(folder + QStringLiteral("/part %1.csv").arg(i, 4, 10, QLatin1Char('0')));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("Id,Name\n") + QByteArray::number(i) + ",n\n");
    }
    const QString wanted = QStringLiteral("part 0456");
    tessary::MDIForm1 *window =
        testsupport::startOn(program, folder + u'/' + wanted + QStringLiteral(".csv"));
    ASSERT_NE(window, nullptr);
    QCoreApplication::processEvents();
    auto *tree = dynamic_cast<tessary::frmTree *>(window->frmTree());
    ASSERT_NE(tree, nullptr);
    forms::TreeView *tv = tree->tv1();
    const testsupport::ShownItem current = testsupport::ShownItem::current(tv);
    ASSERT_TRUE(current.isValid());
    EXPECT_TRUE(current.text().startsWith(wanted)) << current.text().toStdString();
    // The folder has a row for each of the 600 files although only one was opened; the limit on
    // made nodes below shows that the others are rows only.
    EXPECT_EQ(current.parent().childCount(), Files);
    const QStringList opened = TreeWindowFixture::opened();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), tv->SelectedItem()->Key());
    EXPECT_LT(tv->Nodes().madeNodes().size(), 50u);
}

// A database of many views, some with a script file beside it: the folder
// shows every view with the picture of its file, and makes a node of a view
// only when it is reached.
TEST(ManyViews, TheFolderShowsEachViewsScriptFileWithoutMakingNodes) {
    constexpr int ViewCount = 3000;
    TreeWindowFixture t;
    // The first text also creates the table the views select from, so it is there before any view;
    // for the other numbers %1 becomes empty. View i is named with five digits and so lands in row
    // i.
    const QString path = makeFile(t.program, QStringLiteral("views.db"), ViewCount, [](int i) {
        return QStringLiteral("%1CREATE VIEW \"view %2\" AS SELECT id FROM t")
            .arg(i == 0 ? QStringLiteral("CREATE TABLE t (id INTEGER); ") : QString())
            .arg(i, 5, 10, QLatin1Char('0'));
    });
    // The scripts' folder stands beside "views.db" and is named after it without the extension,
    // followed by " Scripts".
    const QString scripts = t.program.path(QStringLiteral("views Scripts"));
    ASSERT_TRUE(QDir().mkpath(scripts));
    // The script is tied to its view by the file name alone, the view's name plus ".vw.sql"; the
    // text inside names another view. A file without write permission is expected to get the
    // picture after imgViewScript.
    const auto writeScript = [&](const QString &view, bool readOnly) {
        QFile file(scripts + u'/' + view + QStringLiteral(".vw.sql"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("CREATE VIEW x AS SELECT id FROM t");
        file.close();
        if (readOnly)
            file.setPermissions(QFile::ReadOwner | QFile::ReadGroup);
    };
    writeScript(QStringLiteral("view 01000"), false);
    writeScript(QStringLiteral("view 02999"), true);
    // A folder of that name is no script file.
    ASSERT_TRUE(QDir().mkpath(scripts + QStringLiteral("/view 00007.vw.sql")));

    t.start(path);
    const QString views = t.key({QStringLiteral("Views")});
    ASSERT_TRUE(t.node(views));
    t.click(views);
    // The key is sent only to a closed folder, since on an open one Right can move on to the first
    // child.
    if (!t.tv->isExpanded(t.node(views)->index()))
        QTest::keyClick(t.tv, Qt::Key_Right);
    ASSERT_TRUE(t.tv->isExpanded(t.node(views)->index()));
    const QModelIndex folder = t.node(views)->index();
    ASSERT_EQ(t.tv->model()->rowCount(folder), ViewCount);
    const auto shows = [&](int row, int image) {
        const QImage seen =
            qvariant_cast<QIcon>(t.tv->model()->index(row, 0, folder).data(Qt::DecorationRole))
                .pixmap(16, 16)
                .toImage();
        return !seen.isNull() &&
               seen == t.tv->ImageList()->icon(std::int16_t(image)).pixmap(16, 16).toImage();
    };
    EXPECT_EQ(t.tv->model()->index(2999, 0, folder).data().toString(),
              QStringLiteral("view 02999"));
    // The four rows cover the cases: no script for 0, a mere folder of the script's name for 7, a
    // writable script for 1000 and a read-only one for 2999.
    EXPECT_TRUE(shows(0, tessary::imgTableClosed));
    EXPECT_TRUE(shows(7, tessary::imgTableClosed));
    EXPECT_TRUE(shows(1000, tessary::imgViewScript));
    EXPECT_TRUE(shows(2999, tessary::imgViewScript + 1));
    EXPECT_LT(t.tv->Nodes().madeNodes().size(), 100u);

    // Reached, a view is a node of a view with the same picture.
    const QString key = t.key({QStringLiteral("Views"), QStringLiteral("view 02999")});
    t.click(key);
    const forms::NodePtr view = t.tv->SelectedItem();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Key(), key);
    EXPECT_EQ(tessary::Global::ObjectTypeOf(view), tessary::otView);
    EXPECT_EQ(vb::CStr(tessary::Global::GetNodeTag(view, tessary::tsDbName)),
              QStringLiteral("view 02999"));
    EXPECT_EQ(vb::CInt(view->Image()), tessary::imgViewScript + 1);
    EXPECT_TRUE(
        t.window->grab().save(QStringLiteral(TREEWINDOW_GRAB_FOLDER "/tree_manyviews.png")));
}

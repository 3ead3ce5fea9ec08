// Compact rows of a tree view: a folder's many children shown straight from
// their records, each made a full node only when code or the user reaches it.
#include "platform/forms/treemodel.h"
#include "platform/forms/treeview.h"
#include "platform/forms/twips.h"
#include "platform/vb/err.h"
#include "tests/support/errorof.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using forms::NodePtr;
using vb::Variant;

namespace {

// Stands between the folder's key and the row's text in the key of a row: row a of folder F has
// the key F, a zero character, a.
const QChar Sep(0);

// The order fixes the positions used below: 1 for the folder, 2 for the rows and 3 for the
// expanded image the maker sets.
forms::ImageListPtr images() {
    auto list = std::make_shared<forms::ImageList>();
    for (const char *key : {"folder", "table", "open"}) {
        QPixmap p(16, 16);
        p.fill(QColor::fromHsv(int(qHash(QByteArray(key)) % 360), 200, 200));
        list->ListImages().Add(QString::fromLatin1(key), p);
    }
    return list;
}

// The value of a row is its place in the list given, counted from 0, not its place once sorted, so
// a tag read later tells which record a node was made from.
std::vector<forms::TreeRow> rowsOf(const QStringList &texts, std::int16_t image = 2) {
    std::vector<forms::TreeRow> rows;
    for (int i = 0; i < texts.size(); ++i)
        rows.push_back({texts[i], image, i});
    return rows;
}

// The texts the view shows under a node, in order.
QStringList shownChildren(const forms::TreeView &tree, const NodePtr &parent) {
    // Reads the model only, which makes no nodes, so it can be called between checks of what was
    // made.
    QStringList texts;
    const QModelIndex at = parent->index();
    for (int i = 0; i < tree.model()->rowCount(at); ++i)
        texts << tree.model()->index(i, 0, at).data().toString();
    return texts;
}

// A tree with a sorted folder and a maker that tags each row with its value.
struct RowTree {
    // The images come first, as the folder and the rows name theirs by position. The maker keeps a
    // pointer to this object, so a RowTree must stay where it was built.
    RowTree() {
        tree.setImageList(images());
        folder = tree.Nodes().Add({}, forms::tvwLast, QStringLiteral("F"), QStringLiteral("Tables"),
                                  Variant(std::int16_t(1)));
        folder->setSorted(true);
        maker = std::make_shared<const forms::RowMaker>([this](const NodePtr &n, std::int32_t v) {
            made.append(n->Text());
            n->setTag(Variant(std::int32_t(v)));
            n->setExpandedImage(Variant(std::int16_t(3)));
        });
    }
    QString key(const QString &name) const { return QStringLiteral("F") + Sep + name; }
    // Gives the number of rows taken in, which is less than the number of texts when keys are
    // taken or repeated.
    int add(const QStringList &texts) {
        return tree.Nodes().addRows(folder, Sep, rowsOf(texts), maker);
    }

    forms::TreeView tree;
    NodePtr folder;
    std::shared_ptr<const forms::RowMaker> maker;
    // The texts of the rows made into nodes, in the order made. While it is empty, the maker has
    // not run.
    QStringList made;
};

} // namespace

TEST(TreeRows, RowsShowInOrderAndBecomeNodesOnlyWhenReached) {
    RowTree t;
    EXPECT_EQ(t.add({"b", "Sales", "a", "sales", "c"}), 5);
    // The order ignores case, or Sales would come before a. Sales and sales are then equal, and
    // here they stand as they were given.
    EXPECT_EQ(shownChildren(t.tree, t.folder), QStringList({"a", "b", "c", "Sales", "sales"}));
    EXPECT_TRUE(t.made.isEmpty()) << "showing rows makes no node";
    // The folder and its five rows: a row counts before it is a node.
    EXPECT_EQ(t.tree.Nodes().Count(), 6);

    // Keys with their exact case, for rows never shown.
    const NodePtr lower = t.tree.Nodes().find(t.key(QStringLiteral("sales")));
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->Text(), QStringLiteral("sales"));
    EXPECT_EQ(lower->Key(), t.key(QStringLiteral("sales")));
    EXPECT_EQ(lower->Tag(), Variant(std::int32_t(3))) << "the maker gave the row's value";
    EXPECT_EQ(lower->Image(), Variant(std::int16_t(2)));
    EXPECT_EQ(t.tree.Nodes().find(t.key(QStringLiteral("sales"))), lower) << "made once";
    // Keys are compared exactly though the sorting ignores case; otherwise Sales and sales could
    // not both be rows.
    EXPECT_FALSE(t.tree.Nodes().find(t.key(QStringLiteral("SALES"))));
    EXPECT_FALSE(t.tree.Nodes().find(QStringLiteral("G") + Sep + QStringLiteral("a")));
    // Where find comes back empty, Item raises an error.
    EXPECT_EQ(errorOf([&] { t.tree.Nodes().Item(t.key(QStringLiteral("x"))); }), 5);
    // Checked at this point, since the walk below reaches more rows.
    EXPECT_EQ(t.made, QStringList({"sales"}));

    // Relatives and positions reach rows too.
    const NodePtr first = t.folder->Child();
    EXPECT_EQ(first->Text(), QStringLiteral("a"));
    EXPECT_EQ(first->Next()->Text(), QStringLiteral("b"));
    EXPECT_EQ(lower->Previous()->Text(), QStringLiteral("Sales"));
    EXPECT_EQ(lower->Parent(), t.folder);
    EXPECT_EQ(t.tree.Nodes().Item(Variant(std::int32_t(1))), t.folder);
    EXPECT_EQ(lower->Index(), t.tree.Nodes().Item(Variant(std::int32_t(lower->Index())))->Index());
    EXPECT_EQ(t.folder->Children(), 5);
    EXPECT_EQ(errorOf([&] { t.tree.Nodes().Add({}, forms::tvwLast, t.key("c"), "again"); }), 457)
        << "a row's key is taken";
}

TEST(TreeRows, TakenKeysAreLeftOutAndNewRowsMergeIntoTheSortedFolder) {
    RowTree t;
    t.tree.Nodes().Add(QStringLiteral("F"), forms::tvwChild, t.key(QStringLiteral("m")),
                       QStringLiteral("m"));
    EXPECT_EQ(t.add({"z", "a", "m", "a", "q"}), 3) << "m is a child already, a comes twice";
    EXPECT_EQ(shownChildren(t.tree, t.folder), QStringList({"a", "m", "q", "z"}));
    // z is a row by now, so only n and b are new, and they go in between the children already
    // there.
    EXPECT_EQ(t.add({"n", "b", "z"}), 2);
    EXPECT_EQ(shownChildren(t.tree, t.folder), QStringList({"a", "b", "m", "n", "q", "z"}));
    // A node added one by one goes into its place among rows.
    t.tree.Nodes().Add(QStringLiteral("F"), forms::tvwChild, t.key(QStringLiteral("o")),
                       QStringLiteral("o"));
    EXPECT_EQ(shownChildren(t.tree, t.folder), QStringList({"a", "b", "m", "n", "o", "q", "z"}));
    EXPECT_EQ(t.tree.Nodes().find(t.key(QStringLiteral("q")))->Text(), QStringLiteral("q"));
}

TEST(TreeRows, ASearchOfTheChildrenMakesOnlyTheRowsItKeeps) {
    RowTree t;
    t.add({"orders", "Order lines", "people", "pets", "places"});
    // A child placed one by one is always given: it may hold more below.
    const NodePtr placed =
        t.tree.Nodes().Add(QStringLiteral("F"), forms::tvwChild, t.key(QStringLiteral("p folder")),
                           QStringLiteral("p folder"));
    QStringList asked;
    // The function sees only the text of a row, so a row it turns down need not be made.
    const std::vector<NodePtr> kept = t.folder->childrenWhere([&](const QString &text) {
        asked << text;
        return text.startsWith(QStringLiteral("pe"));
    });
    QStringList keptTexts;
    for (const NodePtr &n : kept)
        keptTexts << n->Text();
    // The nodes come in the order of the folder: the blank in "p folder" sorts it before people.
    EXPECT_EQ(keptTexts, QStringList({"p folder", "people", "pets"}));
    EXPECT_EQ(asked, QStringList({"Order lines", "orders", "people", "pets", "places"}))
        << "rows only are asked about, in the order shown";
    EXPECT_EQ(t.made, QStringList({"people", "pets"}));
    EXPECT_EQ(kept[1]->Key(), t.key(QStringLiteral("people")));
    EXPECT_EQ(kept[1]->Tag(), Variant(std::int32_t(2))) << "made as any row is made";
    EXPECT_EQ(shownChildren(t.tree, t.folder),
              QStringList({"Order lines", "orders", "p folder", "people", "pets", "places"}));
    // A row kept once is a node now, given without asking.
    asked.clear();
    // Turning everything down still gives three: the placed child and the two rows that the first
    // search made into nodes.
    EXPECT_EQ(t.folder
                  ->childrenWhere([&](const QString &text) {
                      asked << text;
                      return false;
                  })
                  .size(),
              3u);
    EXPECT_EQ(asked, QStringList({"Order lines", "orders", "places"}));
    // The placed child has nothing below it, so there is nothing to keep even when everything is
    // accepted.
    EXPECT_EQ(placed->childrenWhere([](const QString &) { return true; }).size(), 0u);
}

TEST(TreeRows, RemovedRowsAndFoldersLeaveStaleNodesThatRaise) {
    RowTree t;
    t.add({"a", "b", "c"});
    // Held across the removal of its folder below, to see what a node left over does.
    const NodePtr b = t.tree.Nodes().find(t.key(QStringLiteral("b")));
    t.tree.Nodes().Remove(Variant(t.key(QStringLiteral("a"))));
    EXPECT_EQ(shownChildren(t.tree, t.folder), QStringList({"b", "c"}));
    EXPECT_EQ(t.tree.Nodes().Count(), 3);
    EXPECT_FALSE(t.tree.Nodes().find(t.key(QStringLiteral("a"))));
    EXPECT_EQ(t.tree.Nodes().find(t.key(QStringLiteral("c")))->Text(), QStringLiteral("c"));
    t.tree.Nodes().Remove(Variant(QStringLiteral("F")));
    EXPECT_EQ(t.tree.Nodes().Count(), 0);
    EXPECT_EQ(t.tree.model()->rowCount(), 0);
    // The pointer still holds the object, but its place in the tree is gone, so even reading the
    // text raises an error.
    EXPECT_EQ(errorOf([&] { b->Text(); }), 35605);
    EXPECT_FALSE(t.tree.Nodes().find(t.key(QStringLiteral("c"))));
}

// A folder read again drops the rows no code reached in one change of the
// view, never making them; the nodes made meanwhile stay until removed one
// by one, and new rows merge with them.
TEST(TreeRows, TheRowsNeverReachedAreRemovedTogetherWithoutBeingMade) {
    RowTree t;
    t.add({"a", "b", "c", "d", "e"});
    // Reaching c makes it a node in the middle, which splits the remaining rows into a, b and d,
    // e.
    const NodePtr c = t.tree.Nodes().find(t.key(QStringLiteral("c")));
    QSignalSpy removals(t.tree.model(), &QAbstractItemModel::rowsRemoved);
    EXPECT_EQ(t.tree.Nodes().removeRows(t.folder), 4);
    EXPECT_EQ(removals.size(), 2) << "one change for each run of rows, around the node made";
    EXPECT_EQ(t.made, QStringList({"c"}));
    EXPECT_EQ(shownChildren(t.tree, t.folder), QStringList({"c"}));
    EXPECT_EQ(t.tree.Nodes().Count(), 2);
    EXPECT_FALSE(t.tree.Nodes().find(t.key(QStringLiteral("a"))));
    EXPECT_EQ(t.tree.Nodes().find(t.key(QStringLiteral("c"))), c);
    // Positions close up after the removal: the folder is 1 and c is 2.
    EXPECT_EQ(c->Index(), 2);
    EXPECT_EQ(t.tree.Nodes().removeRows(t.folder), 0);
    EXPECT_EQ(t.add({"e", "c", "b"}), 2) << "c is a node still";
    EXPECT_EQ(shownChildren(t.tree, t.folder), QStringList({"b", "c", "e"}));
    // In the new list e comes first and has the value 0. In the old one it had 4, so nothing of
    // the removed row is left.
    EXPECT_EQ(t.tree.Nodes().find(t.key(QStringLiteral("e")))->Tag(), Variant(std::int32_t(0)));
}

// The column is as wide as the widest text shown, after the turn in which
// the tree changed: a long text scrolls instead of being cut off, and the
// column narrows again once it is gone.
TEST(TreeRows, TheColumnFitsTheWidestTextShown) {
    RowTree t;
    t.tree.setColumnFitsContents(true);
    t.tree.resize(200, 300);
    t.tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.tree));
    t.add({"a", "b"});
    t.folder->setExpanded(true);
    // Far wider than the 200 pixels of the view, so the column has to outgrow it.
    const QString longText(120, u'w');
    // The width is adjusted only once the turn is over, so events have to run before it is read,
    // here and after each change below.
    QCoreApplication::processEvents();
    const int narrow = t.tree.header()->sectionSize(0);
    const NodePtr b = t.tree.Nodes().find(t.key(QStringLiteral("b")));
    b->setText(longText);
    QCoreApplication::processEvents();
    const QRect shown = t.tree.visualRect(b->index());
    // The right edge less the width of the text is the last point where the text can begin and
    // still fit. It must not lie to the left of the folder.
    EXPECT_GE(shown.right() - t.tree.fontMetrics().horizontalAdvance(longText),
              t.tree.visualRect(t.folder->index()).left())
        << "the whole text fits its column";
    EXPECT_GT(t.tree.header()->sectionSize(0), t.tree.viewport()->width());
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.tree.horizontalScrollBar()->isVisible(); }))
        << "the view scrolls to the end of the text";
    t.tree.Nodes().Remove(Variant(b->Key()));
    QCoreApplication::processEvents();
    EXPECT_EQ(t.tree.header()->sectionSize(0), narrow);
}

TEST(TreeRows, TheUserReachesRowsFarDownByScrollingClickingAndEditing) {
    RowTree t;
    QStringList names;
    // Five digits with leading zeros make the order by text the order by number, so row 9995 is
    // "table 09995" and has the value 9995.
    for (int i = 0; i < 10000; ++i)
        names << QStringLiteral("table %1").arg(i, 5, 10, QLatin1Char('0'));
    t.add(names);
    t.tree.resize(300, 400);
    t.tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.tree));
    QStringList clicked, expanded;
    t.tree.NodeClick.connect([&](NodePtr &n) { clicked << n->Text(); });
    t.tree.Expand.connect([&](NodePtr &n) { expanded << n->Text(); });
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {},
                      t.tree.visualRect(t.folder->index()).center());
    // The click made the folder the current item, and the Right key then opens it, so Expand is
    // raised by the user's way and not by code.
    QTest::keyClick(t.tree.viewport(), Qt::Key_Right);
    EXPECT_EQ(expanded, QStringList({"Tables"}));
    EXPECT_TRUE(t.folder->Expanded());

    QScrollBar *bar = t.tree.verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    // Four pixels above the lower edge, which is on the last row once the scroll bar is at its
    // end.
    const QModelIndex last = t.tree.indexAt(QPoint(40, t.tree.viewport()->height() - 4));
    EXPECT_EQ(last.data().toString(), QStringLiteral("table 09999"));
    EXPECT_TRUE(t.made.isEmpty()) << "scrolling makes no node";

    // Four rows above the last, so it is in sight after the scrolling and can be clicked.
    const QModelIndex above = t.tree.model()->index(9995, 0, t.folder->index());
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, t.tree.visualRect(above).center());
    EXPECT_EQ(clicked.last(), QStringLiteral("table 09995"));
    EXPECT_EQ(t.tree.SelectedItem()->Key(), t.key(QStringLiteral("table 09995")));
    EXPECT_EQ(t.tree.SelectedItem()->Tag(), Variant(std::int32_t(9995)));
    const QPoint at = t.tree.visualRect(above).center();
    EXPECT_EQ(t.tree.HitTest(forms::pixelsToTwipsX(at.x()), forms::pixelsToTwipsY(at.y())),
              t.tree.SelectedItem());

    // A label edit: the row is renamed and goes to its place by its new text.
    QString heard;
    t.tree.AfterLabelEdit.connect([&](int &, QString &text) { heard = text; });
    t.tree.StartLabelEdit();
    auto *editor = t.tree.findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // What is typed next has to replace the old text, not add to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("a first"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, QStringLiteral("a first"));
    // The new text sorts before the table names, so the row moves from place 9995 to 0.
    EXPECT_EQ(t.tree.model()->index(0, 0, t.folder->index()).data().toString(),
              QStringLiteral("a first"));
    EXPECT_EQ(t.tree.SelectedItem()->Text(), QStringLiteral("a first"));
    EXPECT_EQ(t.tree.SelectedItem()->Key(), t.key(QStringLiteral("table 09995")))
        << "a made node keeps its key";
    // One row of ten thousand was made: the click, the hit test and the edit all reached the same
    // node.
    EXPECT_EQ(t.made, QStringList({"table 09995"}));
    // Saving gives false when the file cannot be written, so the folder has to exist before the
    // test runs.
    EXPECT_TRUE(t.tree.grab().save(QStringLiteral(TREEROWS_GRAB_FOLDER "/treerows_end.png")));

    QTest::keyClick(t.tree.viewport(), Qt::Key_Left); // to the folder
    QTest::keyClick(t.tree.viewport(), Qt::Key_Left); // collapses it
    EXPECT_FALSE(t.folder->Expanded());
}

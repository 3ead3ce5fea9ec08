/*
 * Exercises the tree control through its nodes, selection, events and batched adding. Nodes go in
 * through the tree's Nodes collection with a relative, a relationship, a key and a text, and the
 * tests read the resulting order back by walking Child and Next. Event handlers capture local
 * variables by reference, so later assertions see what was raised, and a test can change how a
 * handler answers between steps. Tests that type or click show the tree and wait for its window to
 * become active first. Failures are checked by error number, not by message.
 */
#include "platform/forms/treeview.h"
#include "platform/forms/twips.h"
#include "platform/vb/err.h"

#include <QLineEdit>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

using forms::NodePtr;
using vb::Variant;

namespace {

// Calls first once, then follows Next until it gives null, so a parent without children yields an
// empty string. The texts are joined with commas, so a text that itself holds a comma would blur
// the result.
QString textsOf(const std::function<NodePtr()> &first) {
    QStringList texts;
    for (NodePtr n = first(); n; n = n->Next())
        texts.append(n->Text());
    return texts.join(u',');
}

// Kept as a QString because a NUL inside a plain C string literal would end the string there;
// concatenation keeps the separator and what follows it.
const QString Nul(QChar(0));

forms::ImageListPtr images() {
    auto list = std::make_shared<forms::ImageList>();
    for (const char *key : {"root", "conn", "folder", "open"}) {
        QPixmap p(16, 16);
        // The hue comes from the key's hash, reduced to 0..359, so a key keeps its colour within a
        // run. The icon comparison below tells images apart by these pixels alone.
        p.fill(QColor::fromHsv(int(qHash(QByteArray(key)) % 360), 200, 200));
        list->ListImages().Add(QString::fromLatin1(key), p);
    }
    return list;
}

} // namespace

TEST(TreeView, RelativesPlaceNodesAndKeysFindThem) {
    forms::TreeView tree;
    forms::Nodes &nodes = tree.Nodes();
    const NodePtr root = nodes.Add({}, forms::tvwLast, "Connections", "Connections");
    const NodePtr z1 = nodes.Add("Connections", forms::tvwChild, "Z1", "Sales");
    // Keys are paths of names separated by NUL; two names differing only by case are two nodes.
    nodes.Add(z1, forms::tvwChild, "Z1" + Nul + "Tables", "Tables");
    nodes.Add("Z1", forms::tvwChild, "Z1" + Nul + "tables", "tables");

    struct Case {
        const char *what;
        Variant relative;
        int relationship;
        const char *key;
        const char *text;
    };
    // The cases build on one another, so their order matters. Stock goes after Sales, Orders
    // between them, Archive before Sales, Accounts to the front and Zebra to the end. Position 2
    // is Sales, the second node added, so "After sales" lands between Sales and Orders.
    const Case cases[] = {
        {"child of the first", "Connections", forms::tvwChild, "Z2", "Stock"},
        {"next after Sales", "Z1", forms::tvwNext, "Z3", "Orders"},
        {"previous of Sales", "Z1", forms::tvwPrevious, "Z4", "Archive"},
        {"first among Sales' siblings", "Z2", forms::tvwFirst, "Z5", "Accounts"},
        {"last among them", "Z1", forms::tvwLast, "Z6", "Zebra"},
        {"by position", Variant(std::int32_t(2)), forms::tvwNext, "Z7", "After sales"},
    };
    for (const Case &c : cases)
        nodes.Add(c.relative, c.relationship, QString::fromLatin1(c.key),
                  QString::fromLatin1(c.text));
    EXPECT_EQ(textsOf([&] { return root->Child(); }),
              QStringLiteral("Accounts,Archive,Sales,After sales,Orders,Stock,Zebra"));

    // The two keys differ only in the case of one letter, so a lookup that ignored case would
    // return the same node for both.
    const NodePtr tables = nodes.Item("Z1" + Nul + "Tables");
    EXPECT_EQ(tables->Text(), QStringLiteral("Tables"));
    EXPECT_EQ(nodes.Item("Z1" + Nul + "tables")->Text(), QStringLiteral("tables"));
    EXPECT_EQ(tables->Parent(), z1);
    EXPECT_EQ(tables->Root(), root);
    EXPECT_EQ(tables->Next()->Key(), "Z1" + Nul + "tables");
    EXPECT_EQ(tables->Next()->Previous(), tables);
    EXPECT_EQ(tables->LastSibling()->Text(), QStringLiteral("tables"));
    EXPECT_EQ(tables->Next()->FirstSibling(), tables);
    EXPECT_EQ(z1->Children(), 2);
    EXPECT_EQ(z1->Child(), tables);
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(tables->Child(), nullptr);
    // The path is built from the texts, not the keys: Z1 appears as Sales, and the separator is a
    // backslash.
    EXPECT_EQ(tables->FullPath(), QStringLiteral("Connections\\Sales\\Tables"));
    // Four nodes are added before the table of cases and six by it. Position 11 is therefore the
    // first one past the end in the errors below.
    EXPECT_EQ(nodes.Count(), 10);
    EXPECT_EQ(tables->Index(), 3) << "Index is the order of adding";
    EXPECT_EQ(nodes.Item(3), tables);

    struct Error {
        const char *what;
        std::function<void()> call;
        int error;
    };
    // A missing key gives 5 while a position out of range gives 9, so the type of the argument
    // decides the error. The key "z1" is unknown because only "Z1" was added. Setting a key checks
    // for duplicates just as adding does, hence 457 in both cases.
    const Error errors[] = {
        {"duplicate key", [&] { nodes.Add("Z1", forms::tvwChild, "Z2", "again"); }, 457},
        {"unknown key", [&] { nodes.Item("z1"); }, 5},
        {"unknown relative", [&] { nodes.Add("nope", forms::tvwChild, "x", "x"); }, 5},
        {"position 0", [&] { nodes.Item(0); }, 9},
        {"position past the end", [&] { nodes.Item(11); }, 9},
        {"bad relationship", [&] { nodes.Add("Z1", 9, "y", "y"); }, 5},
        {"rekey onto another", [&] { tables->setKey("Z2"); }, 457},
    };
    for (const Error &e : errors)
        EXPECT_EQ(errorOf(e.call), e.error) << e.what;
    EXPECT_EQ(nodes.Count(), 10) << "failed adds add nothing";

    // Removing a node removes its descendants; held nodes then raise 35605.
    nodes.Remove("Z1");
    // Z1 goes together with its two children, so 10 becomes 7.
    EXPECT_EQ(nodes.Count(), 7);
    EXPECT_EQ(nodes.find("Z1" + Nul + "Tables"), nullptr);
    // The held pointer keeps the node object alive after its removal, so it can still be asked
    // whether it was removed, while reading its text raises an error.
    EXPECT_TRUE(tables->isRemoved());
    EXPECT_EQ(errorOf([&] { tables->Text(); }), 35605);
    EXPECT_EQ(errorOf([&] { tree.setSelectedItem(tables); }), 35605);
    // As a relative, a removed node counts as an invalid argument and gives 5, unlike its use as
    // the selection just above.
    EXPECT_EQ(errorOf([&] { nodes.Add(tables, forms::tvwChild, "q", "q"); }), 5);
    // The key is free again.
    EXPECT_EQ(nodes.Add("Connections", forms::tvwChild, "Z1", "Sales")->Index(), 8);
}

// Covers the three moments at which order is decided: when sorting is switched on, when a node is
// added later, and when a text changes.
TEST(TreeView, SortedNodesKeepTheirChildrenInOrder) {
    forms::TreeView tree;
    forms::Nodes &nodes = tree.Nodes();
    const NodePtr folder = nodes.Add({}, forms::tvwLast, "T", "Temp Commands");
    nodes.Add(folder, forms::tvwChild, "T3", "gamma");
    nodes.Add(folder, forms::tvwChild, "T1", "Beta");
    // Sorts the children already present, turning gamma, Beta into Beta, gamma. Later additions
    // are then placed by text.
    folder->setSorted(true);
    nodes.Add(folder, forms::tvwChild, "T2", "alpha");
    nodes.Add("T1", forms::tvwFirst, "T4", "delta"); // a sorted parent decides the place
    // Case is ignored when sorting: by character code the capital B of Beta would come before
    // alpha. The tvwFirst given for delta has no effect.
    EXPECT_EQ(textsOf([&] { return folder->Child(); }), QStringLiteral("alpha,Beta,delta,gamma"));
    // Changing the text moves the node: alpha was first, and as zeta it becomes last.
    nodes.Item("T2")->setText(QStringLiteral("zeta"));
    EXPECT_EQ(textsOf([&] { return folder->Child(); }), QStringLiteral("Beta,delta,gamma,zeta"));
}

TEST(TreeView, TagsImagesAndExpansion) {
    forms::TreeView tree;
    tree.setImageList(images());
    const NodePtr conn = tree.Nodes().Add({}, forms::tvwLast, "Z1", "Sales", "conn");
    const NodePtr placeholder = tree.Nodes().Add(conn, forms::tvwChild, "Z1" + Nul + "!", "");
    // Sets a second image for the expanded state. The Image property keeps "conn", as checked
    // after the collapse.
    conn->setExpandedImage("open");
    // A tag is an array replaced as a whole.
    Variant tag = Variant::array(
        {Variant(std::int16_t(2)), Variant("Sales"), Variant::array({Variant("a")}, 1)}, 0);
    conn->setTag(tag);
    // Changes the caller's array after it was handed over. Index 1 is the second element here, and
    // the node must still hold "Sales" in it.
    tag.at(1) = Variant("changed");
    EXPECT_EQ(conn->Tag().at(1), Variant("Sales")) << "the node keeps its own copy";

    std::vector<QString> heard;
    tree.Expand.connect([&](NodePtr &n) { heard.push_back(QStringLiteral("expand ") + n->Key()); });
    tree.Collapse.connect(
        [&](NodePtr &n) { heard.push_back(QStringLiteral("collapse ") + n->Key()); });
    // Visible is about the expansion of the ancestors, not about the screen: the tree is never
    // shown in this test, yet the answer turns to true once conn is expanded.
    EXPECT_FALSE(placeholder->Visible());
    // Expands the collapsed parent to reach the placeholder, which is also what raises the one
    // "expand Z1" recorded below.
    EXPECT_TRUE(placeholder->EnsureVisible());
    EXPECT_TRUE(conn->Expanded());
    EXPECT_TRUE(placeholder->Visible());
    const QImage open = tree.ImageList()->icon("open").pixmap(16, 16).toImage();
    // The icons are compared as rendered 16 by 16 images, since QIcon has no equality operator.
    EXPECT_EQ(qvariant_cast<QIcon>(conn->index().data(Qt::DecorationRole)).pixmap(16, 16).toImage(),
              open)
        << "the expanded image shows";
    conn->setExpanded(false);
    EXPECT_EQ(heard, (std::vector<QString>{"expand Z1", "collapse Z1"}));
    EXPECT_EQ(conn->Image(), Variant("conn"));
    EXPECT_TRUE(qvariant_cast<QIcon>(placeholder->index().data(Qt::DecorationRole)).isNull())
        << "a node without image has no icon";
    EXPECT_EQ(errorOf([&] { tree.ImageList()->icon("missing"); }), 5);
}

TEST(TreeView, ClicksAndKeysRaiseNodeClickButProgramsDoNot) {
    forms::TreeView tree;
    const NodePtr a = tree.Nodes().Add({}, forms::tvwLast, "a", "Alpha");
    const NodePtr b = tree.Nodes().Add({}, forms::tvwLast, "b", "Beta");
    tree.resize(300, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tree));
    QStringList clicked;
    tree.NodeClick.connect([&](NodePtr &n) { clicked.append(n->Key()); });
    // Selecting from code changes SelectedItem and Selected but must leave the list of clicks
    // empty.
    tree.setSelectedItem(a);
    EXPECT_TRUE(clicked.isEmpty());
    EXPECT_EQ(tree.SelectedItem(), a);
    EXPECT_TRUE(a->Selected());
    // Moves the selection from a to b by keyboard, which counts as a click on b.
    QTest::keyClick(tree.viewport(), Qt::Key_Down);
    EXPECT_EQ(clicked, QStringList({"b"}));
    // visualRect gives viewport coordinates, which is why the mouse click is sent to the viewport.
    const QPoint pos = tree.visualRect(a->index()).center();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, pos);
    EXPECT_EQ(clicked, QStringList({"b", "a"}));
    // HitTest takes twips, so the pixel positions are converted first. The second point, at y 190
    // in a tree 200 pixels high, lies below the two rows and finds no node.
    EXPECT_EQ(tree.HitTest(forms::pixelsToTwipsX(pos.x()), forms::pixelsToTwipsY(pos.y())), a);
    EXPECT_EQ(tree.HitTest(forms::pixelsToTwipsX(5), forms::pixelsToTwipsY(190)), nullptr);
    EXPECT_EQ(b->Index(), 2);
}

TEST(TreeView, LabelEditsCanBeRefusedOrChanged) {
    forms::TreeView tree;
    const NodePtr node = tree.Nodes().Add({}, forms::tvwLast, "n", "Orders");
    tree.setLabelEdit(forms::tvwManual);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tree));
    tree.setSelectedItem(node);
    // The handlers read refuseBefore and replaceWith at the time of the event, so the steps below
    // steer them by assigning to these variables. A nonzero cancel refuses the edit.
    int refuseBefore = 1;
    QString replaceWith;
    tree.BeforeLabelEdit.connect([&](int &cancel) { cancel = refuseBefore; });
    tree.AfterLabelEdit.connect([&](int &cancel, QString &text) {
        if (text.trimmed().isEmpty())
            cancel = 1;
        else if (!replaceWith.isEmpty())
            text = replaceWith;
    });
    tree.StartLabelEdit();
    EXPECT_EQ(tree.findChild<QLineEdit *>(), nullptr) << "BeforeLabelEdit refused";
    refuseBefore = 0;

    // Runs one edit from start to finish. The ASSERT inside leaves only this lambda, not the test,
    // because it expands to a plain return.
    auto editTo = [&](const QString &text) {
        tree.StartLabelEdit();
        auto *editor = tree.findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the edit ends through a queued call
        // Deferred deletions are not carried out by processEvents here, so they are flushed
        // explicitly. Otherwise the next findChild could return the old editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Blanks trim to an empty text, so the handler sets cancel and the node keeps "Orders".
    editTo(QStringLiteral("   "));
    EXPECT_EQ(node->Text(), QStringLiteral("Orders")) << "AfterLabelEdit refused";
    editTo(QStringLiteral("Invoices"));
    EXPECT_EQ(node->Text(), QStringLiteral("Invoices"));
    // From here the handler rewrites the text it receives: "Invoices 2" is typed but "Bills" is
    // stored.
    replaceWith = QStringLiteral("Bills");
    editTo(QStringLiteral("Invoices 2"));
    EXPECT_EQ(node->Text(), QStringLiteral("Bills"));
}

// An edit left open ends when the program selects another node: the events
// name the node being edited, and its text goes to that node alone.
TEST(TreeView, AnEditEndedByAnotherSelectionBelongsToTheEditedNode) {
    forms::TreeView tree;
    const NodePtr orders = tree.Nodes().Add({}, forms::tvwLast, "o", "Orders");
    const NodePtr lines = tree.Nodes().Add({}, forms::tvwLast, "l", "Lines");
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tree));
    tree.setSelectedItem(orders);
    NodePtr startedOn, endedOn, selectedAtEnd;
    QString heard;
    tree.BeforeLabelEdit.connect([&](int &) { startedOn = tree.LabelEditNode(); });
    tree.AfterLabelEdit.connect([&](int &, QString &text) {
        endedOn = tree.LabelEditNode();
        selectedAtEnd = tree.SelectedItem();
        heard = text;
    });
    tree.StartLabelEdit();
    auto *editor = tree.findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Invoices"));
    // Selecting another node ends the open edit without a key press; the pending events are then
    // processed before the results are read.
    tree.setSelectedItem(lines);
    QCoreApplication::processEvents();
    EXPECT_EQ(startedOn, orders);
    EXPECT_EQ(endedOn, orders);
    // The selection has already moved when AfterLabelEdit is raised, so a handler must ask
    // LabelEditNode, not SelectedItem, for the node that was edited.
    EXPECT_EQ(selectedAtEnd, lines);
    EXPECT_EQ(heard, QStringLiteral("Invoices"));
    EXPECT_EQ(orders->Text(), QStringLiteral("Invoices"));
    EXPECT_EQ(lines->Text(), QStringLiteral("Lines"));
    // Outside the events, the node meant is the selected one.
    EXPECT_EQ(tree.LabelEditNode(), lines);
}

TEST(TreeView, ABatchPlacesChildrenAsOneByOneAddingWouldInOneInsertion) {
    // Each case adds under a folder holding "beta" and "Delta"; the batch must
    // leave the same order as adding the nodes one by one.
    struct Case {
        const char *what;
        bool sorted;
        QStringList added;
        int insertions; // one per gap between the old children that gets new ones
    };
    // In the second case Alpha, ALPHA and alpha go before beta, charlie goes between beta and
    // Delta, and delta follows Delta, its equal when case is ignored. That fills three gaps, hence
    // three insertions for five nodes.
    const Case cases[] = {
        {"after the children", true, {"gamma", "Epsilon", "zeta"}, 1},
        {"between and before them", true, {"delta", "Alpha", "ALPHA", "charlie", "alpha"}, 3},
        {"unsorted: at the end in order", false, {"b", "a", "c"}, 1},
    };
    for (const Case &c : cases) {
        QStringList expected;
        // The unbatched pass must run first, because its order is what the batched pass is
        // compared with.
        for (bool batched : {false, true}) {
            forms::TreeView tree;
            forms::Nodes &nodes = tree.Nodes();
            const NodePtr folder = nodes.Add({}, forms::tvwLast, "F", "Tables");
            nodes.Add(folder, forms::tvwChild, "F1", "beta");
            nodes.Add(folder, forms::tvwChild, "F2", "Delta");
            folder->setSorted(c.sorted);
            int insertions = 0;
            // Connected after the two old children are in place, so only the insertions of the
            // added nodes are counted.
            QObject::connect(tree.model(), &QAbstractItemModel::rowsInserted,
                             [&] { ++insertions; });
            {
                // The inner scope ends the batch before the results are read. The optional stays
                // empty in the unbatched pass, so both passes run the same loop.
                std::optional<forms::Nodes::Batch> batch;
                if (batched)
                    batch.emplace(nodes);
                for (int i = 0; i < c.added.size(); ++i) {
                    const NodePtr n =
                        nodes.Add("F", forms::tvwChild, QStringLiteral("N%1").arg(i), c.added[i]);
                    n->setTag(Variant(std::int32_t(i)));
                    // Finding a held node by key and setting its tag must not force it into the
                    // tree: if they did, the first case would count three insertions instead of
                    // one.
                    EXPECT_EQ(nodes.find(QStringLiteral("N%1").arg(i)), n) << c.what;
                }
            }
            const QString texts = textsOf([&] { return folder->Child(); });
            if (!batched) {
                expected = texts.split(u',');
                continue;
            }
            EXPECT_EQ(texts.split(u','), expected) << c.what;
            EXPECT_EQ(folder->Children(), 2 + c.added.size()) << c.what;
            EXPECT_EQ(insertions, c.insertions) << c.what;
            EXPECT_EQ(nodes.Item("N0")->Parent(), folder) << c.what;
            EXPECT_EQ(nodes.Item("N0")->Tag(), Variant(std::int32_t(0))) << c.what;
        }
    }
}

TEST(TreeView, ReadingTheShapeInsideABatchSeesTheHeldNodes) {
    forms::TreeView tree;
    tree.setImageList(images());
    forms::Nodes &nodes = tree.Nodes();
    const NodePtr folder = nodes.Add({}, forms::tvwLast, "F", "Tables", "folder");
    folder->setSorted(true);
    // Stays open until the test ends, and is destroyed before the tree because it is declared
    // later.
    const forms::Nodes::Batch batch(nodes);
    const NodePtr b = nodes.Add(folder, forms::tvwChild, "b", "Beta", "folder");
    // A child of a held node is held with it.
    const NodePtr placeholder = nodes.Add(b, forms::tvwChild, "b!", "");
    const NodePtr a = nodes.Add(folder, forms::tvwChild, "a", "Alpha");
    // Reading the shape has to account for held nodes, including their sorted place: Alpha was
    // added after Beta but comes first.
    EXPECT_EQ(folder->Children(), 2);
    EXPECT_EQ(folder->Child(), a);
    EXPECT_EQ(a->Next(), b);
    EXPECT_EQ(placeholder->Parent(), b);
    EXPECT_EQ(b->FullPath(), QStringLiteral("Tables\\Beta"));
    // Placed by a relative while others are held.
    nodes.Add("a", forms::tvwNext, "c", "Gamma");
    // The folder is sorted, so Gamma goes last although it was added as the next node after Alpha.
    EXPECT_EQ(textsOf([&] { return folder->Child(); }), QStringLiteral("Alpha,Beta,Gamma"));
    tree.resize(300, 200);
    tree.show();
    tree.setSelectedItem(b);
    EXPECT_TRUE(b->Selected());
    EXPECT_FALSE(qvariant_cast<QIcon>(b->index().data(Qt::DecorationRole)).isNull())
        << "the held node's image shows";
    nodes.Remove("a");
    EXPECT_EQ(folder->Children(), 2);
}

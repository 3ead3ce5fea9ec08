/*
 * Tests how a data table reports its number of records and what hangs on that number: the scroll
 * bar range, estimates during a running fetch, and binding to a data source. The fixture puts the
 * table on a shown form and creates a small SQLite table of three rows; tests that need a
 * recordset call open() themselves. Setting the record count has two uses here, since a number is
 * an estimate while a two-element array hands over a host object.
 */
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/classfactory.h"
#include "platform/com/collection.h"
#include "platform/com/dispatch.h"
#include "platform/forms/form.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"

#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/dvwfixture.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

// The test's own data table: it reaches the members a host never sees.
class Table : public dvw {
public:
    using dvw::dvw;
    // Writes the field directly, so no setter code runs and the scroll bar is left for the next
    // setRecordCount() to update.
    void setViewForTest(int view) { mlngView = view; }
    // An empty Variant means that no estimate is stored, which differs from an estimate of 0. The
    // next count set after this is stored without moving the scroll bar.
    void clearEstimate() { mvarRecordCount = Variant(); }
};

// A data source object as a host's data environment offers it: its
// connections, and its recordsets by data member.
class DataEnvironment : public com::Object {
public:
    std::shared_ptr<com::Collection> connections = std::make_shared<com::Collection>();
    std::shared_ptr<com::Collection> recordsets = std::make_shared<com::Collection>();
    const com::DispatchTable *dispatchTable() const override {
        using namespace com;
        // Built once and shared by all instances, so the handlers capture nothing and get their
        // object as an argument. The casts hold because only this class hands out the table.
        static const DispatchTable table{
            {QStringLiteral("Connections"), 1, InvokePropertyGet,
             [](Object &o, InvokeKind, Arguments &) -> Variant {
                 return Variant(static_cast<DataEnvironment &>(o).connections);
             }},
            {QStringLiteral("object"), 2, InvokePropertyGet,
             [](Object &o, InvokeKind, Arguments &) -> Variant {
                 // Needs an object owned by a shared_ptr, so a DataEnvironment must be made with
                 // make_shared.
                 return Variant(o.shared_from_this());
             }},
            {QStringLiteral("Recordsets"), 3, InvokePropertyGet,
             [](Object &o, InvokeKind, Arguments &) -> Variant {
                 return Variant(static_cast<DataEnvironment &>(o).recordsets);
             }},
        };
        return &table;
    }
};

// Collections answer Item by position or key when called late bound.
class Items : public com::Collection {};

class RecordCount : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        file = dir.filePath(QStringLiteral("count.sqlite"));
        con = testsupport::openNewDatabase(file);
        con->Execute(QStringLiteral("CREATE TABLE T (Id INTEGER PRIMARY KEY, Name TEXT)"));
        // SQLite numbers these rows 1 to 3. Later tests rely on it: "Id > 1" must find two rows,
        // and the bulk insert starts at 4.
        con->Execute(QStringLiteral("INSERT INTO T (Name) VALUES ('a'), ('b'), ('c')"));
        form->Controls().Site(control, QStringLiteral("dvw1"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Kept out of SetUp because one test first checks the count without a recordset and another
    // binds through a data source instead.
    void open() { testsupport::startTable(*control, con, QStringLiteral("T"), QString()); }
    // Sizes the table until its grid shows the given number of lines.
    void fitLines(int lines) {
        // Grows the height by 2 from 60 and stops at the first match. If no height below 2000 fits
        // it ends without complaint, so the caller has to check VisibleLines() afterwards.
        for (int h = 60; h < 2000 && control->VisibleLines() != lines; h += 2)
            control->resize(control->width(), h);
    }

    // Members are destroyed in reverse order: the table goes before its form, the form before its
    // window, and the folder with the database last. Keep that order when adding members.
    QTemporaryDir dir;
    QString file;
    ado::ConnectionPtr con = std::make_shared<ado::Connection>();
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<Table> control = forms::makeControl<Table>();
};

} // namespace

TEST_F(RecordCount, ScrollBarFollowsTheCountByView) {
    // Has to come before open(), which gives the table its recordset.
    EXPECT_EQ(control->RecordCount(), Variant(std::int16_t(0))) << "no recordset";
    open();
    // With ten visible lines the grid pages by 9. For 3 records the sum is 3 - 9 + 1 = -5, which
    // is raised to 1. In form view the page is one record, so 100 records give 100, or 101 where
    // inserting is allowed.
    struct Case {
        int view;
        int updatability;
        int count;
        int max;
        int pageStep;
    } cases[] = {
        {GridView, AllUpd, 100, 93, 9}, // 100 - 9 + 1, plus the new-record line
        {GridView, NoInsertUpd, 100, 92, 9},
        {FormView, AllUpd, 100, 101, 1}, // one past the last stands for a new record
        {FormView, NoInsertUpd, 100, 100, 1},
        {GridView, NoInsertUpd, 3, 1, 9}, // never below 1
    };
    fitLines(10);
    ASSERT_EQ(control->VisibleLines(), 10);
    for (const Case &c : cases) {
        control->setViewForTest(c.view);
        control->setUpdatability(c.updatability);
        // Without a stored estimate the next call would only store its number and the scroll bar
        // would keep its old range.
        control->setRecordCount(std::int32_t(1)); // an estimate is stored already
        control->setRecordCount(c.count);
        EXPECT_EQ(control->RecordScrollBar().maximum(), c.max) << c.view << "/" << c.updatability;
        EXPECT_EQ(control->RecordScrollBar().pageStep(), c.pageStep);
    }
    control->clearEstimate();
    // 7 is just a marker. Had the range been worked out from 500 with the last case's settings, it
    // would be 500 - 9 + 1 = 492.
    control->RecordScrollBar().setMaximum(7);
    control->setRecordCount(500);
    EXPECT_EQ(control->RecordScrollBar().maximum(), 7) << "the first let only stores";
}

TEST_F(RecordCount, BookmarksMarksAndHostHooks) {
    open();
    ado::RecordsetPtr rs = control->Recordset();
    EXPECT_EQ(vb::CLng(control->RecordCount()), 3);
    control->GotoBookmark(rs, Variant(QStringLiteral("*1")));
    EXPECT_EQ(rs->EditMode(), ado::adEditAdd) << "*1 starts a new record";
    control->GotoBookmark(rs, Variant(QStringLiteral("*0")));
    EXPECT_EQ(rs->EditMode(), ado::adEditAdd) << "and not a second one";
    EXPECT_EQ(vb::CLng(control->RecordCount()), 3) << "a new record without values counts not";
    // One is a star mark with another digit, the other has no star at all; both must raise error
    // 5. Reaching ADD_FAILURE means nothing was thrown.
    for (const Variant &bad : {Variant(QStringLiteral("*2")), Variant(QStringLiteral("x"))}) {
        try {
            control->GotoBookmark(rs, bad);
            ADD_FAILURE();
        } catch (const vb::VbError &e) {
            EXPECT_EQ(e.number(), 5);
        }
    }
    try {
        // The mark itself is valid, as it was accepted above. Only the recordset differs: a clone
        // covers the same rows but is another object, and that is enough for a refusal.
        control->GotoBookmark(rs->Clone(), Variant(QStringLiteral("*1")));
        ADD_FAILURE() << "a mark given with another recordset";
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 5);
    }
    // Drops the record begun by "*1", so the rest of the test runs without a pending add.
    rs->CancelUpdate();

    auto callback = std::make_shared<com::Object>();
    auto broker = std::make_shared<com::Object>();
    control->setRecordCount(Variant::array({Variant("dvwDotnet"), Variant(callback)}));
    control->setRecordCount(Variant::array({Variant("rokConDotnet"), Variant(broker)}));
    // If keys were compared without case, this call would replace the callback with the broker and
    // the next check would fail.
    control->setRecordCount(Variant::array({Variant("DVWDOTNET"), Variant(broker)}));
    EXPECT_EQ(control->HostCallback(), callback) << "keys are exact, with case";
    EXPECT_EQ(control->HostConnectionBroker().object(), com::ObjectPtr(broker));
    EXPECT_EQ(vb::CLng(control->RecordCount()), 3) << "a hook leaves the count alone";
}

TEST_F(RecordCount, DataSourceBindsByConnectionOrDataMember) {
    auto environment = std::make_shared<DataEnvironment>();
    environment->connections->Add(Variant(con));
    // Finds two of the three rows, so the count alone tells whether the table is bound to this
    // recordset or to the whole of T.
    auto member = ado::Recordset::create();
    member->Open(QStringLiteral("SELECT * FROM T WHERE Id > 1"), Variant(con), ado::adOpenKeyset,
                 ado::adLockOptimistic);
    environment->recordsets->Add(Variant(member), QStringLiteral("Tail"));
    control->setDisplayAll(true);

    control->setRecordSource(QStringLiteral("SELECT * FROM T"));
    control->setDataSource(environment);
    EXPECT_EQ(control->Connection(), con);
    EXPECT_EQ(vb::CLng(control->RecordCount()), 3) << "the record source opened on its connection";

    // Clearing the source lets go of both recordset and connection, so the data member part below
    // starts from an unbound table.
    control->setDataSource(nullptr);
    EXPECT_FALSE(control->Recordset());
    EXPECT_FALSE(control->Connection());

    // Set while there is no data source; the recordset is looked up under this name when the
    // source is assigned.
    control->setDataMember(QStringLiteral("Tail"));
    EXPECT_TRUE(control->RecordSource().isEmpty()) << "a data member empties the record source";
    control->setDataSource(environment);
    // Compares pointers: the table must use the environment's own recordset, not a copy or a
    // clone.
    EXPECT_EQ(control->Recordset(), member);
    EXPECT_EQ(vb::CLng(control->RecordCount()), 2);
    control->setDataSource(environment); // the same object: nothing
    EXPECT_EQ(control->Recordset(), member);
}

TEST_F(RecordCount, EstimatesWhileRowsStillArrive) {
    // Adds rows 4 to 300000, which with the three from SetUp makes 300000. The number is large so
    // that fetching is still going on when open() returns.
    con->Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < 300000) INSERT INTO T SELECT i, 'r' FROM n"));
    open();
    // The estimates below count only during a fetch, so the test stops here if it has already
    // finished. State is a set of flags, hence the bit test.
    ASSERT_TRUE(control->Recordset()->State() & ado::adStateFetching);
    // While rows arrive the count reads as the estimate but not less than 50: none gives 50, 10
    // gives 50 and 120 gives 120.
    struct Case {
        Variant estimate;
        std::int32_t reads;
    } cases[] = {{Variant(), 50}, {Variant(10), 50}, {Variant(120), 120}};
    for (const Case &c : cases) {
        // Keeps the estimate of one case from reaching the next; the first case stays without one.
        control->clearEstimate();
        if (!c.estimate.isEmpty())
            control->setRecordCount(c.estimate);
        EXPECT_EQ(vb::CLng(control->RecordCount()), c.reads);
    }
    // Keeps events running until the fetching flag drops. The estimate of 120 from the last case
    // is still stored, so the check after it also shows that the real count takes over.
    while (control->Recordset()->State() & ado::adStateFetching)
        QCoreApplication::processEvents();
    EXPECT_EQ(vb::CLng(control->RecordCount()), 300000) << "exact once the fetch is complete";
}

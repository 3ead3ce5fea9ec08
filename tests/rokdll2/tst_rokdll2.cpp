/*
 * Exercises the broker library through the application object that COM creation returns, from the
 * first request for a connection's broker to late-bound calls by member id. Each test asks
 * GetRokCon for brokers and then inspects the registry those calls filled, which application
 * objects on the thread share. A broker leaves that registry through Remove, or through
 * RokTerminate once its connection has been set to null. Because the registry is shared state, the
 * fixture has to empty it after each test.
 */
#include "interfaces/rokdll2/rokdll2.h"
#include "platform/com/classfactory.h"
#include "platform/com/dispatch.h"
#include "platform/vb/err.h"
#include "rokdll2/modrokdll.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace CorvaneVmDll2;
using vb::Variant;

namespace {

class RokDll2 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Nothing registers the library in this file, so CreateObject below has to find it through
        // the search path set next.
        qputenv("CORVANE_CLASS_REGISTRY", QFile::encodeName(dir.filePath("classes.ini")));
        com::setServerSearchPath({QFileInfo(QStringLiteral(ROKDLL2_PATH)).absolutePath()});
        app = com::query<IRokAppUtl>(com::CreateObject(QString::fromLatin1(ProgIdRokAppUtl)));
        ASSERT_TRUE(app);
        // A later check for error number 0 then speaks of the test's own calls, not of the
        // creation above.
        vb::Err().Clear();
    }
    void TearDown() override {
        // Every test starts with no registry on the thread.
        if (RokConsPtr reg = registry()) {
            // RokTerminate keeps brokers that still hold a connection, so each is detached first.
            // Without this the registry would survive and the last check here would fail.
            for (const RokConPtr &b : reg->NewEnum())
                b->setConnection(nullptr);
            app->RokTerminate();
        }
        EXPECT_FALSE(registry());
    }
    static RokConsPtr registry() { return modRokDll::registry(); }

    QTemporaryDir dir;
    RokAppUtlPtr app;
};

ado::ConnectionPtr newConnection() {
    return std::make_shared<ado::Connection>();
}

} // namespace

TEST_F(RokDll2, SameConnectionSameBrokerDistinctConnectionsDistinctBrokers) {
    EXPECT_FALSE(registry()) << "no registry before the first request";
    std::vector<ado::ConnectionPtr> cons;
    std::vector<RokConPtr> brokers;
    // The connections stay in cons for the whole test, so no address can be reused and 50 pointers
    // stand for 50 different connections.
    for (int i = 0; i < 50; ++i) {
        cons.push_back(newConnection());
        brokers.push_back(app->GetRokCon(cons.back()));
        ASSERT_TRUE(brokers.back());
        EXPECT_EQ(brokers.back()->Connection(), cons.back());
    }
    // Asking again once all 50 are registered must find the existing brokers; the count of 50
    // below shows that this second round added none.
    for (std::size_t i = 0; i < cons.size(); ++i)
        EXPECT_EQ(app->GetRokCon(cons[i]), brokers[i]);
    // The set compares pointers, so a broker handed out for two connections would make it smaller
    // than the list.
    std::set<RokConPtr> distinct(brokers.begin(), brokers.end());
    EXPECT_EQ(distinct.size(), brokers.size());
    EXPECT_EQ(registry()->Count(), 50);

    // Another application object on the thread shares the registry.
    auto other = com::query<IRokAppUtl>(com::CreateObject(QString::fromLatin1(ProgIdRokAppUtl)));
    EXPECT_EQ(other->GetRokCon(cons[3]), brokers[3]);
}

TEST_F(RokDll2, BrokerKeepsItsConnectionAlive) {
    // A weak pointer watches without owning. After the block both con and the returned broker are
    // gone from the test, so what keeps the connection alive is the broker held by the registry.
    std::weak_ptr<ado::Connection> watch;
    {
        auto con = newConnection();
        watch = con;
        app->GetRokCon(con);
    }
    EXPECT_FALSE(watch.expired());
}

TEST_F(RokDll2, ItemByObjectPositionAndKey) {
    auto a = newConnection(), b = newConnection();
    RokConPtr ra = app->GetRokCon(a), rb = app->GetRokCon(b);
    RokConsPtr reg = registry();
    // The broker of a is added first, so positions count from 1: 1 gives ra, 2.0 gives rb, and 5
    // lies past the two entries. An index that matches nothing gives null instead of raising an
    // error.
    struct Case {
        const char *what;
        Variant index;
        RokConPtr expected;
    } cases[] = {
        {"connection as a plain object", Variant(com::ObjectPtr(b)), rb},
        {"position 1", Variant(1), ra},
        {"position 2 as a double", Variant(2.0), rb},
        {"position past the end", Variant(5), nullptr},
        {"unknown key", Variant("nope"), nullptr},
        {"an object that is no connection", Variant(std::make_shared<com::Object>()), nullptr},
        {"Null", Variant(vb::Null), nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reg->Item(c.index), c.expected) << c.what;

    // The key stands for the identity: every entry is found under its own key.
    EXPECT_EQ(vb::Err().Number(), 0) << "a failed Item leaves no pending error";

    // Remove and Add do raise where Item returns null: 9 is Visual Basic's subscript out of range,
    // 457 its key already in use.
    EXPECT_EQ(errorOf([&] { reg->Remove(5); }), 9);
    EXPECT_EQ(errorOf([&] { reg->Add(a); }), 457) << "a registered connection again";
    reg->Remove(Variant(com::ObjectPtr(a)));
    EXPECT_EQ(reg->Count(), 1);
    // Positions close up after a removal: rb moves from 2 to 1.
    EXPECT_EQ(reg->Item(1), rb);
}

TEST_F(RokDll2, GetRokConLeavesThePendingErrorAsItWas) {
    const vb::ErrInfo pending{3021, QStringLiteral("Either BOF or EOF is True"),
                              QStringLiteral("ADODB.Recordset"), QStringLiteral("ado.chm"), 1240};
    // One round starts with every field of the error filled, the other with none, so both a
    // cleared and a newly left error would show. The new connection in each round makes GetRokCon
    // add a broker, not just find one.
    const vb::ErrInfo cases[] = {pending, vb::ErrInfo{}};
    for (const vb::ErrInfo &before : cases) {
        vb::Err().set(before);
        ASSERT_TRUE(app->GetRokCon(newConnection()));
        EXPECT_EQ(vb::Err().info(), before);
    }
}

TEST_F(RokDll2, RokTerminateDropsOnlyBrokersWithoutConnection) {
    app->RokTerminate(); // no registry: nothing happens
    EXPECT_FALSE(registry());

    auto a = newConnection(), b = newConnection(), c = newConnection();
    RokConPtr ra = app->GetRokCon(a), rb = app->GetRokCon(b), rc = app->GetRokCon(c);
    app->RokTerminate();
    EXPECT_EQ(registry()->Count(), 3) << "every broker still holds its connection";

    // Detaching the middle broker shows that the other two keep their order.
    rb->setConnection(nullptr);
    app->RokTerminate();
    EXPECT_EQ(registry()->NewEnum(), (std::vector<RokConPtr>{ra, rc}));

    ra->setConnection(nullptr);
    rc->setConnection(nullptr);
    app->RokTerminate();
    EXPECT_FALSE(registry()) << "an empty registry is released";

    // The test still holds ra, so the new broker cannot get its address and the comparison below
    // is meaningful, although the connection is the same.
    RokConPtr fresh = app->GetRokCon(a);
    EXPECT_NE(fresh, ra) << "the next request starts a new registry";
    EXPECT_EQ(registry()->Count(), 1);
}

TEST_F(RokDll2, NewEnumGivesTheBrokersInOrderAdded) {
    std::vector<RokConPtr> added;
    std::vector<ado::ConnectionPtr> cons;
    for (int i = 0; i < 5; ++i) {
        cons.push_back(newConnection());
        added.push_back(app->GetRokCon(cons.back()));
    }
    EXPECT_EQ(registry()->NewEnum(), added);
    Variant viaDispatch = com::callByName(registry(), u"NewEnum", com::InvokePropertyGet);
    ASSERT_TRUE(viaDispatch.isArray());
    // Both bounds are inclusive, hence the plus one.
    EXPECT_EQ(viaDispatch.uBound() - viaDispatch.lBound() + 1, 5);
    EXPECT_EQ(viaDispatch.at(0).object(), com::ObjectPtr(added[0]));
}

TEST_F(RokDll2, FrmFormAndRaiseErrWithAndWithoutHandlers) {
    RokConPtr broker = app->GetRokCon(newConnection());
    QString name = QStringLiteral("Orders");
    EXPECT_EQ(broker->frmForm(name), nullptr) << "no GetForm handler";
    bool display = true;
    broker->RaiseErr(display);
    EXPECT_TRUE(display) << "no Error handler leaves True";

    QWidget window;
    auto form = std::make_shared<forms::Form>(&window);
    QString asked;
    // The handler answers through its second argument, which is passed by reference. The returned
    // id is needed to disconnect it below.
    const int id = broker->GetForm.connect([&](QString &nfrm, Variant &frm) {
        asked = nfrm;
        frm = Variant(form);
    });
    EXPECT_EQ(broker->frmForm(name), form);
    EXPECT_EQ(asked, QStringLiteral("Orders"));

    // The first handler must go, so that the only answer left is an object that is not a form; 13
    // is Visual Basic's type mismatch.
    broker->GetForm.disconnect(id);
    broker->GetForm.connect(
        [](QString &, Variant &frm) { frm = Variant(std::make_shared<com::Object>()); });
    EXPECT_EQ(errorOf([&] { broker->frmForm(name); }), 13) << "not a form";

    broker->setErrNumber(5);
    broker->Error.connect([&](bool &fDisplay) {
        EXPECT_TRUE(fDisplay);
        EXPECT_EQ(broker->ErrNumber(), 5);
        broker->setErrDescription(QStringLiteral("rewritten"));
        fDisplay = false;
    });
    // display is still true from the call without a handler, so the false below can only come from
    // this handler.
    broker->RaiseErr(display);
    EXPECT_FALSE(display);
    EXPECT_EQ(broker->ErrDescription(), QStringLiteral("rewritten"));
}

TEST_F(RokDll2, MembersAnswerByTheirMemberIds) {
    auto con = newConnection();
    com::Arguments args{Variant(com::ObjectPtr(con))};
    Variant broker = com::invoke(app, 0x60030000, com::InvokeMethod, args);
    ASSERT_TRUE(broker.isObject());
    com::ObjectPtr rc = broker.object();
    com::Arguments put{Variant(42)};
    com::invoke(rc, 0x40030001, com::InvokePropertyPut, put);
    com::Arguments none;
    EXPECT_EQ(com::invoke(rc, 0x40030001, com::InvokePropertyGet, none), Variant(42));
    com::Arguments display{Variant(true)};
    // The same number as in the call on app, now on the broker: a member id has meaning only
    // together with the object it is used on. The result is read back from the argument list,
    // where True must remain because no Error handler is connected.
    com::invoke(rc, 0x60030000, com::InvokeMethod, display);
    EXPECT_EQ(display[0], Variant(true));
    EXPECT_EQ(com::invoke(registry(), 0x68030000, com::InvokePropertyGet, none), Variant(1));
    // DispIdValue is the default member, so this equals writing registry(1) in Visual Basic.
    com::Arguments index{Variant(1)};
    EXPECT_EQ(com::invoke(registry(), com::DispIdValue, com::InvokePropertyGet, index).object(),
              rc);
}

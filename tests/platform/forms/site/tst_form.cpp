/*
 * Exercises forms that host user controls: adding by ProgId or siting an existing object, naming,
 * tab order, saving and loading, unloading, late-bound calls and modal display. Controls added by
 * ProgId come from a server library registered in a temporary class registry, while sited ones are
 * built directly in the test. Both kinds of `TestControl` write to one shared call log, which
 * tests clear just before the step they measure. Error cases go through `errorOf` and compare
 * error numbers.
 */
#include "testcontrol.h"

#include "platform/com/classfactory.h"
#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/forms/scriptedanswerer.h"
#include "platform/forms/twips.h"
#include "platform/vb/err.h"

#include <QDialog>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using vb::Variant;

namespace {

// A class registry of the test's own, with the test control server in it
// when `registered` is set, and no folder to search for other servers.
class Registry {
public:
    explicit Registry(bool registered) {
        // The variable is set before `RegisterServer` runs, so that the registration goes to the
        // temporary file and not to the user's own registry.
        qputenv("CORVANE_CLASS_REGISTRY",
                m_dir.filePath(QStringLiteral("classes.ini")).toLocal8Bit());
        com::setServerSearchPath({m_dir.path()});
        if (registered) {
            // Without it every test below would see only error 429.
            EXPECT_TRUE(QFile::exists(QStringLiteral(CONTROL_SERVER_PATH)))
                << "the test control server " CONTROL_SERVER_PATH " was not built";
            com::RegisterServer(QStringLiteral(CONTROL_SERVER_PATH));
        }
    }
    // The body runs before `m_dir` is destroyed, so the variable never names a folder that is
    // already gone.
    ~Registry() { qunsetenv("CORVANE_CLASS_REGISTRY"); }

private:
    QTemporaryDir m_dir;
};

// Fixes the scale for tests that compare twips with pixels: at 96 dpi one pixel is 1440 / 96 = 15
// twips. Passing zeros on destruction ends the override, so later tests are not affected.
struct Dpi96 {
    Dpi96() { forms::setLogicalDpiOverride(96, 96); }
    ~Dpi96() { forms::setLogicalDpiOverride(0, 0); }
};

} // namespace

TEST(FormControls, AddByProgIdOfAMissingServerRaises429AndAddsNothing) {
    Registry registry(false);
    QWidget window;
    auto form = std::make_shared<forms::Form>(&window);
    EXPECT_EQ(errorOf([&] {
                  form->Controls().Add(QStringLiteral("CorvaneVm2.txt"), QStringLiteral("txt1"));
              }),
              429);
    // Count and child widgets are checked separately, since a failed add could leave a stray
    // widget that the collection does not know about.
    EXPECT_EQ(form->Controls().Count(), 0);
    EXPECT_TRUE(window.findChildren<forms::UserControl *>().isEmpty());
}

TEST(FormControls, AddCreatesAnInvisibleControlThroughTheClassFactory) {
    Registry registry(true);
    QWidget window;
    auto form = std::make_shared<forms::Form>(&window);
    TestControl::clearCalls();
    auto ext = form->Controls().Add(QString::fromLatin1(TestControl::ProgId),
                                    QStringLiteral("dvw1_Auto_1"));
    ASSERT_TRUE(ext);
    // A control added anew gets `InitProperties`; one restored from a file gets `ReadProperties`
    // instead. The log already carries the name, so the extender is attached and named before
    // `Initialize` runs.
    EXPECT_EQ(TestControl::calls(),
              QStringList({"dvw1_Auto_1.Initialize", "dvw1_Auto_1.InitProperties"}));
    EXPECT_FALSE(ext->Visible()) << "controls added at run time start hidden";
    EXPECT_EQ(ext->widget()->parentWidget(), &window);
    EXPECT_EQ(ext->progId(), QString::fromLatin1(TestControl::ProgId));
    EXPECT_EQ(com::callByName(ext, u"Caption", com::InvokePropertyGet), Variant("new"));

    // A second control inside the first one.
    auto inner = form->Controls().Add(QString::fromLatin1(TestControl::ProgId),
                                      QStringLiteral("inner"), ext);
    EXPECT_EQ(inner->widget()->parentWidget(), ext->widget());
    EXPECT_EQ(inner->Container(), ext);

    struct Case {
        const char *what;
        std::function<void()> call;
        int error;
    };
    // Names match without regard to case, so "DVW1_AUTO_1" is taken. Positions start at 1, so with
    // two controls both 0 and 3 are out of range. A bad name raises 730 where a bad position
    // raises 9.
    const Case cases[] = {
        {"name taken, other case",
         [&] {
             form->Controls().Add(QString::fromLatin1(TestControl::ProgId),
                                  QStringLiteral("DVW1_AUTO_1"));
         },
         727},
        {"unknown name", [&] { form->Controls().Item("nothing"); }, 730},
        {"position 0", [&] { form->Controls().Item(0); }, 9},
        {"position past the end", [&] { form->Controls().Item(3); }, 9},
        {"remove unknown", [&] { form->Controls().Remove("nothing"); }, 730},
        {"rename onto another", [&] { inner->setName(QStringLiteral("Dvw1_Auto_1")); }, 727},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(c.call), c.error) << c.what;
    // None of the failed calls may have added, removed or renamed a control.
    EXPECT_EQ(form->Controls().Count(), 2);
    EXPECT_EQ(form->Controls().Item("DVW1_auto_1"), ext);
    EXPECT_EQ(form->Controls().Item(2), inner);

    TestControl::clearCalls();
    // `QPointer` turns null when the widget is deleted, which lets the test look at it after `ext`
    // is gone. `Remove` ends the control at once, but the widget lives on while `ext` still refers
    // to it.
    QPointer<QWidget> widget = ext->widget();
    form->Controls().Remove("dvw1_auto_1");
    EXPECT_EQ(TestControl::calls(), QStringList({"dvw1_Auto_1.Terminate"}));
    EXPECT_EQ(form->Controls().Count(), 1);
    EXPECT_EQ(inner->TabIndex(), 0) << "tab indexes close the gap";
    ext.reset();
    EXPECT_TRUE(widget.isNull()) << "the last reference deletes the widget";
}

TEST(FormControls, ControlsSurviveTheirWindowBeingDeleted) {
    Registry registry(true);
    auto window = new QWidget;
    auto form = std::make_shared<forms::Form>(window);
    auto ext = form->Controls().Add(QString::fromLatin1(TestControl::ProgId), QStringLiteral("a"));
    // This second reference keeps the control's handle alive past the window, so two owners, Qt's
    // parent and the shared pointer, both have a claim on the widget.
    com::ObjectPtr control = ext->object();
    delete window; // Qt deletes the control's widget with its parent
    EXPECT_EQ(ext->object(), nullptr);
    // The extender itself survives, but without its control a property such as `Left` raises error
    // 91 and does not touch the deleted widget.
    EXPECT_EQ(errorOf([&] { ext->Left(); }), 91);
    control.reset(); // and the owner does not delete it again
}

TEST(FormControls, TabIndexReordersTheOthers) {
    QWidget window;
    auto form = std::make_shared<forms::Form>(&window);
    std::vector<forms::ExtenderPtr> ext;
    for (const char *name : {"a", "b", "c", "d"})
        ext.push_back(
            form->Controls().Site(forms::makeControl<TestControl>(), QString::fromLatin1(name)));
    // Moving d from 3 to 0 pushes a, b and c up by one, giving 1, 2, 3, 0 in the order of `ext`.
    ext[3]->setTabIndex(0);
    std::vector<int> indexes;
    for (const auto &e : ext)
        indexes.push_back(e->TabIndex());
    EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3, 0}));
    // An index past the end is clamped to the last place. The order d, a, b, c becomes d, b, c, a,
    // so a gets 3, b 1, c 2 and d stays 0.
    ext[0]->setTabIndex(99);
    indexes.clear();
    for (const auto &e : ext)
        indexes.push_back(e->TabIndex());
    EXPECT_EQ(indexes, (std::vector<int>{3, 1, 2, 0}));
    EXPECT_EQ(errorOf([&] {
                  form->Controls().Site(std::make_shared<TestControl>(), QStringLiteral("e"));
              }),
              5)
        << "a control not made with makeControl is refused";
}

TEST(FormControls, SavedControlsComeBackOnAnotherForm) {
    Dpi96 dpi;
    Registry registry(true);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frmMain.props"));
    // A number beside an inner array that holds a string, so the comparison after loading covers
    // nested values and mixed types.
    const Variant widths =
        Variant::array({Variant(std::int32_t(1000)), Variant::array({Variant("x")}, 1)}, 0);
    {
        QWidget window;
        auto form = std::make_shared<forms::Form>(&window);
        auto designed =
            form->Controls().Site(forms::makeControl<TestControl>(), QStringLiteral("designed"));
        auto added = form->Controls().Add(QString::fromLatin1(TestControl::ProgId),
                                          QStringLiteral("added"), designed);
        // In twips; at 15 twips to the pixel this is 10, 20, 100, 21, the geometry expected after
        // loading.
        added->Move(150, 300, 1500, 315);
        added->setVisible(true);
        added->setDataField(QStringLiteral("CustomerName"));
        added->setToolTipText(QStringLiteral("Name of the customer"));
        // Puts `added` ahead of `designed` in tab order. The write log below still has `designed`
        // first, so controls are not saved in tab order, and the container precedes the control
        // inside it.
        added->setTabIndex(0);
        com::query<TestControl>(added->object())->setCaption(QStringLiteral("Customer"));
        com::query<TestControl>(added->object())->setWidths(widths);
        EXPECT_TRUE(form->isDirty());
        TestControl::clearCalls();
        form->SaveControls(path);
        EXPECT_EQ(TestControl::calls(),
                  QStringList({"designed.WriteProperties", "added.WriteProperties"}));
        EXPECT_FALSE(form->isDirty());
    }
    QWidget window;
    auto form = std::make_shared<forms::Form>(&window);
    TestControl::clearCalls();
    // With false as the last argument the control gets no `InitProperties`; the log below shows
    // `Initialize` followed directly by `ReadProperties`. `designed` must be on the form before
    // loading because `added` has it as its container, whereas `added` itself is created by
    // `LoadControls`.
    auto designed = form->Controls().Site(forms::makeControl<TestControl>(),
                                          QStringLiteral("designed"), nullptr, false);
    form->LoadControls(path);
    EXPECT_EQ(TestControl::calls(), QStringList({"designed.Initialize", "designed.ReadProperties",
                                                 "added.Initialize", "added.ReadProperties"}));
    auto added = form->Controls().Item("added");
    EXPECT_EQ(added->widget()->parentWidget(), designed->widget());
    EXPECT_EQ(added->widget()->geometry(), QRect(10, 20, 100, 21));
    EXPECT_TRUE(added->Visible());
    EXPECT_EQ(added->DataField(), QStringLiteral("CustomerName"));
    EXPECT_EQ(added->ToolTipText(), QStringLiteral("Name of the customer"));
    EXPECT_EQ(added->TabIndex(), 0);
    auto control = com::query<TestControl>(added->object());
    EXPECT_EQ(control->Caption(), QStringLiteral("Customer"));
    EXPECT_EQ(control->Widths(), widths);
    // Widths was never set on `designed`, so it comes back as the Null default.
    EXPECT_EQ(com::query<TestControl>(designed->object())->Widths(), Variant(vb::Null));

    // A malformed file changes nothing on the form.
    QFile bad(dir.filePath(QStringLiteral("bad.props")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The first entry is valid and would turn the caption into "changed"; the second lacks its "v"
    // value. An unchanged caption and an empty log therefore show that the whole file is checked
    // before a control is touched.
    bad.write(
        R"({"format":"Corvane form properties","version":1,"controls":[{"name":"added","properties":[["Caption",{"vt":8,"v":"changed"}]]},{"name":"other","properties":[["Caption",{"vt":8}]]}]})");
    bad.close();
    TestControl::clearCalls();
    EXPECT_EQ(errorOf([&] { form->LoadControls(bad.fileName()); }), 321);
    EXPECT_TRUE(TestControl::calls().isEmpty());
    EXPECT_EQ(control->Caption(), QStringLiteral("Customer"));
    EXPECT_EQ(form->Controls().Count(), 2);
}

TEST(Form, QueryUnloadCanRefuseTheUsersClose) {
    QWidget window;
    auto form = std::make_shared<forms::Form>(&window);
    form->Controls().Site(forms::makeControl<TestControl>(), QStringLiteral("c"));
    int refuse = 1;
    std::vector<int> modes;
    // Both arguments are references, so writing a nonzero `cancel` refuses the close. `refuse` is
    // captured by reference, which lets the test change the answer later without connecting again.
    form->QueryUnload.connect([&](int &cancel, int &mode) {
        modes.push_back(mode);
        cancel = refuse;
    });
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto loaded = forms::Form::loaded();
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), form), 1);
    TestControl::clearCalls();
    // Closing the window and calling `Unload` both ask `QueryUnload`, with different modes: the
    // first reports vbFormControlMenu, the second vbFormCode. With the final close that makes
    // three entries in `modes`.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(form->Unload());
    // A refused unload must not have ended the controls, since the form stays in use.
    EXPECT_TRUE(TestControl::calls().isEmpty());
    refuse = 0;
    EXPECT_TRUE(window.close());
    EXPECT_EQ(modes, (std::vector<int>{forms::vbFormControlMenu, forms::vbFormCode,
                                       forms::vbFormControlMenu}));
    EXPECT_EQ(TestControl::calls(), QStringList({"c.Terminate"}));
    EXPECT_FALSE(form->isLoaded());
    const auto after = forms::Form::loaded();
    EXPECT_EQ(std::count(after.begin(), after.end(), form), 0)
        << "an unloaded form leaves the Forms";
}

TEST(Form, LateBoundCallsReachTheFormAndItsControls) {
    Dpi96 dpi;
    Registry registry(true);
    QWidget window;
    window.setObjectName(QStringLiteral("frmMain"));
    window.resize(400, 300);
    auto form = std::make_shared<forms::Form>(&window);
    com::ObjectPtr obj = form;
    // 400 pixels at 15 twips each make 6000.
    EXPECT_EQ(com::callByName(obj, u"ScaleWidth", com::InvokePropertyGet), Variant(6000.0));
    EXPECT_EQ(com::callByName(obj, u"Name", com::InvokePropertyGet), Variant("frmMain"));
    com::callByName(obj, u"Caption", com::InvokePropertyPut, {Variant("Sales")});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Sales"));
    const com::ObjectPtr controls =
        com::callByName(obj, u"Controls", com::InvokePropertyGet).object();
    const Variant added = com::callByName(controls, u"Add", com::InvokeMethod,
                                          {Variant(TestControl::ProgId), Variant("txt1")});
    EXPECT_EQ(com::callByName(controls, u"Count", com::InvokePropertyGet),
              Variant(std::int32_t(1)));
    // The lookup must give back the very object `Add` returned, found here under a name in another
    // case.
    EXPECT_EQ(com::callByName(controls, u"Item", com::InvokeMethod, {Variant("TXT1")}), added);
    com::callByName(controls, u"Remove", com::InvokeMethod, {Variant("txt1")});
    EXPECT_EQ(form->Controls().Count(), 0);
}

namespace {

// Paints a red square through the control's Paint.
class PaintingControl : public forms::UserControl {
public:
    void Paint() override {
        // The square covers pixels 2 to 5 both ways, so the pixel at (3, 3) that the modal test
        // samples lies inside it. The temporary painter ends with the statement, before `Paint`
        // returns.
        ++paints;
        QPainter(this).fillRect(2, 2, 4, 4, Qt::red);
    }
    int paints = 0;
};

} // namespace

TEST(Form, ModalShowWaitsUntilTheFormIsHidden) {
    QWidget window;
    window.resize(120, 80);
    auto form = std::make_shared<forms::Form>(&window);
    auto control = forms::makeControl<PaintingControl>();
    form->Controls().Site(control, QStringLiteral("pic"))->Move(0, 0, 300, 300);
    bool shownWhileWaiting = false;
    int paintsWhileWaiting = 0;
    // Has to be queued before `Show`, which blocks until the form is hidden. The timer fires in
    // the event loop that runs during the wait, and its `Hide` is what lets `Show` return.
    QTimer::singleShot(0, [&] {
        shownWhileWaiting = window.isVisible() && window.isModal();
        // `grab` renders the control at once, so the check does not depend on the screen. A wrong
        // colour gives -1, which fails the later check for a count above 0 just as no paint would.
        paintsWhileWaiting =
            control->grab().toImage().pixelColor(3, 3) == QColor(Qt::red) ? control->paints : -1;
        form->Hide();
    });
    form->Show(forms::vbModal);
    EXPECT_TRUE(shownWhileWaiting);
    EXPECT_GT(paintsWhileWaiting, 0) << "Paint draws the control";
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.isModal()) << "modality ends with the show";
    // Hiding ends the modal wait but does not unload the form.
    EXPECT_TRUE(form->isLoaded());
}

TEST(Form, AModalDialogIsAskedThroughThePromptService) {
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frmFieldList"));
    auto form = std::make_shared<forms::Form>(&dialog);
    forms::ScriptedAnswerer answers;
    // When the form's window is a `QDialog`, showing it modally becomes a prompt that the script
    // can answer. Accepting the dialog ends the wait, and `remaining` at 0 confirms that the step
    // was used.
    answers.act(forms::PromptKind::Form, [](forms::Prompt &prompt) { prompt.dialog->accept(); });
    form->Show(forms::vbModal);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, QStringLiteral("frmFieldList"));
    EXPECT_EQ(answers.remaining(), 0u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(FormControls, AControlWhoseServerIsMissingDoesNotStopTheOthers) {
    Registry registry(true);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.props"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The control that cannot be created comes first, so a load that stopped at the first error
    // would never reach "kept".
    file.write(QByteArray(R"({"format":"Corvane form properties","version":1,"controls":[)") +
               R"({"name":"gone","progId":"CorvaneVm2.removed","properties":[]},)" +
               R"({"name":"kept","progId":")" + TestControl::ProgId +
               R"(","properties":[["Caption",{"vt":8,"v":"Loaded"}]]}]})");
    file.close();
    QWidget window;
    auto form = std::make_shared<forms::Form>(&window);
    // Caught by hand because the description is checked along with the number. The error arrives
    // although "kept" was loaded, so a caller that catches it has a partly filled form. Its text
    // names the control that is absent.
    try {
        form->LoadControls(path);
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError &e) {
        EXPECT_EQ(e.number(), 429);
        EXPECT_TRUE(e.description().contains(QStringLiteral("gone")));
    }
    EXPECT_EQ(form->Controls().Count(), 1);
    EXPECT_EQ(com::query<TestControl>(form->Controls().Item("kept")->object())->Caption(),
              QStringLiteral("Loaded"));
}

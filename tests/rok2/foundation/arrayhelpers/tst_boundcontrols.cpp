/*
 * Places real controls on a form and tests how a field finds the dvw it is bound to, and how help
 * ids pass from an extender to the widgets inside a control. The fixture builds a form with two
 * dvw controls and a plain control inside the second; the tests site further fields in a container
 * of their choice and pass the extenders on. Where the extender must lack members or give odd
 * values, OtherHostSite takes its place. The library's help file is shared state, so the help
 * tests set it before each call.
 */
#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/forms/usercontrol.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/arrayhelpers.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

using namespace basZebGrid;
using vb::Variant;

namespace {

// A bound field as the library's field controls are built: a user control
// with constituent widgets, one of them nested in a frame.
class Field : public forms::UserControl {
public:
    // The label is a child of the frame and not of the field itself, so code that visits only
    // direct children would miss it. The Qt parents own the widgets; the pointers below are for
    // the tests to read.
    Field() {
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        frame = new QFrame(this);
        label = new QLabel(QStringLiteral("caption"), frame);
        layout->addWidget(edit);
        layout->addWidget(frame);
    }
    QLineEdit *edit;
    QFrame *frame;
    QLabel *label;
};

// An extender of another host, reached only late bound: it answers the
// members it was given and nothing else.
class OtherHostSite : public com::Object {
public:
    // Builds one table entry per map entry, with ids counted from 1. A name that is left out has
    // no entry, so reading it fails as it would for an unknown member.
    explicit OtherHostSite(std::map<QString, Variant> members) : m_members(std::move(members)) {
        std::vector<com::DispatchMember> table;
        com::DispId id = 1;
        for (const auto &[name, value] : m_members)
            table.push_back({name, id++, com::InvokePropertyGet | com::InvokeMethod,
                             [name](com::Object &o, com::InvokeKind, com::Arguments &) {
                                 // The name is captured by value and looked up at the time of the
                                 // call; at() finds it, since the table was built from this same
                                 // map.
                                 return static_cast<OtherHostSite &>(o).m_members.at(name);
                             }});
        m_table = std::make_unique<com::DispatchTable>(std::move(table));
    }
    const com::DispatchTable *dispatchTable() const override { return m_table.get(); }

private:
    std::map<QString, Variant> m_members;
    std::unique_ptr<com::DispatchTable> m_table;
};

class BoundControls : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(600, 400);
        // ext2 has to exist before the plain control is sited, because it is passed as that
        // control's container.
        ext1 = form->Controls().Site(dvw1, QStringLiteral("dvw1"));
        ext2 = form->Controls().Site(dvw2, QStringLiteral("dvw2"));
        // A plain control sited inside dvw2's form view, holding fields of
        // its own.
        extFrame = form->Controls().Site(frame, QStringLiteral("fraGroup"), ext2);
    }

    // The vector keeps the field alive until the test ends. The new field is at the back, which
    // the help id test uses to get at it.
    forms::ExtenderPtr siteField(const QString &name, const com::ObjectPtr &container) {
        auto field = forms::makeControl<Field>();
        fields.push_back(field);
        return form->Controls().Site(field, name, container);
    }

    com::ObjectPtr containerNamed(const QString &name) const {
        return name.isEmpty() ? com::ObjectPtr(form) : form->Controls().find(name);
    }

    // Any other name, the empty one included, gives null, which is how the tables write that no
    // dvw is expected.
    std::shared_ptr<CorvaneVm2::dvw> dvwNamed(const QString &name) const {
        if (name == QLatin1String("dvw1"))
            return dvw1;
        if (name == QLatin1String("dvw2"))
            return dvw2;
        return nullptr;
    }

    // Declared before form, whose initializer takes its address, and therefore also destroyed
    // after it.
    QWidget window;
    forms::FormPtr form = std::make_shared<forms::Form>(&window);
    std::shared_ptr<CorvaneVm2::dvw> dvw1 = forms::makeControl<CorvaneVm2::dvw>();
    std::shared_ptr<CorvaneVm2::dvw> dvw2 = forms::makeControl<CorvaneVm2::dvw>();
    std::shared_ptr<Field> frame = forms::makeControl<Field>();
    forms::ExtenderPtr ext1, ext2, extFrame;
    std::vector<std::shared_ptr<Field>> fields;
};

} // namespace

// Everything that is neither a dvw nor the extender of one gives null and no error, also Nothing
// and an object without members.
TEST_F(BoundControls, AsDvwTakesTheControlOrTheOneBehindAnExtender) {
    struct Case {
        const char *what;
        com::ObjectPtr object;
        std::shared_ptr<CorvaneVm2::dvw> expected;
    } cases[] = {
        {"the control", dvw1, dvw1},
        {"its extender", ext2, dvw2},
        {"the form", form, nullptr},
        {"another control's extender", extFrame, nullptr},
        {"another control", frame, nullptr},
        {"Nothing", nullptr, nullptr},
        {"an object without members", std::make_shared<com::Object>(), nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AsDvw(c.object), c.expected) << c.what;
}

// The data member counts only without a data source and with fContainer false; it is then matched
// without regard to case and decides alone. Otherwise the containers are climbed: a field in
// fraGroup reaches dvw2, because fraGroup sits in it. A field directly on the form finds nothing
// that way.
TEST_F(BoundControls, FindBoundDvwByDataMemberOrByContainers) {
    struct Case {
        const char *container; // "" the form
        const char *dataMember;
        bool hasSource;
        bool fContainer;
        const char *expected; // "" Nothing
    } cases[] = {
        {"", "", false, false, ""},
        {"", "dvw1", false, false, "dvw1"},
        {"", "DVW1", false, false, "dvw1"},
        {"", "dvw1", false, true, ""},
        {"", "dvw1", true, false, ""},
        {"", "fraGroup", false, false, ""},
        {"dvw2", "", false, false, "dvw2"},
        {"dvw2", "", false, true, "dvw2"},
        {"dvw2", "", true, false, "dvw2"},
        {"dvw2", "dvw1", false, false, "dvw1"},
        {"dvw2", "dvw1", false, true, "dvw2"},
        {"dvw2", "dvw1", true, false, "dvw2"},
        {"dvw2", "noSuchControl", false, false, ""}, // no other way is tried
        {"fraGroup", "", false, false, "dvw2"},
        {"fraGroup", "dvw1", false, true, "dvw2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "in '" << c.container << "', member '" << c.dataMember << "', source "
                     << c.hasSource << ", fContainer " << c.fContainer);
        // The argument is evaluated before siteField adds the field, so the names run txt0, txt1
        // and so on and stay unique on the one form.
        const auto field = siteField(QStringLiteral("txt%1").arg(fields.size()),
                                     containerNamed(QString::fromUtf8(c.container)));
        field->setDataMember(QString::fromUtf8(c.dataMember));
        // The source is dvw1 in each such row, yet a field inside dvw2 must give dvw2: having a
        // source matters, not which one it is.
        if (c.hasSource)
            field->setDataSource(dvw1);
        // A pending error of the caller has to survive the lookup, even where the lookup meets a
        // name that does not exist.
        vb::Err().setNumber(11); // left as it was
        EXPECT_EQ(FindBoundDvw(field, c.fContainer), dvwNamed(QString::fromUtf8(c.expected)));
        EXPECT_EQ(vb::Err().Number(), 11);
        vb::Err().Clear();
    }
    EXPECT_EQ(FindBoundDvw(nullptr, false), nullptr);
}

TEST_F(BoundControls, FindBoundDvwReadsAnyHostsExtenderLateBound) {
    // DataSource may read as a text (empty: no source), or not at all (taken
    // as a source).
    struct Case {
        const char *what;
        // The members this extender can answer. Without Parent the data member cannot be looked
        // up, and the result is Nothing although the container would lead to dvw2; with fContainer
        // true, Container alone is enough.
        std::map<QString, Variant> members;
        bool fContainer;
        std::shared_ptr<CorvaneVm2::dvw> expected;
    } cases[] = {
        {"empty text source",
         {{"DataSource", ""}, {"DataMember", "dvw1"}, {"Parent", form}, {"Container", ext2}},
         false,
         dvw1},
        {"named text source",
         {{"DataSource", "Sheet1"}, {"DataMember", "dvw1"}, {"Parent", form}, {"Container", ext2}},
         false,
         dvw2},
        {"unreadable source",
         {{"DataMember", "dvw1"}, {"Parent", form}, {"Container", ext2}},
         false,
         dvw2},
        {"Nothing source",
         {{"DataSource", nullptr}, {"DataMember", "dvw1"}, {"Parent", form}, {"Container", form}},
         false,
         dvw1},
        {"no parent",
         {{"DataSource", ""}, {"DataMember", "dvw1"}, {"Container", ext2}},
         false,
         nullptr},
        {"unreadable container", {{"DataSource", ""}, {"Parent", form}}, false, nullptr},
        {"container is the control itself", {{"Container", dvw1}}, true, dvw1},
        {"container is an object without members",
         {{"Container", std::make_shared<com::Object>()}},
         true,
         nullptr},
    };
    for (Case &c : cases) {
        const auto site = std::make_shared<OtherHostSite>(c.members);
        EXPECT_EQ(FindBoundDvw(site, c.fContainer), c.expected) << c.what;
    }
}

// A context id of 0 means none of its own, so the form's 42 is handed on in its place; an id such
// as 9 wins over the form's. The help file comes from the form in all cases, even when no control
// is passed.
TEST_F(BoundControls, HelpIdsGoToConstituentsAndTheFormGivesTheHelpFile) {
    form->setHelpFile(QStringLiteral("Help/Orders.chm"));
    form->setHelpContextID(42);
    struct Case {
        const char *what;
        std::int32_t whatsThis, context;
        bool withControls;
        std::int32_t expectedContext;
    } cases[] = {
        {"context of the control", 7, 9, true, 9},
        {"context of the form", 7, 0, true, 42},
        {"no controls", 3, 0, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set back in each round, so the check after the call shows that this call changed it.
        setLibraryHelpFile(QStringLiteral("before.chm"));
        auto outer = forms::makeControl<Field>();
        fields.push_back(outer);
        const auto ext = form->Controls().Site(outer, QStringLiteral("txt%1").arg(fields.size()));
        // A control sited inside the field keeps its own ids.
        const auto inner = siteField(QStringLiteral("inner%1").arg(fields.size()), ext);
        // siteField has just put the inner field at the back. The raw pointer stays good when the
        // vector grows, since the vector holds shared pointers.
        auto *innerField = fields.back().get();
        ext->setWhatsThisHelpID(c.whatsThis);
        ext->setHelpContextID(c.context);

        InheritHelpIds(ext, c.withControls ? outer.get() : nullptr);

        EXPECT_EQ(LibraryHelpFile(), QStringLiteral("Help/Orders.chm"));
        for (QWidget *w :
             {static_cast<QWidget *>(outer->edit), static_cast<QWidget *>(outer->frame),
              static_cast<QWidget *>(outer->label)}) {
            if (c.withControls) {
                EXPECT_EQ(w->property(WhatsThisHelpIdProperty).toInt(), c.whatsThis);
                EXPECT_EQ(w->property(HelpContextIdProperty).toInt(), c.expectedContext);
            } else {
                // Tests whether the property exists, because toInt() would give 0 for one that was
                // never set. The -1 in this row is not compared.
                EXPECT_FALSE(w->property(HelpContextIdProperty).isValid());
            }
        }
        // The inner field lies within the outer one's widgets, so the walk has to stop at it and
        // not mark it or its children.
        for (QWidget *w :
             {static_cast<QWidget *>(innerField), static_cast<QWidget *>(innerField->edit),
              static_cast<QWidget *>(innerField->label)})
            EXPECT_FALSE(w->property(HelpContextIdProperty).isValid());
        EXPECT_EQ(ext->HelpContextID(), c.context) << "the extender's own id is unchanged";
        EXPECT_NE(inner, nullptr);
    }
}

// Without a form as parent the ids still reach the widgets, but there is nothing to replace a
// context of 0 and no help file to take over. In the row with unreadable ids the parent is the
// form, and still neither its 42 nor its file is used.
TEST_F(BoundControls, HelpIdsWithoutAFormKeepTheHelpFile) {
    struct Case {
        const char *what;
        com::ObjectPtr extender;
        int whatsThis, context;
    } cases[] = {
        {"no parent",
         std::make_shared<OtherHostSite>(std::map<QString, Variant>{
             {"WhatsThisHelpID", std::int32_t(5)}, {"HelpContextID", std::int32_t(0)}}),
         5, 0},
        {"parent is no form",
         std::make_shared<OtherHostSite>(
             std::map<QString, Variant>{{"WhatsThisHelpID", std::int32_t(5)},
                                        {"HelpContextID", std::int32_t(6)},
                                        {"Parent", dvw1}}),
         5, 6},
        {"unreadable ids",
         std::make_shared<OtherHostSite>(
             std::map<QString, Variant>{{"Parent", form}, {"HelpContextID", "x"}}),
         0, 0},
        {"Nothing", nullptr, 0, 0},
    };
    // The form gets a file and an id of its own, so that taking either by mistake would show in
    // the checks.
    form->setHelpFile(QStringLiteral("Help/Orders.chm"));
    form->setHelpContextID(42);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setLibraryHelpFile(QStringLiteral("before.chm"));
        // A new field in each row, so properties set by one case cannot carry over to the next.
        Field field;
        InheritHelpIds(c.extender, &field);
        EXPECT_EQ(LibraryHelpFile(), QStringLiteral("before.chm"));
        EXPECT_EQ(field.edit->property(WhatsThisHelpIdProperty).toInt(), c.whatsThis);
        EXPECT_EQ(field.label->property(HelpContextIdProperty).toInt(), c.context);
    }
}

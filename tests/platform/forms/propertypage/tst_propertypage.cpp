/*
 * Drives a property page inside a property sheet, following a text from the selected object into
 * an edit box and back. Selecting fills the box, typing only marks the page as changed, and Apply
 * or OK asks the page to write to the target. The page signals refusal by staying changed, which
 * keeps the sheet open. `NamePage` logs its events so that the tests can check their order and
 * number.
 */
#include "platform/forms/propertysheet.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A settings object the page edits: one text, refused when it is empty.
struct Target : com::Object {
    QString name = QStringLiteral("first");
};

// A page with one box; it logs the events it gets.
class NamePage : public forms::PropertyPage {
public:
    NamePage() {
        setCaption(QStringLiteral("Name"));
        box = new QLineEdit(this);
        (new QVBoxLayout(this))->addWidget(box);
        // `textEdited` fires for user input but not for `setText`, so filling the box in
        // `SelectionChanged` does not mark the page. Tests must therefore send key events to
        // change it.
        QObject::connect(box, &QLineEdit::textEdited, [this] { setChanged(true); });
    }
    void Initialize() override { log << "Initialize"; }
    void SelectionChanged() override {
        log << "SelectionChanged";
        if (auto t = SelectedControl<Target>())
            box->setText(t->name);
        setChanged(false);
    }
    void ApplyChanges() override {
        log << "ApplyChanges";
        auto t = SelectedControl<Target>();
        // No error is raised here; skipping `setChanged(false)` is the whole signal that the value
        // was not taken.
        if (!t || box->text().isEmpty())
            return; // refused: stays changed, the text stays in the box
        t->name = box->text();
        setChanged(false);
    }
    void EditProperty(const QString &name) override { log << "EditProperty " + name; }
    void Terminate() override { log << "Terminate"; }

    QLineEdit *box = nullptr;
    QStringList log;
};

TEST(PropertyPage, EmptySelectionGivesNoControl) {
    NamePage page;
    EXPECT_EQ(page.SelectedControls(0), nullptr);
    page.setSelectedControls({std::make_shared<com::Object>()});
    EXPECT_NE(page.SelectedControls(0), nullptr);
    EXPECT_EQ(page.SelectedControl<Target>(), nullptr); // another kind
    EXPECT_EQ(page.SelectedControls(1), nullptr);
}

TEST(PropertySheet, ReadsOnSelectionMarksOnEditWritesOnlyOnApply) {
    forms::PropertySheet sheet;
    // The sheet takes ownership, so this pointer is good only while `sheet` lives. The cast holds
    // because the page handed over is a `NamePage`.
    auto *page = static_cast<NamePage *>(sheet.AddPage(std::make_unique<NamePage>()));
    auto target = std::make_shared<Target>();
    sheet.setSelection({target});
    sheet.show();
    EXPECT_EQ(page->box->text(), "first");
    EXPECT_FALSE(page->Changed());
    EXPECT_FALSE(sheet.ApplyEnabled());

    page->box->selectAll();
    QTest::keyClicks(page->box, "second");
    EXPECT_TRUE(page->Changed());
    EXPECT_TRUE(sheet.ApplyEnabled());
    EXPECT_EQ(target->name, "first");

    auto *apply = sheet.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Apply);
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(target->name, "second");
    EXPECT_FALSE(page->Changed());
    EXPECT_FALSE(sheet.ApplyEnabled());
    // The exact list also shows that applying does not make the page read its selection again.
    EXPECT_EQ(page->log, (QStringList{"Initialize", "SelectionChanged", "ApplyChanges"}));
}

TEST(PropertySheet, RefusedValueKeepsSheetOpenAndText) {
    forms::PropertySheet sheet;
    auto *page = static_cast<NamePage *>(sheet.AddPage(std::make_unique<NamePage>()));
    auto target = std::make_shared<Target>();
    sheet.setSelection({target});
    sheet.show();
    page->box->selectAll();
    // Delete with all text selected empties the box as a user edit, so the page becomes changed
    // with a value it will refuse.
    QTest::keyClick(page->box, Qt::Key_Delete);
    ASSERT_TRUE(page->Changed());

    sheet.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(page->Changed());
    EXPECT_EQ(target->name, "first");
    EXPECT_FALSE(page->log.contains("Terminate"));

    sheet.EditProperty(0, QStringLiteral("Name"));
    EXPECT_EQ(page->log.last(), "EditProperty Name");
    // Rejecting drops the pending edit and ends the page once, yet the page object must still
    // exist for its log to be read.
    sheet.reject();
    EXPECT_EQ(page->log.last(), "Terminate");
    EXPECT_EQ(page->log.count("Terminate"), 1);
}

} // namespace

/*
 * Shows property pages as tabs of a dialog and carries edits from them to the selected controls.
 * PropertySheetFor finds the control, makes its pages by ProgID, adds them and only then sets the
 * selection. A page reports edits through its callback, which re-evaluates the Apply button; Apply
 * and OK run the same pass over the changed pages. Closing goes through done, where pages get
 * Terminate before the dialog hides, and the destructor covers a sheet that was never closed that
 * way.
 */
#include "platform/forms/propertysheet.h"

#include "platform/com/classfactory.h"
#include "platform/forms/extender.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/usercontrol.h"
#include "platform/vb/err.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace forms {

PropertySheet::PropertySheet(QWidget *parent) : QDialog(parent) {
    setWindowTitle(tr("Property Pages"));
    auto *layout = new QVBoxLayout(this);
    // The sheet is never smaller than its largest page and its buttons.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    m_tabs = new QTabWidget(this);
    m_buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    // accept() leads to done(), which ends the pages, so it may run only once Apply has left no
    // page changed.
    connect(m_buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Apply())
            accept();
    });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            [this] { Apply(); });
    updateApply();
}

PropertySheet::~PropertySheet() {
    terminate();
}

void PropertySheet::terminate() {
    if (m_terminated)
        return;
    // Set before the loop, so that done followed by the destructor, or a page that closes the
    // sheet from its Terminate, does not end the pages twice.
    m_terminated = true;
    for (const PropertyPagePtr &page : m_pages)
        page->Terminate();
}

PropertyPage *PropertySheet::AddPage(const PropertyPagePtr &page) {
    PropertyPage *p = page.get();
    m_pages.push_back(page);
    m_tabs->addTab(p, p->Caption());
    // Connected before Initialize, so that a page that turns Changed on there already enables the
    // button.
    p->onChangedChanged = [this](bool) { updateApply(); };
    p->Initialize();
    return p;
}

int PropertySheet::PageCount() const {
    return int(m_pages.size());
}

PropertyPage *PropertySheet::Page(int index) const {
    return index >= 0 && index < PageCount() ? m_pages[std::size_t(index)].get() : nullptr;
}

PropertyPage *PropertySheet::CurrentPage() const {
    return dynamic_cast<PropertyPage *>(m_tabs->currentWidget());
}

void PropertySheet::setSelection(const std::vector<com::ObjectPtr> &controls) {
    for (const PropertyPagePtr &page : m_pages)
        page->setSelectedControls(controls);
    updateApply();
}

void PropertySheet::EditProperty(int index, const QString &propertyName) {
    if (PropertyPage *page = Page(index)) {
        m_tabs->setCurrentWidget(page);
        page->EditProperty(propertyName);
    }
}

bool PropertySheet::Apply() {
    bool clean = true;
    for (const PropertyPagePtr &page : m_pages) {
        if (!page->Changed())
            continue;
        page->ApplyChanges();
        // The page itself must turn Changed off in ApplyChanges; one that refuses does not stop
        // the pages after it from being applied.
        clean = clean && !page->Changed();
    }
    updateApply();
    return clean;
}

bool PropertySheet::ApplyEnabled() const {
    return m_buttons->button(QDialogButtonBox::Apply)->isEnabled();
}

void PropertySheet::done(int result) {
    terminate();
    QDialog::done(result);
}

void PropertySheet::updateApply() {
    bool any = false;
    for (const PropertyPagePtr &page : m_pages)
        any = any || page->Changed();
    m_buttons->button(QDialogButtonBox::Apply)->setEnabled(any);
}

std::unique_ptr<PropertySheet> PropertySheetFor(const com::ObjectPtr &control, QWidget *owner) {
    com::ObjectPtr target = control;
    QString name;
    // An extender is unwrapped because the pages work on the control behind it; its name is kept
    // for the title.
    if (const auto site = com::query<Extender>(control)) {
        target = site->object();
        name = site->Name();
    }
    const auto userControl = com::query<UserControl>(target);
    if (!userControl)
        return nullptr;
    // A control passed without its extender may still know it, which gives the title its name:
    // "Grid1" becomes "Grid1 Properties".
    if (name.isEmpty())
        if (const auto site = userControl->Extender())
            name = site->Name();
    const QStringList progIds = userControl->PropertyPages();
    if (progIds.isEmpty())
        return nullptr;
    auto sheet = std::make_unique<PropertySheet>(owner);
    sheet->setObjectName(QStringLiteral("PropertySheet"));
    if (!name.isEmpty())
        sheet->setWindowTitle(name + QStringLiteral(" Properties"));
    for (const QString &progId : progIds) {
        const auto page = com::query<PropertyPage>(com::CreateObject(progId));
        if (!page)
            vb::raiseError(13); // the class made is no property page
        sheet->AddPage(page);
    }
    sheet->setSelection({target});
    return sheet;
}

int ShowPropertySheet(const com::ObjectPtr &control, QWidget *owner) {
    const std::unique_ptr<PropertySheet> sheet = PropertySheetFor(control, owner);
    return sheet ? showModal(sheet.get()) : int(QDialog::Rejected);
}

} // namespace forms

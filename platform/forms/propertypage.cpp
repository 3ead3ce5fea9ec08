#include "platform/forms/propertypage.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace forms {

PropertyPage::PropertyPage(QWidget *parent) : QWidget(parent) {}

PropertyPage::~PropertyPage() = default;

com::ObjectPtr PropertyPage::SelectedControls(std::size_t index) const {
    return index < m_selected.size() ? m_selected[index] : nullptr;
}

void PropertyPage::setChanged(bool changed) {
    if (m_changed == changed)
        return;
    m_changed = changed;
    if (onChangedChanged)
        onChangedChanged(changed);
}

void PropertyPage::setSelectedControls(std::vector<com::ObjectPtr> controls) {
    m_selected = std::move(controls);
    SelectionChanged();
}

void PropertyPage::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    Paint();
}

PropertySheet::PropertySheet(QWidget *parent) : QDialog(parent) {
    setWindowTitle(tr("Property Pages"));
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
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
    if (!m_terminated) {
        m_terminated = true;
        for (PropertyPage *page : m_pages)
            page->Terminate();
    }
}

PropertyPage *PropertySheet::AddPage(std::unique_ptr<PropertyPage> page) {
    PropertyPage *p = page.release();
    m_pages.push_back(p);
    m_tabs->addTab(p, p->Caption());
    p->onChangedChanged = [this](bool) { updateApply(); };
    p->Initialize();
    return p;
}

int PropertySheet::PageCount() const {
    return int(m_pages.size());
}

PropertyPage *PropertySheet::Page(int index) const {
    return index >= 0 && index < PageCount() ? m_pages[std::size_t(index)] : nullptr;
}

void PropertySheet::setSelection(const std::vector<com::ObjectPtr> &controls) {
    for (PropertyPage *page : m_pages)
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
    for (PropertyPage *page : m_pages) {
        if (!page->Changed())
            continue;
        page->ApplyChanges();
        clean = clean && !page->Changed();
    }
    updateApply();
    return clean;
}

bool PropertySheet::ApplyEnabled() const {
    return m_buttons->button(QDialogButtonBox::Apply)->isEnabled();
}

void PropertySheet::done(int result) {
    if (!m_terminated) {
        m_terminated = true;
        for (PropertyPage *page : m_pages)
            page->Terminate();
    }
    QDialog::done(result);
}

void PropertySheet::updateApply() {
    bool any = false;
    for (PropertyPage *page : m_pages)
        any = any || page->Changed();
    m_buttons->button(QDialogButtonBox::Apply)->setEnabled(any);
}

} // namespace forms

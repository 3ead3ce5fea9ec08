#pragma once

#include "platform/forms/propertypage.h"

#include <QDialog>

#include <memory>
#include <vector>

class QDialogButtonBox;
class QTabWidget;

namespace forms {

// A property sheet: one tab per page, OK, Cancel and Apply, sized to hold its
// largest page whole. Apply calls ApplyChanges on every changed page; a page
// that still reports changes afterwards (it refused a value) keeps them, and
// OK then leaves the sheet open so nothing typed is lost.
class PropertySheet : public QDialog {
public:
    explicit PropertySheet(QWidget *parent = nullptr);
    ~PropertySheet() override;

    // Shares the page with its creator and raises its Initialize.
    PropertyPage *AddPage(const PropertyPagePtr &page);
    // Takes ownership of the page and raises its Initialize.
    template <class T> T *AddPage(std::unique_ptr<T> page) {
        T *p = page.release();
        AddPage(PropertyPagePtr(p, PageDeleter{p}));
        return p;
    }
    int PageCount() const;
    PropertyPage *Page(int index) const;
    // The page shown, and the tab bar the user switches pages with.
    PropertyPage *CurrentPage() const;
    QTabWidget *tabs() const { return m_tabs; }

    // Hands the selection to every page (SelectionChanged on each).
    void setSelection(const std::vector<com::ObjectPtr> &controls);
    // Shows the page at `index` and raises its EditProperty.
    void EditProperty(int index, const QString &propertyName);
    // Applies every changed page; true when none is left changed.
    bool Apply();
    bool ApplyEnabled() const;

    void done(int result) override;

private:
    void updateApply();
    void terminate();

    QTabWidget *m_tabs = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    std::vector<PropertyPagePtr> m_pages;
    bool m_terminated = false;
};

// The sheet of a control (or of the control behind an extender): one page
// for each ProgID the control names, made by the class factory, each with
// the control selected. Nothing when the control names no page. A page whose
// library cannot be loaded raises the factory's error (429).
std::unique_ptr<PropertySheet> PropertySheetFor(const com::ObjectPtr &control,
                                                QWidget *owner = nullptr);

// Shows the control's sheet modally through the prompt service. Returns the
// sheet's result; QDialog::Rejected when the control names no page.
int ShowPropertySheet(const com::ObjectPtr &control, QWidget *owner = nullptr);

} // namespace forms

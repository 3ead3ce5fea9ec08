#pragma once

#include "platform/com/object.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QDialogButtonBox;
class QTabWidget;

namespace forms {

// Base of a design-time property page. The host property sheet hands it the
// controls it selected and drives it through the virtuals below: Initialize
// once when the page is made, SelectionChanged whenever the selection is set,
// EditProperty when the sheet was opened for one property, ApplyChanges when
// the sheet applies, and Terminate when the sheet closes. The page reports
// unsaved edits through Changed, which enables the sheet's Apply button.
class PropertyPage : public QWidget {
public:
    explicit PropertyPage(QWidget *parent = nullptr);
    ~PropertyPage() override;

    const std::vector<com::ObjectPtr> &SelectedControls() const { return m_selected; }
    // The selected control at `index` (from 0); nullptr when there is none, so
    // that a page on an empty selection reads and writes nothing.
    com::ObjectPtr SelectedControls(std::size_t index) const;
    // Typed access to a selected control; nullptr when it is of another kind.
    template <class T> std::shared_ptr<T> SelectedControl(std::size_t index = 0) const {
        return std::dynamic_pointer_cast<T>(SelectedControls(index));
    }

    bool Changed() const { return m_changed; }
    void setChanged(bool changed);

    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }

    // Called by the host: sets the selection and raises SelectionChanged.
    void setSelectedControls(std::vector<com::ObjectPtr> controls);
    // Called whenever Changed turns on or off.
    std::function<void(bool)> onChangedChanged;

    virtual void Initialize() {}
    virtual void SelectionChanged() {}
    virtual void ApplyChanges() {}
    virtual void EditProperty(const QString &propertyName) { Q_UNUSED(propertyName); }
    virtual void Terminate() {}
    virtual void Paint() {}

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<com::ObjectPtr> m_selected;
    QString m_caption;
    bool m_changed = false;
};

// A minimal property sheet: one tab per page, OK, Cancel and Apply. Apply
// calls ApplyChanges on every changed page; a page that still reports
// changes afterwards (it refused a value) keeps them, and OK then leaves the
// sheet open so nothing typed is lost.
class PropertySheet : public QDialog {
public:
    explicit PropertySheet(QWidget *parent = nullptr);
    ~PropertySheet() override;

    // Takes ownership of the page and raises its Initialize.
    PropertyPage *AddPage(std::unique_ptr<PropertyPage> page);
    int PageCount() const;
    PropertyPage *Page(int index) const;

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

    QTabWidget *m_tabs = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    std::vector<PropertyPage *> m_pages;
    bool m_terminated = false;
};

} // namespace forms

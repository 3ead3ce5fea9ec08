#pragma once

#include "platform/com/object.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace forms {

// Base of a design-time property page. The host property sheet hands it the
// controls it selected and drives it through the virtuals below: Initialize
// once when the page is made, SelectionChanged whenever the selection is set,
// EditProperty when the sheet was opened for one property, ApplyChanges when
// the sheet applies, and Terminate when the sheet closes. The page reports
// unsaved edits through Changed, which enables the sheet's Apply button.
//
// A page is also an object of its library's class factory, so that a host
// creates it by the ProgID its control names; make one with makePage<T>().
class PropertyPage : public QWidget, public com::Object {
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

    // The size the page was designed for. A page placed by coordinates
    // (without a layout) asks the sheet for this size, or more when one of
    // its controls reaches further, so that nothing on it is cut off.
    void setDesignSize(const QSize &size);
    QSize designSize() const { return m_designSize; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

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

    QString typeName() const override { return QStringLiteral("PropertyPage"); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<com::ObjectPtr> m_selected;
    QString m_caption;
    QSize m_designSize;
    bool m_changed = false;
};

using PropertyPagePtr = std::shared_ptr<PropertyPage>;

// Deletes a page's widget unless Qt deleted it already with its sheet.
struct PageDeleter {
    QPointer<QWidget> widget;
    void operator()(PropertyPage *page) const {
        if (widget)
            delete page;
    }
};

template <class T, class... Args> std::shared_ptr<T> makePage(Args &&...args) {
    T *page = new T(std::forward<Args>(args)...);
    return std::shared_ptr<T>(page, PageDeleter{page});
}

} // namespace forms

#pragma once

#include "platform/com/object.h"
#include "platform/forms/ambient.h"
#include "platform/forms/scale.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QKeyEvent;

namespace forms {

class Extender;
class PropertyBag;

// Base of a user control: a widget that a host form sites. The host gives it
// an Extender (its name, place and binding on the form) and ambient
// properties, and drives its life cycle through the virtuals below, in the
// order Initialize, then InitProperties (a new control) or ReadProperties (a
// stored one), then Show, Paint and Resize as the widget is shown, painted
// and resized, EnterFocus and ExitFocus as the focus enters the control or
// one of its children and leaves them, WriteProperties when the host saves,
// and Terminate when the control leaves its form.
//
// A control is shared by its host and its callers and is also a child widget
// of its form: make it with makeControl<T>(), whose owner deletes the widget
// only while Qt has not; the host refuses a control made otherwise.
class UserControl : public QWidget, public com::Object {
public:
    explicit UserControl(QWidget *parent = nullptr);
    ~UserControl() override;

    // The site: nullptr until a host form sites the control.
    std::shared_ptr<forms::Extender> Extender() const { return m_extender.lock(); }
    AmbientProperties Ambient() const { return AmbientProperties(this); }

    // Tells the host that a stored property changed (marks the form's
    // properties as changed, raises the extender's PropertyChanged).
    void PropertyChanged(const QString &name = {});
    virtual bool CanPropertyChange(const QString &name) const { return true; }
    // The ProgIDs of the control's design-time property pages, in the order
    // its property sheet shows them (forms::ShowPropertySheet).
    virtual QStringList PropertyPages() const { return {}; }

    // Coordinates: the control's own scale (twips unless set otherwise).
    int ScaleMode() const { return m_scaleMode; }
    void setScaleMode(int mode);
    double ScaleWidth() const;
    double ScaleHeight() const;
    // Converts a length between units; -1 means the control's ScaleMode, and
    // vbContainerPosition/vbContainerSize the container's.
    double ScaleX(double width, int fromScale = vbHimetric, int toScale = -1) const;
    double ScaleY(double height, int fromScale = vbHimetric, int toScale = -1) const;
    // Width and height of a text in the control's font, in its ScaleMode.
    double TextWidth(const QString &text) const;
    double TextHeight(const QString &text) const;

    // The constituent widget that holds the focus, nullptr when none does.
    QWidget *ActiveControl() const;
    // The controls the host sited inside this one.
    std::vector<std::shared_ptr<forms::Extender>> ContainedControls() const;
    // While set, key presses meant for the control or any of its children
    // reach PreviewKeyDown first; returning true there consumes the key.
    bool KeyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool preview);
    virtual bool PreviewKeyDown(QKeyEvent *event) { return false; }

    int MousePointer() const { return m_mousePointer; }
    void setMousePointer(int pointer);
    void Refresh() { repaint(); }

    // Life cycle, called by the host.
    virtual void Initialize() {}
    virtual void InitProperties() {}
    virtual void ReadProperties(PropertyBag &bag) {}
    virtual void WriteProperties(PropertyBag &bag) {}
    virtual void Show() {}
    virtual void Paint() {}
    virtual void Resize() {}
    virtual void EnterFocus() {}
    virtual void ExitFocus() {}
    virtual void AmbientChanged(const QString &name) {}
    virtual void Terminate() {}

    QString typeName() const override;

    // Host side: runs Initialize and Terminate once each.
    void runInitialize();
    void runTerminate();
    void setExtender(const std::shared_ptr<forms::Extender> &extender) { m_extender = extender; }
    bool isTerminated() const { return m_terminated; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void focusChanged(QWidget *old, QWidget *now);
    int containerScale() const;

    std::weak_ptr<forms::Extender> m_extender;
    int m_scaleMode = vbTwips;
    int m_mousePointer = 0;
    bool m_initialized = false;
    bool m_terminated = false;
    bool m_hasFocus = false;
    bool m_keyPreview = false;
};

using UserControlPtr = std::shared_ptr<UserControl>;

// Deletes a control's widget unless Qt deleted it already with its parent.
struct ControlDeleter {
    QPointer<QWidget> widget;
    void operator()(UserControl *control) const {
        if (widget)
            delete control;
    }
};

template <class T, class... Args> std::shared_ptr<T> makeControl(Args &&...args) {
    T *control = new T(std::forward<Args>(args)...);
    return std::shared_ptr<T>(control, ControlDeleter{control});
}

} // namespace forms

#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/event.h"
#include "platform/com/object.h"
#include "platform/forms/controls.h"
#include "platform/forms/scale.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

namespace forms {

enum FormShowConstants : int { vbModeless = 0, vbModal = 1 };
enum FormWindowStateConstants : int { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };
enum QueryUnloadConstants : int {
    vbFormControlMenu = 0, // the user closed the window
    vbFormCode = 1,        // Unload was called
    vbAppWindows = 2,
    vbAppTaskManager = 3,
    vbFormMDIForm = 4, // the MDI frame is closing
    vbFormOwner = 5,   // the owner form is closing
};

// A loaded form as an object: the window that plays it, and the host of the
// user controls sited on it. Hosts hand such objects out when a form is asked
// for by name. Geometry is in twips; ScaleWidth and ScaleHeight in the form's
// ScaleMode (twips by default).
class Form : public com::Object {
public:
    explicit Form(QWidget *window);
    ~Form() override;
    QWidget *window() const { return m_window; }
    // Late-bound members: Show, Hide, Unload, Caption, Left, Top, Width,
    // Height, ScaleWidth, ScaleHeight, ScaleMode, WindowState, HelpFile,
    // HelpContextID, Controls, ActiveControl, Name.
    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override {
        return m_window ? m_window->objectName() : QStringLiteral("Form");
    }

    forms::Controls &Controls() { return *m_controls; }
    const forms::Controls &Controls() const { return *m_controls; }
    std::shared_ptr<forms::Controls> controlsObject() const { return m_controls; }
    // The sited control that holds the focus (the innermost one), else nullptr.
    ExtenderPtr ActiveControl() const;

    // A modal show of a QDialog goes through the prompt service (tests answer
    // it by script); of another window it runs a local event loop until the
    // form is hidden or unloaded.
    void Show(int modal = vbModeless, QWidget *owner = nullptr);
    void Hide();
    // Asks QueryUnload (Cancel, UnloadMode); when nobody cancels, terminates
    // the controls, raises Unloading and closes the window. False when cancelled.
    bool Unload(int unloadMode = vbFormCode);
    bool isLoaded() const { return m_window && !m_unloaded; }
    com::Event<int &, int &> QueryUnload; // Cancel, UnloadMode
    com::Event<int &> Unloading;          // Cancel (ignored once QueryUnload agreed)

    QString Caption() const;
    void setCaption(const QString &caption);
    int WindowState() const;
    void setWindowState(int state);
    double Left() const;
    double Top() const;
    double Width() const;
    double Height() const;
    void Move(double left, double top = qQNaN(), double width = -1, double height = -1);
    int ScaleMode() const { return m_scaleMode; }
    void setScaleMode(int mode);
    double ScaleWidth() const;
    double ScaleHeight() const;
    QString HelpFile() const { return m_helpFile; }
    void setHelpFile(const QString &file) { m_helpFile = file; }
    std::int32_t HelpContextID() const { return m_helpContextId; }
    void setHelpContextID(std::int32_t id) { m_helpContextId = id; }

    // Ambient properties given to the controls.
    bool UserMode() const { return m_userMode; }
    void setUserMode(bool userMode);
    QFont ambientFont() const;
    // Tells every control that an ambient property changed.
    void notifyAmbientChanged(const QString &name);

    // Saves every control's site and bag (WriteProperties) in the file; the
    // old file stays whole when writing fails.
    void SaveControls(const QString &path);
    // Reads the file completely first, so that a malformed file (321) changes
    // nothing. Then each stored control that is sited gets its site values
    // and ReadProperties; one that is not is created by its ProgID first.
    // Sited controls not in the file that still wait for their properties
    // get InitProperties. A control that cannot be created (429) or fails
    // while reading does not stop the others; the first such error is raised
    // after all, naming the control.
    void LoadControls(const QString &path);
    // True when a control reported a changed property since the last save.
    bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }

    // The form whose window is w, if one is loaded.
    static std::shared_ptr<Form> forWindow(const QWidget *w);
    // Every loaded form, in the order they were made (the run time's Forms).
    static std::vector<std::shared_ptr<Form>> loaded();

private:
    friend class FormWindowWatcher;
    bool windowClosing(QCloseEvent *event);
    void finishUnload();

    QPointer<QWidget> m_window;
    std::shared_ptr<forms::Controls> m_controls;
    QPointer<QObject> m_watcher;
    int m_scaleMode = vbTwips;
    QString m_helpFile;
    std::int32_t m_helpContextId = 0;
    bool m_userMode = true;
    bool m_dirty = false;
    bool m_unloading = false;
    bool m_unloaded = false;
};

using FormPtr = std::shared_ptr<Form>;

} // namespace forms

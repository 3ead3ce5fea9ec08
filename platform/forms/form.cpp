/*
 * Presents a Qt window as a form object that can be shown, hidden, moved, unloaded and driven by
 * late-bound calls, and that hosts the controls sited on it. A close started by Unload or by the
 * user passes through QueryUnload and then finishUnload, which terminates the controls and marks
 * the form unloaded. The watcher on the window and the form share the pointer to a running modal
 * loop, so that a hide or an unload can end it. Saving and loading move the controls' property
 * bags between the sites and a property file.
 */
#include "platform/forms/form.h"

#include "platform/forms/formpropertyfile.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cmath>

namespace forms {

namespace {

// Holds plain pointers and owns nothing: the constructor of Form adds an entry and the destructor
// removes it. As a local static the list is built at its first use, so it does not depend on the
// order in which other statics are set up.
std::vector<Form *> &loadedForms() {
    static std::vector<Form *> forms;
    return forms;
}

} // namespace

// Watches the form's window: a close by the user asks QueryUnload first, and
// a hide ends a modal show.
class FormWindowWatcher : public QObject {
public:
    // The window becomes the watcher's parent, so Qt deletes the watcher together with the window
    // and the form's QPointer to it turns null.
    FormWindowWatcher(Form *form, QWidget *window) : QObject(window), m_form(form) {
        window->installEventFilter(this);
    }
    // Points to a loop on the stack of Form::Show and is set just while that loop runs.
    QEventLoop *modalLoop = nullptr;

protected:
    // Returns true for a cancelled close alone; otherwise the event goes on to the window's own
    // handler.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parent()) {
            if (event->type() == QEvent::Close)
                return m_form->windowClosing(static_cast<QCloseEvent *>(event));
            else if (event->type() == QEvent::Hide && modalLoop)
                modalLoop->quit();
            else if (event->type() == QEvent::FontChange)
                m_form->notifyAmbientChanged(QStringLiteral("Font"));
            else if (event->type() == QEvent::PaletteChange) {
                // A palette event does not say which colour changed, so both are announced.
                m_form->notifyAmbientChanged(QStringLiteral("BackColor"));
                m_form->notifyAmbientChanged(QStringLiteral("ForeColor"));
            }
        }
        return false;
    }

private:
    Form *m_form;
};

// A null window is accepted: there is then no watcher, Show raises 364, and forWindow and loaded
// pass the form over.
Form::Form(QWidget *window)
    : m_window(window), m_controls(std::make_shared<forms::Controls>(this)) {
    if (window)
        m_watcher = new FormWindowWatcher(this, window);
    loadedForms().push_back(this);
}

Form::~Form() {
    // Taken off the list first, so that nothing done during the teardown can find a half-destroyed
    // form. The collection may outlive the form, because controlsObject shares its ownership, and
    // it was given this form as a plain pointer; hence the detach.
    std::erase(loadedForms(), this);
    m_controls->detachAll();
    delete m_watcher.data();
}

std::shared_ptr<Form> Form::forWindow(const QWidget *w) {
    // The lock gives null for a form that is not held by a shared_ptr or is already being
    // destroyed, and the result is then nullptr. The cast is needed because the weak pointer is
    // typed for the base class.
    for (Form *form : loadedForms())
        if (form->m_window == w && !form->m_unloaded)
            return std::dynamic_pointer_cast<Form>(form->weak_from_this().lock());
    return nullptr;
}

// The result holds strong references in a separate vector, so a caller may unload or create forms
// while walking it.
std::vector<std::shared_ptr<Form>> Form::loaded() {
    std::vector<std::shared_ptr<Form>> forms;
    for (Form *form : loadedForms())
        if (form->m_window && !form->m_unloaded)
            if (auto f = std::dynamic_pointer_cast<Form>(form->weak_from_this().lock()))
                forms.push_back(f);
    return forms;
}

// Picks the innermost site around the focus widget, whatever the order of the collection. With the
// focus in control B inside frame A both match: if A comes first, B replaces it because A's widget
// is an ancestor of B's; if B comes first, A fails that test and B stays.
ExtenderPtr Form::ActiveControl() const {
    QWidget *focus = QApplication::focusWidget();
    ExtenderPtr best;
    for (const ExtenderPtr &e : *m_controls) {
        QWidget *w = e->widget();
        if (!w || !focus || !(w == focus || w->isAncestorOf(focus)))
            continue;
        if (!best || best->widget()->isAncestorOf(w))
            best = e;
    }
    return best;
}

void Form::Show(int modal, QWidget *owner) {
    if (!m_window || m_unloaded)
        vb::raiseError(364, QStringLiteral("Object was unloaded"));
    // Just a top-level window is given the owner; one embedded in another widget stays where it
    // is.
    if (owner && m_window->parentWidget() != owner && m_window->isWindow()) {
        // The flags are read beforehand and passed on, because setParent with the owner alone
        // would clear the window flags and turn the form into a child widget inside the owner.
        // setParent also hides the widget, so this has to come before the show below.
        const Qt::WindowFlags flags = m_window->windowFlags();
        m_window->setParent(owner, flags | Qt::Window);
    }
    if (modal == vbModal) {
        // A dialog is asked through the prompt service, so that tests answer it.
        if (auto *dialog = qobject_cast<QDialog *>(m_window.data())) {
            if (dialog->isVisible())
                vb::raiseError(400, QStringLiteral("Form already displayed; can't show modally"));
            forms::showModal(dialog);
            return;
        }
        if (m_window->isVisible())
            vb::raiseError(400, QStringLiteral("Form already displayed; can't show modally"));
        // Qt applies a change of modality when the window is next shown, so it must be set before
        // show.
        m_window->setWindowModality(Qt::ApplicationModal);
        m_window->show();
        QEventLoop loop;
        auto *watcher = static_cast<FormWindowWatcher *>(m_watcher.data());
        // Registered before exec, so that the watcher's Hide branch and finishUnload can reach the
        // loop.
        watcher->modalLoop = &loop;
        QPointer<QWidget> window = m_window;
        loop.exec();
        // The window may have been deleted while the loop ran. The watcher goes with it, so the
        // plain pointer may be used just while the QPointer is still set.
        if (m_watcher)
            watcher->modalLoop = nullptr;
        // Put back, so that a later modeless show does not block the other windows.
        if (window)
            window->setWindowModality(Qt::NonModal);
        return;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// The form stays loaded with its controls intact and can be shown again. The hide event also ends
// a modal loop started by Show.
void Form::Hide() {
    if (m_window)
        m_window->hide();
}

// A form that is already unloaded, or is in the middle of this method, counts as success, so an
// Unloading handler may call Unload again without starting a second round.
bool Form::Unload(int unloadMode) {
    if (!m_window || m_unloaded || m_unloading)
        return true;
    int cancel = 0;
    int mode = unloadMode;
    // Both values are passed by reference, but just cancel is read back; any value other than 0
    // stops the unload with nothing changed.
    QueryUnload.raise(cancel, mode);
    if (cancel)
        return false;
    // Set before close, because close sends a Close event that comes back through windowClosing;
    // the flag lets it pass without asking QueryUnload a second time.
    m_unloading = true;
    finishUnload();
    if (m_window)
        m_window->close();
    m_unloading = false;
    return true;
}

// Called by the watcher for a Close event. True means the event is swallowed and the window stays
// open; false lets the window close.
bool Form::windowClosing(QCloseEvent *event) {
    if (m_unloading || m_unloaded)
        return false;
    int cancel = 0;
    int mode = vbFormControlMenu;
    QueryUnload.raise(cancel, mode);
    if (cancel) {
        // Filtered, so that the window's own handler cannot accept it again.
        event->ignore();
        return true;
    }
    finishUnload();
    return false;
}

// The shared last step of both ways to close. Unloading is raised while the controls still live,
// so its handlers can read them; after that they are terminated and the form no longer counts as
// loaded. The modal loop is told to quit here, before the window itself is hidden.
void Form::finishUnload() {
    int cancel = 0;
    Unloading.raise(cancel);
    m_controls->terminateAll();
    m_unloaded = true;
    if (auto *watcher = static_cast<FormWindowWatcher *>(m_watcher.data());
        watcher && watcher->modalLoop)
        watcher->modalLoop->quit();
}

QString Form::Caption() const {
    return m_window ? m_window->windowTitle() : QString();
}

void Form::setCaption(const QString &caption) {
    if (m_window)
        m_window->setWindowTitle(caption);
}

int Form::WindowState() const {
    if (!m_window)
        return vbNormal;
    // The states are flags and can be combined. A maximized window that was then minimized carries
    // both and is reported as minimized, because that is tested first.
    const Qt::WindowStates s = m_window->windowState();
    if (s & Qt::WindowMinimized)
        return vbMinimized;
    if (s & Qt::WindowMaximized)
        return vbMaximized;
    return vbNormal;
}

void Form::setWindowState(int state) {
    // Checked before the window, so a bad value raises 380 even when there is none. The check also
    // keeps the index into the table below within 0 to 2.
    if (state < vbNormal || state > vbMaximized)
        vb::raiseError(380);
    if (!m_window)
        return;
    // Ordered by the values of vbNormal, vbMinimized and vbMaximized.
    static const Qt::WindowState states[] = {Qt::WindowNoState, Qt::WindowMinimized,
                                             Qt::WindowMaximized};
    m_window->setWindowState(states[state]);
}

double Form::Left() const {
    // Left, Top, Width and Height measure the outer frame with title bar and borders, and give 0
    // once the window is gone.
    return m_window ? convertScaleX(m_window->frameGeometry().x(), vbPixels, vbTwips) : 0;
}

double Form::Top() const {
    return m_window ? convertScaleY(m_window->frameGeometry().y(), vbPixels, vbTwips) : 0;
}

double Form::Width() const {
    return m_window ? convertScaleX(m_window->frameGeometry().width(), vbPixels, vbTwips) : 0;
}

double Form::Height() const {
    return m_window ? convertScaleY(m_window->frameGeometry().height(), vbPixels, vbTwips) : 0;
}

// NaN leaves a coordinate as it is, since a negative position is valid; a negative size leaves
// that dimension as it is.
void Form::Move(double left, double top, double width, double height) {
    if (!m_window)
        return;
    auto px = [](double v) { return int(std::lround(v)); };
    const QRect frame = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    // Width and height are given for the outer frame but resize takes the inner size, so the
    // border is subtracted. At 15 twips to the pixel, a width of 3000 twips is 200 pixels; with a
    // frame 16 pixels wider than the inside, the window is resized to 184. A size smaller than the
    // frame ends at 0.
    const int extraW = frame.width() - inner.width(), extraH = frame.height() - inner.height();
    QPoint pos = frame.topLeft();
    if (!std::isnan(left))
        pos.setX(px(convertScaleX(left, vbTwips, vbPixels)));
    if (!std::isnan(top))
        pos.setY(px(convertScaleY(top, vbTwips, vbPixels)));
    m_window->move(pos);
    QSize size = inner.size();
    if (width >= 0)
        size.setWidth(std::max(0, px(convertScaleX(width, vbTwips, vbPixels)) - extraW));
    if (height >= 0)
        size.setHeight(std::max(0, px(convertScaleY(height, vbTwips, vbPixels)) - extraH));
    m_window->resize(size);
}

// Changes just the unit in which ScaleWidth and ScaleHeight are reported; the window keeps its
// size.
void Form::setScaleMode(int mode) {
    if (mode < vbUser || mode > vbHimetric)
        vb::raiseError(380);
    m_scaleMode = mode;
}

double Form::ScaleWidth() const {
    // Measures the inside of the window without its frame, unlike Width.
    return m_window ? convertScaleX(m_window->width(), vbPixels, m_scaleMode) : 0;
}

double Form::ScaleHeight() const {
    return m_window ? convertScaleY(m_window->height(), vbPixels, m_scaleMode) : 0;
}

void Form::setUserMode(bool userMode) {
    if (userMode == m_userMode)
        return;
    // Stored before the controls are told, so that a control asking for UserMode in AmbientChanged
    // gets the new value.
    m_userMode = userMode;
    notifyAmbientChanged(QStringLiteral("UserMode"));
}

QFont Form::ambientFont() const {
    return m_window ? m_window->font() : QApplication::font();
}

void Form::notifyAmbientChanged(const QString &name) {
    // Sited objects that are not user controls have no ambient notification and are skipped.
    for (const ExtenderPtr &e : *m_controls)
        if (auto control = query<UserControl>(e->object()))
            control->AmbientChanged(name);
}

void Form::SaveControls(const QString &path) {
    std::vector<StoredControl> stored;
    for (const ExtenderPtr &e : *m_controls) {
        StoredControl c;
        c.name = e->Name();
        c.progId = e->progId();
        // Stays empty for a control that is not inside another sited control.
        if (auto container = query<Extender>(e->Container()))
            c.container = container->Name();
        e->writeTo(c.extender);
        if (auto control = query<UserControl>(e->object()))
            control->WriteProperties(c.properties);
        stored.push_back(std::move(c));
    }
    FormPropertyFile::write(path, stored);
    // Reached just when the write succeeded. If it raises, the change marks and the dirty flag
    // remain and the save can be repeated.
    for (const ExtenderPtr &e : *m_controls)
        e->clearChangedProperties();
    m_dirty = false;
}

void Form::LoadControls(const QString &path) {
    const std::vector<StoredControl> stored = FormPropertyFile::read(path);
    // One control that cannot be made or refuses its properties does not
    // keep the others from loading; the first such error is raised at the end.
    std::optional<vb::ErrInfo> firstError;
    // Must be called from within a catch block, because it rethrows the current exception to get
    // at its details.
    auto note = [&](const QString &name) {
        try {
            throw;
        } catch (const vb::VbError &e) {
            if (!firstError) {
                firstError = e.info();
                firstError->description =
                    QStringLiteral("%1 (control %2 of %3)").arg(e.description(), name, path);
            }
        }
    };
    for (const StoredControl &c : stored) {
        try {
            // A control sited already is reused by name, so loading twice does not create it
            // twice.
            ExtenderPtr extender = m_controls->find(c.name);
            if (!extender) {
                com::ObjectPtr container;
                // Looked up among the controls sited so far, so a container that the file itself
                // creates has to be stored before its contents.
                if (!c.container.isEmpty())
                    container = m_controls->find(c.container);
                extender = m_controls->addStored(c.progId, c.name, container);
            }
            // Cleared before reading, so that a control which fails in ReadProperties is not given
            // InitProperties by the second pass.
            extender->setPropertiesPending(false);
            extender->readFrom(c.extender);
            if (auto control = query<UserControl>(extender->object())) {
                // The stored list is const, so the control reads from a copy of its bag.
                PropertyBag bag = c.properties;
                control->ReadProperties(bag);
            }
            // The values have just come from the file, so changes marked while reading them do not
            // count.
            extender->clearChangedProperties();
        } catch (const vb::VbError &) {
            note(c.name);
        }
    }
    for (const ExtenderPtr &e : *m_controls) {
        if (!e->propertiesPending())
            continue;
        // Cleared before the call, so a failing InitProperties is not tried again by the next
        // load.
        e->setPropertiesPending(false);
        try {
            if (auto control = query<UserControl>(e->object()))
                control->InitProperties();
        } catch (const vb::VbError &) {
            note(e->Name());
        }
    }
    // Reset before the collected error is thrown, so a partly failed load also leaves the form not
    // dirty.
    m_dirty = false;
    if (firstError)
        throw vb::VbError(*firstError);
}

namespace {

// The cast is unchecked and holds just for objects that are called through Form's own table.
Form &formOf(com::Object &o) {
    return static_cast<Form &>(o);
}

constexpr int GetPut = com::InvokePropertyGet | com::InvokePropertyPut;
constexpr int Get = com::InvokePropertyGet;

// For a put the new value is the last argument, so a plain assignment with one argument reads
// index 0; the result is then an empty Variant. Other kinds of call are answered as a get.
vb::Variant getOrPut(com::InvokeKind kind, com::Arguments &args,
                     const std::function<vb::Variant()> &get,
                     const std::function<void(const vb::Variant &)> &put) {
    if (kind == com::InvokePropertyPut) {
        put(com::argument(args, args.size() - 1));
        return {};
    }
    return get();
}

} // namespace

const com::DispatchTable *Form::dispatchTable() const {
    // Built at the first call and shared by all forms, which is why the handlers take the object
    // as a parameter and capture none.
    static const com::DispatchTable table{
        {QStringLiteral("Show"), 1, com::InvokeMethod,
         [](com::Object &o, com::InvokeKind, com::Arguments &a) {
             // A modal argument left out means a modeless show. The owner cannot be given this
             // way.
             const vb::Variant modal = com::optionalArgument(a, 0, std::int32_t(0));
             formOf(o).Show(modal.isMissing() ? 0 : vb::CLng(modal));
             return vb::Variant();
         }},
        {QStringLiteral("Hide"), 2, com::InvokeMethod,
         [](com::Object &o, com::InvokeKind, com::Arguments &) {
             formOf(o).Hide();
             return vb::Variant();
         }},
        {QStringLiteral("Unload"), 3, com::InvokeMethod,
         [](com::Object &o, com::InvokeKind, com::Arguments &) {
             return vb::Variant(formOf(o).Unload());
         }},
        {QStringLiteral("Caption"), -518, GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Form &f = formOf(o);
             return getOrPut(
                 k, a, [&] { return vb::Variant(f.Caption()); },
                 [&](const vb::Variant &v) { f.setCaption(vb::CStr(v)); });
         }},
        {QStringLiteral("Left"), 4, Get,
         [](com::Object &o, com::InvokeKind, com::Arguments &) {
             return vb::Variant(formOf(o).Left());
         }},
        {QStringLiteral("Top"), 5, Get,
         [](com::Object &o, com::InvokeKind, com::Arguments &) {
             return vb::Variant(formOf(o).Top());
         }},
        {QStringLiteral("Width"), 6, GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             // NaN for left and top keeps the position, and the default height of -1 keeps the
             // height.
             Form &f = formOf(o);
             return getOrPut(
                 k, a, [&] { return vb::Variant(f.Width()); },
                 [&](const vb::Variant &v) { f.Move(qQNaN(), qQNaN(), vb::CDbl(v)); });
         }},
        {QStringLiteral("Height"), 7, GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             // The -1 stands in the place of the width and keeps it.
             Form &f = formOf(o);
             return getOrPut(
                 k, a, [&] { return vb::Variant(f.Height()); },
                 [&](const vb::Variant &v) { f.Move(qQNaN(), qQNaN(), -1, vb::CDbl(v)); });
         }},
        {QStringLiteral("ScaleWidth"), 8, Get,
         [](com::Object &o, com::InvokeKind, com::Arguments &) {
             return vb::Variant(formOf(o).ScaleWidth());
         }},
        {QStringLiteral("ScaleHeight"), 9, Get,
         [](com::Object &o, com::InvokeKind, com::Arguments &) {
             return vb::Variant(formOf(o).ScaleHeight());
         }},
        {QStringLiteral("ScaleMode"), 10, GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Form &f = formOf(o);
             return getOrPut(
                 k, a, [&] { return vb::Variant(std::int16_t(f.ScaleMode())); },
                 [&](const vb::Variant &v) { f.setScaleMode(vb::CLng(v)); });
         }},
        {QStringLiteral("WindowState"), 11, GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Form &f = formOf(o);
             return getOrPut(
                 k, a, [&] { return vb::Variant(std::int16_t(f.WindowState())); },
                 [&](const vb::Variant &v) { f.setWindowState(vb::CLng(v)); });
         }},
        {QStringLiteral("HelpFile"), 12, GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Form &f = formOf(o);
             return getOrPut(
                 k, a, [&] { return vb::Variant(f.HelpFile()); },
                 [&](const vb::Variant &v) { f.setHelpFile(vb::CStr(v)); });
         }},
        {QStringLiteral("HelpContextID"), 13, GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Form &f = formOf(o);
             return getOrPut(
                 k, a, [&] { return vb::Variant(f.HelpContextID()); },
                 [&](const vb::Variant &v) { f.setHelpContextID(vb::CLng(v)); });
         }},
        {QStringLiteral("Controls"), 14, Get,
         [](com::Object &o, com::InvokeKind, com::Arguments &) {
             return vb::Variant(formOf(o).controlsObject());
         }},
        {QStringLiteral("ActiveControl"), 15, Get,
         [](com::Object &o, com::InvokeKind, com::Arguments &) {
             return vb::Variant(formOf(o).ActiveControl());
         }},
        {QStringLiteral("Name"), 16, Get,
         [](com::Object &o, com::InvokeKind, com::Arguments &) {
             return vb::Variant(formOf(o).typeName());
         }},
    };
    return &table;
}

} // namespace forms

/*
 * Shows and edits the object stored in a field, in a small tool window that behaves like a popup.
 * Pop raises WantsValue so that a listener can supply the value through setValue, then places the
 * window by its field. Loading a file, pasting and clearing replace the object and mark it
 * changed. Closing raises HasNewValue if there was a change, then Unload, after which the window
 * deletes itself. m_positioning marks sizes set by the code, and m_inserting keeps the window open
 * while a dialog of its own is up.
 */
#include "rok2/fields/txtole.h"

#include "platform/forms/promptservice.h"
#include "platform/forms/twips.h"
#include "platform/sys/filewriter.h"
#include "platform/vb/err.h"
#include "rok2/fields/txt.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPixmap>
#include <QScreen>

namespace CorvaneVm2 {

namespace {

// The clipboard format that carries a whole object in the stored layout
// between editors.
const QString objectMime = QStringLiteral("application/x-corvanevm2-stored-object");

// Inner area the editor keeps when it follows its object's size.
constexpr double MinimumInnerWidth = 2000, MinimumInnerHeight = 500; // twips

} // namespace

frmOLE::frmOLE(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_menuBar(new QMenuBar(this)), m_container(new QLabel(this)) {
    // Closing destroys the editor, so a pointer to it must be dropped once Unload has been raised.
    setAttribute(Qt::WA_DeleteOnClose);
    m_container->setObjectName(QStringLiteral("OLE1"));
    m_container->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_container->setFrameShape(QFrame::StyledPanel);
    buildMenus();
    resize(forms::twipsToPixelsX(DesignWidth), forms::twipsToPixelsY(DesignHeight));
    setChanged(false);
}

frmOLE::~frmOLE() {
    // A window destroyed without being closed, for instance along with its owner, still has to
    // announce Unload; m_unloaded keeps that to one time. resumeNext holds back a listener's
    // error, which must not leave a destructor.
    if (!m_unloaded) {
        m_unloaded = true;
        vb::resumeNext([&] { Unload.raise(); });
    }
}

void frmOLE::buildMenus() {
    QMenu *object = m_menuBar->addMenu(tr("Object"));
    object->setObjectName(QStringLiteral("mnuO"));
    object->addAction(tr("New..."), this, [this] { vb::resumeNext([&] { NewObject(); }); })
        ->setObjectName(QStringLiteral("mnuONew"));
    object
        ->addAction(tr("Save to file..."), this, [this] { vb::resumeNext([&] { SaveObject(); }); })
        ->setObjectName(QStringLiteral("mnuOSave"));
    object->addAction(tr("Clear"), this, [this] { Clear(); })
        ->setObjectName(QStringLiteral("mnuOClear"));

    QMenu *edit = m_menuBar->addMenu(tr("Edit"));
    edit->setObjectName(QStringLiteral("mnuE"));
    m_undo = edit->addAction(tr("Undo"), this, [this] { Undo(); });
    m_undo->setObjectName(QStringLiteral("mnuEUndo"));
    edit->addSeparator();
    edit->addAction(tr("Copy"), this, [this] { Copy(); })
        ->setObjectName(QStringLiteral("mnuECopy"));
    m_paste = edit->addAction(tr("Paste"), this, [this] { Paste(); });
    m_paste->setObjectName(QStringLiteral("mnuEPaste"));
    // No dialog offers formats here: the best format on the clipboard is taken.
    m_pasteSpecial = edit->addAction(tr("Paste special..."), this, [this] { Paste(); });
    m_pasteSpecial->setObjectName(QStringLiteral("mnuEPasteSpecial"));
    // The clipboard can change while the editor is open, so the items are enabled anew when the
    // menu opens.
    connect(edit, &QMenu::aboutToShow, this, [this] {
        m_undo->setEnabled(m_changed);
        const bool can = CanPaste();
        m_paste->setEnabled(can);
        m_pasteSpecial->setEnabled(can);
    });

    QMenu *view = m_menuBar->addMenu(tr("View"));
    view->setObjectName(QStringLiteral("mnuV"));
    const QString names[] = {tr("Clip"), tr("Stretch"), tr("Original"), tr("Zoom")};
    for (std::int32_t k = 0; k < 4; ++k) {
        // The index doubles as the size mode handed to setSizeMode, so the order of names must
        // follow the mode numbers. It is captured by value because the loop variable is gone when
        // the item is chosen.
        m_sizeItems[k] = view->addAction(names[k], this, [this, k] { setSizeMode(k); });
        m_sizeItems[k]->setObjectName(QStringLiteral("mnuVSize%1").arg(k));
        m_sizeItems[k]->setCheckable(true);
        m_sizeItems[k]->setChecked(k == m_sizeMode);
    }
}

// ---- Showing ----

void frmOLE::Pop(txt &owner) {
    // The value is asked for before the window shows, so that it opens with its content in place.
    // An error in a listener does not stop the window from opening.
    vb::resumeNext([&] { WantsValue.raise(); });
    m_hostName = owner.Caption();

    // The frame's size is known once the window exists: shown first, then
    // placed.
    m_positioning = true;
    show();
    const QPoint corner = owner.mapToGlobal(QPoint(0, 0));
    const QRect screen = owner.screen() ? owner.screen()->geometry() : QRect(0, 0, 0, 0);
    const QSize size = frameGeometry().size();
    // Below the field, right edges aligned; above it when there is no room
    // below, and pulled left when it would pass the screen's right edge.
    int top = corner.y() + owner.height();
    // A field at x 100 that is 200 wide, with a window 260 wide, gives 100 + 200 - 260 = 40.
    int left = corner.x() + owner.width() - size.width();
    // With the field's top at 900, its height 20, a window 300 high and a screen of 1080, the
    // window would reach 920 + 300 = 1220, so its top becomes 900 - 300 = 600.
    if (top + size.height() > screen.height())
        top = std::max(0, corner.y() - size.height());
    if (left + size.width() > screen.width())
        left = screen.width() - size.width();
    move(left, top);
    activateWindow();
    m_positioning = false;
    QCoreApplication::processEvents();
    fitContainer();
    // What was just fetched counts as unchanged, so closing without an edit raises no HasNewValue.
    setChanged(false);
}

// ---- The stored value ----

vb::Variant frmOLE::Value() const {
    if (!m_hasObject)
        return vb::Null;
    // A field that held the object's bytes alone gets them back so.
    if (m_plainBytes)
        return vb::Variant::fromBytes(m_object.data);
    // The type name is set on a copy because this method is const; write then puts the header and
    // the data together.
    OleStoredObject stored = m_object;
    stored.typeName = m_typeName;
    return vb::Variant::fromBytes(stored.write());
}

void frmOLE::setValue(const vb::Variant &value) {
    if (value.isNull() || value.isEmpty()) {
        m_object = {};
        m_hasObject = false;
        m_plainBytes = false;
        m_typeName.clear();
        showObject();
        return;
    }
    // Error 9 is Visual Basic's "Subscript out of range"; a value that is not a one-dimensional
    // array is refused before the current object is touched.
    if (!value.isArray() || value.dimensions() != 1)
        vb::raiseError(9);
    const QByteArray bytes = value.bytes();
    // The stored layout is tried first. Bytes that do not read as such are taken below as a bare
    // file.
    if (const std::optional<OleStoredObject> read = OleStoredObject::read(bytes)) {
        m_plainBytes = false;
        takeObject(*read);
        return;
    }
    if (bytes.isEmpty())
        return;
    // Most databases keep a picture or a document as its bytes alone, with
    // no header: its kind is told by its content.
    OleStoredObject plain;
    plain.className = QMimeDatabase().mimeTypeForData(bytes).name();
    plain.data = bytes;
    m_plainBytes = true;
    // takeObject copies the still empty type name, and zsGetTypeName then fills it in from the
    // class name. The other way round, the name would be derived from the previous object and then
    // wiped.
    takeObject(plain);
    zsGetTypeName();
}

// Neither m_changed nor m_plainBytes is touched here. Callers mark the change themselves, and an
// object loaded into a field of bare bytes is therefore stored as bare bytes too.
void frmOLE::takeObject(const OleStoredObject &object) {
    m_object = object;
    m_hasObject = true;
    m_typeName = object.typeName;
    showObject();
}

// ---- Files ----

void frmOLE::LoadFromFile(const QString &path) {
    QFile file(path);
    if (!file.exists())
        vb::raiseError(53, QStringLiteral("File not found: %1").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        vb::raiseError(75, QStringLiteral("%1: %2").arg(path, file.errorString()));
    OleStoredObject object;
    object.objectType = OleStoredObject::Embedded;
    object.data = file.readAll();
    // readAll gives back whatever it got before a failure, so the error is checked afterwards.
    // Raising it here, ahead of takeObject, keeps the previous object.
    if (file.error() != QFileDevice::NoError)
        vb::raiseError(75, QStringLiteral("%1: %2").arg(path, file.errorString()));
    object.className = QMimeDatabase().mimeTypeForFileNameAndData(path, object.data).name();
    takeObject(object);
    zsGetTypeName();
    setChanged(true);
}

// The data is written without the stored header, so the file holds what the object's own program
// would read.
void frmOLE::SaveToFile(const QString &path) const {
    // Written beside the target first, so that a failed write leaves an
    // existing file as it was.
    if (const QString why = sys::writeWholeFile(path, m_object.data); !why.isEmpty())
        vb::raiseError(75, QStringLiteral("%1: %2").arg(path, why));
}

void frmOLE::Clear() {
    if (!m_hasObject)
        return;
    // The field keeps its way of storing for the next object.
    const bool plain = m_plainBytes;
    setValue(vb::Null);
    // setValue has just reset this flag along with the object.
    m_plainBytes = plain;
    setChanged(true);
}

void frmOLE::NewObject() {
    // The file dialog takes the activation from this window, and changeEvent would close the
    // editor if the flag were not up.
    m_inserting = true;
    forms::FileDialogRequest request;
    request.title = tr("New...");
    request.filter = tr("All files") + QStringLiteral("|*");
    request.flags = forms::OFN_FILEMUSTEXIST | forms::OFN_HIDEREADONLY;
    request.owner = this;
    const std::optional<forms::FileDialogResult> chosen = forms::GetOpenFileName(request);
    // Activation events left over from the dialog are handled while m_inserting is still set;
    // lowering the flag first could let one of them close the editor.
    QCoreApplication::processEvents();
    m_inserting = false;
    if (chosen)
        tellFailure([&] { LoadFromFile(chosen->fileName); });
    m_container->update();
}

void frmOLE::SaveObject() {
    if (!m_hasObject)
        return;
    // The dialog offers the object's own kind of file first.
    const QMimeType type = QMimeDatabase().mimeTypeForName(m_object.className);
    const QString suffix = type.isValid() ? type.preferredSuffix() : QString();
    forms::FileDialogRequest request;
    request.title = tr("Save to file...");
    if (!suffix.isEmpty()) {
        // For a type named "PNG image" with the suffix png, the whole filter reads "PNG image
        // (*.png)|*.png|All files|*". Without a known suffix just the last pair is offered.
        request.filter = m_typeName + QStringLiteral(" (*.") + suffix + QStringLiteral(")|*.") +
                         suffix + QLatin1Char('|');
        request.defaultExt = suffix;
    }
    request.filter += tr("All files") + QStringLiteral("|*");
    request.flags = forms::OFN_OVERWRITEPROMPT | forms::OFN_HIDEREADONLY;
    request.owner = this;
    m_inserting = true;
    const std::optional<forms::FileDialogResult> chosen = forms::GetSaveFileName(request);
    QCoreApplication::processEvents();
    m_inserting = false;
    if (chosen)
        tellFailure([&] { SaveToFile(chosen->fileName); });
}

// A file that cannot be read or written is told, in the editor's own
// window, instead of passing unseen.
void frmOLE::tellFailure(const std::function<void()> &step) {
    if (vb::resumeNext(step))
        return;
    // The description is copied out first because Clear empties the error.
    const QString description = vb::Err().Description();
    vb::Err().Clear();
    m_inserting = true;
    forms::MsgBox(description, forms::vbOKOnly | forms::vbCritical, m_typeName);
    m_inserting = false;
}

// Turns a MIME name into its readable description, such as "image/png" into "PNG image". A class
// name that is no known MIME type is shown as it stands. The last call keeps the changed state and
// rewrites the title with the new name.
void frmOLE::zsGetTypeName() {
    const QMimeType type = QMimeDatabase().mimeTypeForName(m_object.className);
    m_typeName = type.isValid() && !type.comment().isEmpty() ? type.comment() : m_object.className;
    m_object.typeName = m_typeName;
    setChanged(m_changed);
}

// ---- Clipboard and undo ----

void frmOLE::Undo() {
    // No earlier copy is kept here: listeners are asked for the field's value again, as in Pop.
    vb::resumeNext([&] { WantsValue.raise(); });
}

void frmOLE::Copy() {
    if (!m_hasObject)
        return;
    auto *mime = new QMimeData;
    vb::resumeNext([&] { mime->setData(objectMime, Value().bytes()); });
    QImage picture;
    // Data that decodes as a picture is offered as an image too, so that programs which do not
    // know the object format can paste it.
    if (picture.loadFromData(m_object.data))
        mime->setImageData(picture);
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
}

bool frmOLE::CanPaste() const {
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    return mime && (mime->hasFormat(objectMime) || mime->hasImage());
}

void frmOLE::Paste() {
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime)
        return;
    std::optional<OleStoredObject> object;
    // An error while reading leaves object empty, and a picture on the same clipboard still gets
    // its chance.
    vb::resumeNext([&] {
        if (mime->hasFormat(objectMime))
            object = OleStoredObject::read(mime->data(objectMime));
    });
    if (!object && mime->hasImage()) {
        // A picture from another program is kept as a PNG file would be.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (qvariant_cast<QImage>(mime->imageData()).save(&buffer, "PNG")) {
            object = OleStoredObject{};
            object->className = QStringLiteral("image/png");
            object->data = png;
        }
    }
    // Nothing usable was found, or the picture could not be encoded; the current object stays and
    // is not marked changed.
    if (!object)
        return;
    takeObject(*object);
    zsGetTypeName();
    setChanged(true);
}

// ---- State shown ----

void frmOLE::setChanged(bool changed) {
    m_changed = changed;
    // The title carries the state: "PNG image" becomes "PNG image *" after a change.
    setWindowTitle(changed ? m_typeName + QStringLiteral(" *") : m_typeName);
}

void frmOLE::showObject() {
    QPixmap picture;
    if (m_hasObject && picture.loadFromData(m_object.data)) {
        m_container->setText(QString());
        m_container->setPixmap(picture);
    } else {
        // A QLabel holds either a picture or a text, and setting one drops the other. The picture
        // is therefore cleared first; cleared last, it would take the text with it.
        m_container->setPixmap(QPixmap());
        m_container->setText(
            m_hasObject ? QStringLiteral("%1\n%2 bytes").arg(m_typeName).arg(m_object.data.size())
                        : QString());
    }
    fitContainer();
}

void frmOLE::setSizeMode(std::int32_t mode) {
    if (mode < SizeClip || mode > SizeZoom)
        return;
    m_sizeMode = mode;
    m_container->setScaledContents(mode == SizeStretch);
    // Zoom replaces the label's picture with a scaled copy, so going to the original size decodes
    // the object again through showObject, which ends in fitContainer itself.
    if (mode != SizeOriginal)
        fitContainer();
    else
        showObject();
    for (std::int32_t k = 0; k < 4; ++k)
        m_sizeItems[k]->setChecked(k == m_sizeMode);
}

// The container keeps its margins and takes the rest of the inner area, or,
// following its object's size, sizes the editor around itself.
void frmOLE::fitContainer() {
    const int margin = 4;
    const int top = m_menuBar->sizeHint().height() + margin;
    m_menuBar->setGeometry(0, 0, width(), m_menuBar->sizeHint().height());
    const QPixmap picture = m_container->pixmap();
    if (m_sizeMode == SizeOriginal) {
        const QSize object = picture.isNull() ? m_container->sizeHint() : picture.size();
        // At 96 dpi the minimum of 2000 by 500 twips is about 133 by 33 pixels. A picture of 50 by
        // 30 gets an inner area of that size, while the container stays at 50 by 30.
        const int w = std::max(object.width(), forms::twipsToPixelsX(MinimumInnerWidth));
        const int h = std::max(object.height(), forms::twipsToPixelsY(MinimumInnerHeight));
        // Without the flag, resizeEvent would take this resize for one made by hand and switch the
        // mode to zoom.
        m_positioning = true;
        resize(w + 2 * margin, h + top + margin);
        m_positioning = false;
        m_container->setGeometry(margin, top, object.width(), object.height());
        return;
    }
    m_container->setGeometry(margin, top, width() - 2 * margin, height() - top - margin);
    // The shape is kept: a freshly shown picture of 400 by 200 in a container of 200 by 200
    // becomes 200 by 100.
    if (m_sizeMode == SizeZoom && !picture.isNull())
        m_container->setPixmap(picture.scaled(m_container->size(), Qt::KeepAspectRatio));
}

void frmOLE::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Sizes set by Pop and fitContainer stop here, as their callers lay out the container
    // themselves.
    if (m_positioning)
        return;
    // Sizing the editor by hand ends following the object's size.
    if (m_sizeMode == SizeOriginal)
        setSizeMode(SizeZoom);
    else
        fitContainer();
}

// ---- Closing ----

void frmOLE::keyPressEvent(QKeyEvent *event) {
    const bool altDown =
        event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier) != 0;
    // Escape does not discard anything: these keys go through closeEvent, which still reports a
    // changed value.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F4 || altDown) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmOLE::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Losing the activation closes the editor, as with a drop-down. The visibility test leaves out
    // changes that arrive while the window is hidden.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() &&
        !m_inserting)
        close();
}

void frmOLE::closeEvent(QCloseEvent *event) {
    if (m_unloaded) {
        event->accept();
        return;
    }
    // HasNewValue comes before Unload, so a listener can still read Value from an editor that has
    // not been announced as gone.
    if (m_changed)
        vb::resumeNext([&] { HasNewValue.raise(); });
    // Set before the event is raised, so that a listener calling close again, or the destructor
    // later, does not raise Unload a second time.
    m_unloaded = true;
    vb::resumeNext([&] { Unload.raise(); });
    event->accept();
}

} // namespace CorvaneVm2

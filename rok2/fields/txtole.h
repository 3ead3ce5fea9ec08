#pragma once

#include "platform/com/event.h"
#include "platform/vb/variant.h"
#include "rok2/fields/txtolelayout.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;

namespace CorvaneVm2 {

class txt;

// The popup editor of a byte-array field that holds an object in the stored
// layout (txtolelayout.h). It opens below its field, shows the object, takes
// a new one from a file or the clipboard, writes it to a file or clears it,
// and hands a changed object back to the field when it closes. Objects are
// kept as their stored data: no server application runs here, so an object
// is shown (pictures as pictures) but not edited in place.
class frmOLE : public QWidget {
    Q_OBJECT

public:
    enum : std::int32_t { SizeClip = 0, SizeStretch = 1, SizeOriginal = 2, SizeZoom = 3 };
    static constexpr double DesignWidth = 5655, DesignHeight = 4950; // twips

    explicit frmOLE(QWidget *owner = nullptr);
    ~frmOLE() override;

    // Loads the owner's value, places the editor below the owner (above it
    // when there is no room) and shows it, owned by the owner.
    void Pop(txt &owner);

    // The object in the stored layout, or as its bytes alone when the value
    // it was loaded from held no header; Null while the editor holds none.
    vb::Variant Value() const;
    // Loads an object from the stored layout. Bytes without the layout's
    // header are the object's data alone (a picture as its file holds it);
    // a damaged header raises its error and leaves the editor as it was.
    // Null or Empty empty the editor.
    void setValue(const vb::Variant &value);

    // Operations on files. Loading takes the file's content as the object,
    // its class from the file's content type; errors (53 no such file, 75
    // unreadable or unwritable) reach the caller and lose nothing.
    void LoadFromFile(const QString &path);
    void SaveToFile(const QString &path) const;
    void Clear();

    // The display name of the current class (from the system's content
    // types), or the class itself when it has none.
    void zsGetTypeName();

    bool HasObject() const { return m_hasObject; }
    const OleStoredObject &Object() const { return m_object; }
    QString TypeName() const { return m_typeName; }
    QString HostName() const { return m_hostName; }
    bool Changed() const { return m_changed; }
    void setChanged(bool changed);
    std::int32_t SizeMode() const { return m_sizeMode; }
    void setSizeMode(std::int32_t mode); // the "View" menu's handling

    // Menu handlers, also for the library and for checks.
    void NewObject();  // asks for a file
    void SaveObject(); // asks for a file
    void Undo();
    void Copy();
    void Paste();
    bool CanPaste() const;

    QMenuBar *menuBar() const { return m_menuBar; }
    QLabel *container() const { return m_container; }

    com::Event<> HasNewValue;
    com::Event<> WantsValue;
    com::Event<> Unload;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void takeObject(const OleStoredObject &object);
    void tellFailure(const std::function<void()> &step);
    void showObject();
    void fitContainer();
    void buildMenus();

    QMenuBar *m_menuBar;
    QLabel *m_container;
    QAction *m_undo = nullptr;
    QAction *m_paste = nullptr;
    QAction *m_pasteSpecial = nullptr;
    std::array<QAction *, 4> m_sizeItems{};

    OleStoredObject m_object;
    bool m_hasObject = false;
    bool m_plainBytes = false; // the field keeps the object without the header
    QString m_typeName;
    QString m_hostName;
    std::int32_t m_sizeMode = SizeClip;
    bool m_changed = false;
    bool m_positioning = false;
    bool m_inserting = false;
    bool m_unloaded = false;
};

} // namespace CorvaneVm2

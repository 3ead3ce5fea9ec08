#pragma once

#include "platform/forms/node.h"

#include <QWidget>

#include <functional>
#include <memory>

class QMimeData;

namespace forms {
class TreeView;
}

namespace tessary {

struct FrmTreePrivate;

// The tree window: the connection tree, and what the user's clicks, keys,
// label edits and drags on it do. It keeps the main window's File, Table and
// Edit menus and the toolbar in step with the selected node, offers the
// Table or File menu as a context menu, opens objects, renames connections
// and tables, and exchanges tables with other programs by drag and drop.
class frmTree : public QWidget {
public:
    // The tree window's modes, as the main window places it.
    enum TreeMode : int { TreeOff = 0, TreeDocked = 1, TreeFenced = 2, TreeFree = 3 };

    // Takes a third of the parent's width and its full height.
    explicit frmTree(QWidget *parent = nullptr);
    ~frmTree() override;

    forms::TreeView *tv1() const;

    // Brings the menus and the toolbar in step with the selected node.
    void tv1_NodeClick(const forms::NodePtr &node);
    // Table > Rename: asks the new name of the selected node in a box.
    void PopRenameNode();
    void Form_Resize();
    // A rename of a table runs in its database now; stopping it leaves the
    // name as it was.
    bool renaming() const;
    void stopRenaming();

    // The mode the main window shows the tree in (Docked when unset).
    std::function<int()> GetTreeMode;

    // The data of a drag of the selected node for a format ("text/html",
    // "text/rtf", "text/plain"); empty when there is no table to give.
    QByteArray dragData(const QString &mimeType) const;
    // What a drop onto the tree does; true when it was taken.
    bool dropData(const QMimeData *data);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tv1_Expand(const forms::NodePtr &node);
    void tv1_MouseDown(Qt::MouseButton button, int shift, QPoint at);
    void tv1_MouseUp();
    void tv1_DblClick();
    void tv1_KeyDown(QKeyEvent *event, bool &handled);
    void tv1_BeforeLabelEdit(int &cancel);
    void tv1_AfterLabelEdit(int &cancel, QString &newString);
    void tv1_OLEStartDrag();
    void BuildCreateObjectMenu();
    // Whether the object node's name may be edited, as Table > Rename says.
    static bool RenameOffered(const forms::NodePtr &node);
    bool renameObject(const forms::NodePtr &node, const QString &newName);
    void renameInEngine(const QString &key, const QString &newName, bool wasOpen);

    std::unique_ptr<FrmTreePrivate> d;
};

} // namespace tessary

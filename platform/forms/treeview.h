#pragma once

#include "platform/com/event.h"
#include "platform/forms/imagelist.h"
#include "platform/forms/nodes.h"

#include <QTimer>
#include <QTreeView>

namespace forms {

class TreeModel;

enum LabelEditConstants : int { tvwAutomatic = 0, tvwManual = 1 };

// A tree view with the members of the common control: Nodes with keys and
// relatives, node images from an image list, label editing with its events.
// NodeClick runs when the user clicks a node or moves to one with the keys,
// not when a program selects one. The view shows a model of its own; nodes
// are made as code reaches them (see Nodes::addRows).
class TreeView : public QTreeView {
public:
    explicit TreeView(QWidget *parent = nullptr);
    ~TreeView() override;

    forms::Nodes &Nodes() { return *m_nodes; }
    std::shared_ptr<forms::Nodes> nodesObject() const { return m_nodes; }
    ImageListPtr ImageList() const { return m_imageList; }
    void setImageList(const ImageListPtr &list);

    NodePtr SelectedItem() const;
    void setSelectedItem(const NodePtr &node);
    // Orders the top-level nodes by text.
    bool Sorted() const;
    void setSorted(bool sorted);
    int LabelEdit() const { return m_labelEdit; }
    void setLabelEdit(int mode);
    QString PathSeparator() const { return m_pathSeparator; }
    void setPathSeparator(const QString &separator) { m_pathSeparator = separator; }
    // The node at a point of the tree (twips from its top left), or nullptr.
    NodePtr HitTest(double x, double y) const;
    void StartLabelEdit();
    // The column as wide as its widest text shown, so that long texts scroll
    // instead of being cut off. It is measured once in each turn of the
    // event loop in which the tree changed, however many nodes changed: the
    // header's own fitting measures again for every node, which made a
    // refresh of ten thousand rows take minutes.
    bool ColumnFitsContents() const { return m_fitColumn; }
    void setColumnFitsContents(bool fits);

    com::Event<NodePtr &> NodeClick;
    com::Event<NodePtr &> Expand;
    com::Event<NodePtr &> Collapse;
    com::Event<int &> BeforeLabelEdit;           // Cancel
    com::Event<int &, QString &> AfterLabelEdit; // Cancel, NewString
    // The node whose label edit starts or ends while BeforeLabelEdit or
    // AfterLabelEdit runs: an edit ends too when the program selects another
    // node, which is then the selected one. The selected node at other times.
    NodePtr LabelEditNode() const;

    TreeModel *treeModel() const { return m_model; }
    // The node at a point of the viewport (pixels), or nullptr.
    NodePtr nodeAt(const QPoint &point) const;
    NodePtr nodeOf(const QModelIndex &index) const;
    // Runs the after-edit event for an edit that ends with text; false when
    // it is cancelled.
    bool finishLabelEdit(const QPersistentModelIndex &index, QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void raiseNodeClick(const QModelIndex &index);
    void scheduleColumnFit();
    void fitColumn();

    TreeModel *m_model;
    std::shared_ptr<forms::Nodes> m_nodes;
    ImageListPtr m_imageList;
    int m_labelEdit = tvwAutomatic;
    bool m_startingEdit = false;
    QPersistentModelIndex m_labelEditIndex; // while the label edit events run
    bool m_fitColumn = false;
    QTimer *m_fitTimer = nullptr;
    QString m_pathSeparator = QStringLiteral("\\");
};

} // namespace forms

#include "platform/forms/treeview.h"

#include "platform/forms/scale.h"
#include "platform/forms/treemodel.h"
#include "platform/vb/err.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace forms {

namespace {

// Ends a label edit through the tree's AfterLabelEdit, which may refuse the
// new text or change it.
class LabelDelegate : public QStyledItemDelegate {
public:
    explicit LabelDelegate(TreeView *tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override {
        auto *edit = qobject_cast<QLineEdit *>(editor);
        if (!edit)
            return QStyledItemDelegate::setModelData(editor, model, index);
        QString text = edit->text();
        // The event may reorder the folder or reload it.
        const QPersistentModelIndex at(index);
        if (m_tree->finishLabelEdit(at, text) && at.isValid())
            model->setData(at, text, Qt::EditRole);
    }

private:
    TreeView *m_tree;
};

} // namespace

TreeView::TreeView(QWidget *parent)
    : QTreeView(parent), m_model(new TreeModel(this)),
      m_nodes(std::make_shared<forms::Nodes>(this)) {
    setModel(m_model);
    setHeaderHidden(true);
    // Every node is one line of text beside an icon of the list's size: the
    // view need not ask each of ten thousand rows for its height.
    setUniformRowHeights(true);
    setItemDelegate(new LabelDelegate(this));
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        NodePtr node = nodeOf(index);
        if (!node)
            return;
        node->updateIcon();
        Expand.raise(node);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        NodePtr node = nodeOf(index);
        if (!node)
            return;
        node->updateIcon();
        Collapse.raise(node);
    });
    m_fitTimer = new QTimer(this);
    m_fitTimer->setSingleShot(true);
    m_fitTimer->setInterval(0);
    connect(m_fitTimer, &QTimer::timeout, this, &TreeView::fitColumn);
    // What may widen or narrow the texts shown.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TreeView::scheduleColumnFit);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TreeView::scheduleColumnFit);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TreeView::scheduleColumnFit);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &TreeView::scheduleColumnFit);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TreeView::scheduleColumnFit);
    connect(this, &QTreeView::expanded, this, &TreeView::scheduleColumnFit);
    connect(this, &QTreeView::collapsed, this, &TreeView::scheduleColumnFit);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TreeView::scheduleColumnFit);
}

TreeView::~TreeView() {
    m_nodes->place();
    // Nodes held elsewhere become removed nodes.
    for (const NodePtr &node : m_nodes->madeNodes())
        node->markRemoved();
}

void TreeView::setImageList(const ImageListPtr &list) {
    m_imageList = list;
    if (list && list->ImageWidth() > 0)
        setIconSize(QSize(list->ImageWidth(), list->ImageHeight()));
    m_model->imagesChanged();
}

NodePtr TreeView::nodeOf(const QModelIndex &index) const {
    return m_nodes->nodeOf(m_model->entryOf(index));
}

NodePtr TreeView::nodeAt(const QPoint &point) const {
    return nodeOf(indexAt(point));
}

NodePtr TreeView::SelectedItem() const {
    return nodeOf(currentIndex());
}

void TreeView::setSelectedItem(const NodePtr &node) {
    if (!node) {
        setCurrentIndex(QModelIndex());
        return;
    }
    m_nodes->place();
    const QModelIndex index = node->index();
    if (!index.isValid() || node->entry()->removed)
        vb::raiseError(35605, QStringLiteral("Control has been deleted"));
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::Select);
}

bool TreeView::Sorted() const {
    return m_model->root()->sorted;
}

void TreeView::setSorted(bool sorted) {
    m_nodes->place();
    m_model->root()->sorted = sorted;
    if (sorted)
        m_model->sortChildren(m_model->root());
}

void TreeView::setLabelEdit(int mode) {
    if (mode != tvwAutomatic && mode != tvwManual)
        vb::raiseError(380);
    m_labelEdit = mode;
    setEditTriggers(mode == tvwAutomatic
                        ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                        : QAbstractItemView::NoEditTriggers);
}

NodePtr TreeView::HitTest(double x, double y) const {
    const QPoint p(int(std::lround(convertScaleX(x, vbTwips, vbPixels))),
                   int(std::lround(convertScaleY(y, vbTwips, vbPixels))));
    return nodeAt(p);
}

void TreeView::StartLabelEdit() {
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    m_startingEdit = true;
    edit(index, QAbstractItemView::AllEditTriggers, nullptr);
    m_startingEdit = false;
}

bool TreeView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) {
    if (trigger == QAbstractItemView::NoEditTriggers || state() == EditingState || !index.isValid())
        return QTreeView::edit(index, trigger, event);
    if (m_labelEdit == tvwManual && !m_startingEdit)
        return false;
    if (!(editTriggers() & trigger) && !m_startingEdit)
        return QTreeView::edit(index, trigger, event);
    // A click on the selected node only schedules the edit, which a double
    // click calls off; the program hears of the edit when it begins, so
    // that the first click of a double click asks nothing.
    if (trigger == QAbstractItemView::SelectedClicked && !m_startingEdit)
        return QTreeView::edit(index, trigger, event);
    // The node being edited exists before the program hears of the edit.
    nodeOf(index);
    int cancel = 0;
    {
        const QScopedValueRollback editing(m_labelEditIndex, QPersistentModelIndex(index));
        BeforeLabelEdit.raise(cancel);
    }
    if (cancel)
        return false;
    return QTreeView::edit(index, trigger, event);
}

NodePtr TreeView::LabelEditNode() const {
    return m_labelEditIndex.isValid() ? nodeOf(m_labelEditIndex) : SelectedItem();
}

bool TreeView::finishLabelEdit(const QPersistentModelIndex &index, QString &text) {
    int cancel = 0;
    {
        const QScopedValueRollback editing(m_labelEditIndex, index);
        AfterLabelEdit.raise(cancel, text);
    }
    if (cancel)
        return false;
    TreeEntry *entry = m_model->entryOf(index);
    if (entry && entry->parent->sorted) {
        entry->text = text;
        m_model->sortChildren(entry->parent);
    }
    return true;
}

void TreeView::setColumnFitsContents(bool fits) {
    m_fitColumn = fits;
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setStretchLastSection(!fits);
    if (fits)
        scheduleColumnFit();
}

void TreeView::scheduleColumnFit() {
    if (m_fitColumn && !m_fitTimer->isActive())
        m_fitTimer->start();
}

void TreeView::fitColumn() {
    if (!m_fitColumn)
        return;
    // The rows in view and those near them (the view's own precision), as
    // the header's fitting measures them.
    header()->resizeSection(0, std::max(sizeHintForColumn(0), header()->minimumSectionSize()));
}

void TreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QTreeView::currentChanged(current, previous);
    // The selected image shows on the new current node, the plain one on
    // the node before: both are painted again.
    viewport()->update(visualRect(previous));
    viewport()->update(visualRect(current));
}

void TreeView::raiseNodeClick(const QModelIndex &index) {
    NodePtr node = nodeOf(index);
    if (node)
        NodeClick.raise(node);
}

void TreeView::mousePressEvent(QMouseEvent *event) {
    QTreeView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // A click on the expand sign does not select and is no node click.
    if (index.isValid() && index == currentIndex())
        raiseNodeClick(index);
}

void TreeView::keyPressEvent(QKeyEvent *event) {
    const QPersistentModelIndex before = currentIndex();
    QTreeView::keyPressEvent(event);
    if (currentIndex() != before && currentIndex().isValid())
        raiseNodeClick(currentIndex());
}

} // namespace forms

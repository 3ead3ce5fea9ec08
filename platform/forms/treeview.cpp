#include "platform/forms/treeview.h"

#include "platform/forms/scale.h"
#include "platform/vb/err.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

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
        if (m_tree->finishLabelEdit(m_tree->itemFromIndex(index), text))
            model->setData(index, text, Qt::EditRole);
    }

private:
    TreeView *m_tree;
};

} // namespace

TreeView::TreeView(QWidget *parent)
    : QTreeWidget(parent), m_nodes(std::make_shared<forms::Nodes>(this)) {
    setHeaderHidden(true);
    setColumnCount(1);
    setItemDelegate(new LabelDelegate(this));
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        NodePtr node = m_nodes->nodeOf(item);
        if (!node)
            return;
        node->updateIcon();
        Expand.raise(node);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        NodePtr node = m_nodes->nodeOf(item);
        if (!node)
            return;
        node->updateIcon();
        Collapse.raise(node);
    });
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *now, QTreeWidgetItem *before) {
                for (QTreeWidgetItem *item : {before, now})
                    if (NodePtr node = item ? m_nodes->nodeOf(item) : nullptr)
                        node->updateIcon();
            });
}

TreeView::~TreeView() {
    m_nodes->place();
    // Nodes held elsewhere become removed nodes.
    for (const NodePtr &node : *m_nodes)
        node->markRemoved();
}

void TreeView::setImageList(const ImageListPtr &list) {
    m_imageList = list;
    if (list && list->ImageWidth() > 0)
        setIconSize(QSize(list->ImageWidth(), list->ImageHeight()));
    for (const NodePtr &node : *m_nodes)
        node->updateIcon();
}

NodePtr TreeView::SelectedItem() const {
    return m_nodes->nodeOf(currentItem());
}

void TreeView::setSelectedItem(const NodePtr &node) {
    if (!node) {
        setCurrentItem(nullptr);
        return;
    }
    m_nodes->place();
    QTreeWidgetItem *item = node->item();
    if (!item || item->treeWidget() != this)
        vb::raiseError(35605, QStringLiteral("Control has been deleted"));
    setCurrentItem(item);
    item->setSelected(true);
}

void TreeView::setSorted(bool sorted) {
    m_sorted = sorted;
    if (sorted)
        sortChildren(nullptr);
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
    return m_nodes->nodeOf(itemAt(p));
}

void TreeView::StartLabelEdit() {
    QTreeWidgetItem *item = currentItem();
    if (!item)
        return;
    m_startingEdit = true;
    editItem(item, 0);
    m_startingEdit = false;
}

bool TreeView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) {
    if (trigger == QAbstractItemView::NoEditTriggers || state() == EditingState || !index.isValid())
        return QTreeWidget::edit(index, trigger, event);
    if (m_labelEdit == tvwManual && !m_startingEdit)
        return false;
    if (!(editTriggers() & trigger) && !m_startingEdit)
        return QTreeWidget::edit(index, trigger, event);
    int cancel = 0;
    BeforeLabelEdit.raise(cancel);
    if (cancel)
        return false;
    return QTreeWidget::edit(index, trigger, event);
}

bool TreeView::finishLabelEdit(QTreeWidgetItem *item, QString &text) {
    int cancel = 0;
    AfterLabelEdit.raise(cancel, text);
    if (cancel)
        return false;
    QTreeWidgetItem *parent = item ? item->parent() : nullptr;
    if (item && (parent ? m_nodes->nodeOf(parent)->Sorted() : m_sorted)) {
        item->setText(0, text);
        sortChildren(parent);
    }
    return true;
}

void TreeView::raiseNodeClick(QTreeWidgetItem *item) {
    NodePtr node = m_nodes->nodeOf(item);
    if (node)
        NodeClick.raise(node);
}

void TreeView::mousePressEvent(QMouseEvent *event) {
    QTreeWidget::mousePressEvent(event);
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    // A click on the expand sign does not select and is no node click.
    if (item && item == currentItem())
        raiseNodeClick(item);
}

void TreeView::keyPressEvent(QKeyEvent *event) {
    QTreeWidgetItem *before = currentItem();
    QTreeWidget::keyPressEvent(event);
    if (currentItem() != before && currentItem())
        raiseNodeClick(currentItem());
}

void TreeView::placeItem(QTreeWidgetItem *parent, int index, QTreeWidgetItem *item) {
    const int count = parent ? parent->childCount() : topLevelItemCount();
    if (index < 0 || index > count)
        index = count;
    if (parent)
        parent->insertChild(index, item);
    else
        insertTopLevelItem(index, item);
}

int TreeView::sortedIndex(QTreeWidgetItem *parent, QTreeWidget *tree, const QString &text) {
    // The children of a sorted parent are in order (setting Sorted sorts
    // them), so the place after the last equal text is found by halving:
    // a folder of ten thousand tables is filled without a quadratic walk.
    int low = 0;
    int high = parent ? parent->childCount() : tree->topLevelItemCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const QTreeWidgetItem *other = parent ? parent->child(middle) : tree->topLevelItem(middle);
        if (text.compare(other->text(0), Qt::CaseInsensitive) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void TreeView::sortChildren(QTreeWidgetItem *parent) {
    m_nodes->place();
    QList<QTreeWidgetItem *> items;
    QTreeWidgetItem *current = currentItem();
    const int count = parent ? parent->childCount() : topLevelItemCount();
    for (int i = 0; i < count; ++i)
        items.append(parent ? parent->child(i) : topLevelItem(i));
    std::stable_sort(items.begin(), items.end(), [](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return a->text(0).compare(b->text(0), Qt::CaseInsensitive) < 0;
    });
    bool ordered = true;
    for (int i = 0; i < count && ordered; ++i)
        ordered = items[i] == (parent ? parent->child(i) : topLevelItem(i));
    if (ordered)
        return;
    // Taking items out loses their expanded state; keep it.
    QHash<QTreeWidgetItem *, bool> expanded;
    std::function<void(QTreeWidgetItem *)> note = [&](QTreeWidgetItem *item) {
        expanded.insert(item, item->isExpanded());
        for (int i = 0; i < item->childCount(); ++i)
            note(item->child(i));
    };
    for (QTreeWidgetItem *item : items)
        note(item);
    const QSignalBlocker blocker(this);
    if (parent)
        parent->takeChildren();
    else
        while (topLevelItemCount())
            takeTopLevelItem(0);
    if (parent)
        parent->addChildren(items);
    else
        addTopLevelItems(items);
    for (auto it = expanded.cbegin(); it != expanded.cend(); ++it)
        it.key()->setExpanded(it.value());
    if (current)
        setCurrentItem(current);
}

} // namespace forms

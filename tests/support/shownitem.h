#pragma once

// A node of a tree view as the user sees it: its text, icon, children and
// place on the screen, read from the view's model. It follows its node
// when the view's rows move.

#include <QIcon>
#include <QPersistentModelIndex>
#include <QTreeView>

namespace testsupport {

class ShownItem {
public:
    ShownItem() = default;
    ShownItem(const QTreeView *view, const QModelIndex &index) : m_view(view), m_index(index) {}

    static ShownItem topLevel(const QTreeView *view, int row) {
        return {view, view->model()->index(row, 0)};
    }
    static ShownItem current(const QTreeView *view) { return {view, view->currentIndex()}; }

    bool isValid() const { return m_index.isValid(); }
    explicit operator bool() const { return isValid(); }
    ShownItem parent() const { return {m_view, m_index.parent()}; }
    QModelIndex index() const { return m_index; }
    QString text(int = 0) const { return m_index.data().toString(); }
    QIcon icon(int = 0) const { return qvariant_cast<QIcon>(m_index.data(Qt::DecorationRole)); }
    int childCount() const { return m_view->model()->rowCount(m_index); }
    ShownItem child(int row) const { return {m_view, m_view->model()->index(row, 0, m_index)}; }
    bool isExpanded() const { return m_view->isExpanded(m_index); }
    QRect rect() const { return m_view->visualRect(m_index); }
    bool operator==(const ShownItem &other) const { return m_index == other.m_index; }

private:
    const QTreeView *m_view = nullptr;
    QPersistentModelIndex m_index;
};

} // namespace testsupport

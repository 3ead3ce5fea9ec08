#pragma once

#include <QWidget>

class QStatusBar;
class QVBoxLayout;

namespace tessary {

// The inside of a host of the tree window: the tree window filling it, the
// host's status bar below. A click on the status bar asks to dock the tree
// window again.
class TreeHostPane : public QWidget {
    Q_OBJECT
public:
    explicit TreeHostPane(QWidget *parent = nullptr);

    QStatusBar *StatusBar1() const { return m_statusBar; }
    // Takes the tree window in; it leaves the pane it was in.
    void setTreeWindow(QWidget *treeWindow);
    bool holds(const QWidget *treeWindow) const;

Q_SIGNALS:
    void statusBarClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVBoxLayout *m_layout;
    QStatusBar *m_statusBar;
};

} // namespace tessary

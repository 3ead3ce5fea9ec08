#pragma once

#include <QMdiSubWindow>

class QStatusBar;

namespace tessary {

class TreeHostPane;

// The tree window's host among the table windows: a child window of the
// main window's MDI area, caption "Connections", with a status bar whose
// click docks the tree window again.
class frmMdiChild : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit frmMdiChild(QWidget *parent = nullptr);

    TreeHostPane *pane() const { return m_pane; }
    QStatusBar *StatusBar1() const;

Q_SIGNALS:
    // The user closed the host (its close box or system menu).
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TreeHostPane *m_pane;
};

} // namespace tessary

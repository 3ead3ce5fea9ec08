#pragma once

#include <QDockWidget>

class QLabel;
class QStatusBar;
class QToolButton;

namespace tessary {

class TreeHostPane;

// The tree window's host beside the table windows (docked on the left of
// the main window) or over them (a floating tool window). Its caption
// "Connections" carries a close box; the user drags the caption to pull a
// docked host off, and the main window settles where it lands when the
// drag ends. It never docks by itself: the main window docks it.
class frmFree : public QDockWidget {
    Q_OBJECT
public:
    explicit frmFree(QWidget *parent = nullptr);

    TreeHostPane *pane() const { return m_pane; }
    QStatusBar *StatusBar1() const;
    QWidget *titleBar() const { return m_titleBar; }
    QToolButton *closeBox() const { return m_closeBox; }

Q_SIGNALS:
    // The user closed the host (its close box, or the window system).
    void closeRequested();
    // The user pulled the docked host off by its caption: it floats now and
    // the drag goes on.
    void dragStarted();
    // The user released the host pulled off by dragStarted.
    void dragEnded();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TreeHostPane *m_pane;
    QWidget *m_titleBar;
    QLabel *m_caption;
    QToolButton *m_closeBox;
    bool m_pressed = false;  // the left button went down on the host
    bool m_dragging = false; // and pulled the docked host off
};

} // namespace tessary

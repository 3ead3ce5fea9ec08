#pragma once

#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QStatusBar;

namespace tessary {

class grd;

// A small window that asks for names from a list: the program's grid with a
// check column (1), the names (2, read-only) and an alias for each (3), an
// OK button and a status bar. OK hides the window; its close box does the
// same, so that the rows stay for the next time.
class frmPicker : public QWidget {
    Q_OBJECT
public:
    using Picked = std::vector<std::pair<QString, QString>>; // name, alias

    grd *grd1() const { return m_grd1.get(); }
    QPushButton *cmdOK() const { return m_cmdOK; }
    QStatusBar *StatusBar1() const { return m_statusBar; }

protected:
    // With a tip above the grid when the tip is not empty; the caption
    // column of the grid is shown when asked.
    frmPicker(QWidget *owner, const QString &tip, bool captionColumn, const QString &nameCaption);
    ~frmPicker() override;

    // The checked rows in order: (name, alias), the alias empty when none
    // was entered.
    Picked checkedRows() const;
    // Blocks the caller, keeping the program usable, until the window hides.
    void waitWhileVisible();
    // What OK does before the window hides.
    virtual void confirmed() {}

    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ok();
    void layOut();

    QLabel *m_lblTip = nullptr;
    std::shared_ptr<grd> m_grd1;
    QPushButton *m_cmdOK = nullptr;
    QStatusBar *m_statusBar = nullptr;
};

} // namespace tessary

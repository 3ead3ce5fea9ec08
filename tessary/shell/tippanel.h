#pragma once

#include <QWidget>

#include <functional>

class QTextBrowser;
class QToolBar;

namespace tessary {

// The tips panel at the bottom of the main window: one tip of the program's
// help in a browser, a strip with its close and next buttons at the right,
// and a top edge the user drags to make the panel higher or lower.
class TipPanel : public QWidget {
    Q_OBJECT
public:
    // The lowest the panel gets (360 twips).
    static int minimumPanelHeight();

    explicit TipPanel(QWidget *parent = nullptr);

    QTextBrowser *tipWindow() const { return m_browser; }
    QToolBar *tbrTip() const { return m_tools; }

    // Whether the area above may lose the given number of pixels; dragging
    // the top edge stops where it answers false.
    std::function<bool(int)> mayShrinkAbove;

    // The panel's height, never below the lowest.
    void setPanelHeight(int pixels);

    // The tips of the help's tip page (separated by rules); empty when the
    // page cannot be read.
    static QStringList tipsOf(const QString &tipPage);

Q_SIGNALS:
    void closeClicked();
    void nextClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QTextBrowser *m_browser;
    QWidget *m_toolStrip;
    QToolBar *m_tools;
};

} // namespace tessary

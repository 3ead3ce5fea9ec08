#pragma once

#include "platform/vb/variant.h"

#include <QPointer>
#include <QWidget>

class QPlainTextEdit;

namespace CorvaneVm2 {

class dvw;

// A small resizable editor under the active grid cell for texts too long for
// the cell. Every change typed goes at once into the owner's active column
// as its display value, so the cell follows while the user types. Escape,
// F4, a press outside the editor and a loss of focus to another window close
// it; closing unloads it, so that every opening is sized to its text again.
class frmTxtZoom : public QWidget {
public:
    explicit frmTxtZoom(QWidget *parent = nullptr);
    ~frmTxtZoom() override;

    // The size of the editing area as designed, in pixels.
    static QSize DesignSize();

    // Shows the cell's text with the caret at its end under the owner's
    // active cell, the editor sized to the text within the screen.
    void Init(dvw *owner, const vb::Variant &value);
    // Hides the editor, removes its focus hook and unloads it.
    void Done();
    dvw *Owner() const { return m_owner; }

    QPlainTextEdit *txt1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void textChanged();
    // The size that shows the whole text, wrapped at no more than widest
    // pixels (0: unbounded), beside the vertical scroll bar.
    QSize TextSize(const QString &text, int widest) const;
    // What the window's border and caption add to its size.
    QSize FrameExtra() const;
    // Sizes the editor to the text (at least its design size), within the
    // screen's available area, and moves it only as far as that needs.
    void fitTo(const QString &text, const QRect &screen, int cellTop);
    void focusLost();
    void watchPresses(bool on);
    // Back to the state of a freshly loaded editor.
    void unload();

    QPointer<dvw> m_owner;
    // The text as last handed to the column; a change is only a change
    // when the text differs from it.
    QString m_text;
    // The cell's text had CR LF line ends: the editor's own LF become CR LF
    // again when the text goes back.
    bool m_crlf = false;
    bool m_keyPreview = false;
    bool m_watching = false;
};

} // namespace CorvaneVm2

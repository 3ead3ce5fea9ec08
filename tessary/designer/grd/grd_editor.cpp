// The editor over the current cell: opening it with the column's settings,
// writing its text back, moving it by key, and the check-box cells.
#include "tessary/designer/grd/grd.h"
#include "tessary/designer/grd/grd_p.h"

#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/general/screen.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QScopedValueRollback>

namespace tessary {

void grdPrivate::ShowCellEditor(bool show) {
    if (edit.busy)
        return;
    forms::FlexGrid &g = *grid;
    if (show && (!g.ColIsVisible(g.Col()) || !g.RowIsVisible(g.Row())))
        show = false;
    if (show)
        openEditor();
    else
        closeEditor();
}

void grdPrivate::openEditor() {
    forms::FlexGrid &g = *grid;
    if (edit.shown && edit.col == g.Col() && edit.row == g.Row() && edit.leftCol == g.LeftCol() &&
        edit.topRow == g.TopRow())
        return;
    closeEditor();
    bool cancel = false;
    q->BeforeCellEditorEnter.raise(cancel);
    if (cancel)
        return;
    edit.col = g.Col();
    edit.row = g.Row();
    edit.leftCol = g.LeftCol();
    edit.topRow = g.TopRow();
    const std::int32_t logicalCol = q->col();
    const grdColumn &c = column(logicalCol);
    edit.booleanCell = c.varType == vb::vbBoolean;
    if (edit.booleanCell && !c.readOnly) {
        checkBox = true;
        edit.shown = true;
        return;
    }
    if (!txtEdi.object)
        return;
    vb::resumeNext([&] { placeEditor(); });
    vb::resumeNext([&] { txtEdi.put(u"VarType", 8); });
    vb::resumeNext([&] { txtEdi.put(u"Value", QString()); });
    vb::resumeNext([&] { txtEdi.put(u"VarType", c.varType); });
    vb::resumeNext([&] { txtEdi.put(u"NullAllowed", c.nullAllowed); });
    vb::resumeNext([&] { txtEdi.put(u"Locked", c.readOnly); });
    // A value the editor refuses is said with the column's heading.
    vb::resumeNext(
        [&] { txtEdi.put(u"Caption", g.FixedRows() > 0 ? g.TextMatrix(0, g.Col()) : QString()); });
    vb::resumeNext([&] { txtEdi.site->setDataFormat(c.dataFormat); });
    vb::resumeNext([&] {
        const int code = g.ColAlignment(g.Col());
        txtEdi.put(u"Alignment", code >= 3 && code <= 5 ? 2 : code >= 6 && code <= 8 ? 1 : 0);
    });
    vb::resumeNext([&] { txtEdi.put(u"Text", g.TextMatrix(g.Row(), g.Col())); });
    vb::resumeNext([&] { txtEdi.put(u"SelLength", 32767); });
    vb::resumeNext([&] { txtEdi.put(u"Value", txtEdi.get(u"Value")); });
    edit.text.clear();
    vb::resumeNext([&] { edit.text = vb::CStr(txtEdi.get(u"Text")); });
    vb::resumeNext([&] {
        txtEdi.widget->show();
        txtEdi.widget->raise();
        if (txtEdi.widget->isVisible())
            txtEdi.widget->setFocus();
        // Over a list cell the keys go to the list's box, so that letters
        // typed choose the entry they begin.
        for (QComboBox *box : txtEdi.widget->findChildren<QComboBox *>())
            if (box->isVisible()) {
                box->setFocus();
                break;
            }
    });
    // Read again once the editor is laid out: a list builds its entries
    // then, and may show the cell's text otherwise than it stands.
    edit.shownText = edit.text;
    vb::resumeNext([&] { edit.shownText = vb::CStr(txtEdi.get(u"Text")); });
    edit.shown = true;
}

// Over the cell, one pixel in from its left edge and one up, so that the
// editor's text sits where the cell's did.
void grdPrivate::placeEditor() {
    forms::FlexGrid &g = *grid;
    const QRect cell = g.cellRect(g.Row(), g.Col());
    const QPoint gridOrigin = g.viewport()->mapTo(q, QPoint(0, 0));
    const int left = gridOrigin.x() + int(cell.left() * Global::ScreenScaleX) + 1;
    const int top = gridOrigin.y() + int(cell.top() * Global::ScreenScaleY) - 1;
    txtEdi.widget->setGeometry(left, top, cell.width() - 2, cell.height());
}

void grdPrivate::closeEditor() {
    if (!edit.shown)
        return;
    if (checkBox) {
        checkBox = false;
    } else if (txtEdi.object) {
        forms::FlexGrid &g = *grid;
        const int row = g.Row(), col = g.Col();
        QScopedValueRollback busy(edit.busy, true);
        vb::resumeNext([&] {
            g.setRow(edit.row);
            g.setCol(edit.col);
        });
        vb::resumeNext([&] { commitEditorText(); });
        vb::resumeNext([&] { txtEdi.widget->hide(); });
        vb::resumeNext([&] {
            g.setRow(row);
            g.setCol(col);
        });
    }
    edit.shown = false;
}

// The focus left the editor: for another part of the grid the edit ends;
// for a control elsewhere on the form the editor stays over its cell and
// its text is committed into the cell now.
void grdPrivate::editorLostFocus() {
    if (edit.busy || !edit.shown || checkBox)
        return;
    QWidget *now = QApplication::focusWidget();
    if (now && (now == txtEdi.widget || txtEdi.widget->isAncestorOf(now)))
        return;
    if (now && q->isAncestorOf(now)) {
        ShowCellEditor(false);
        return;
    }
    commitEditorText();
}

// The editor's text into its cell, when it differs from the cell's. Text
// the user did not touch since the editor was laid out is written only when
// the editor shows more than it was given (a list's entry for an empty
// cell, a value in the column's format): a list that cannot show the cell's
// text never empties the cell, and a cell the host changed under the open
// editor keeps the host's text.
void grdPrivate::commitEditorText() {
    forms::FlexGrid &g = *grid;
    const QString text = vb::CStr(txtEdi.get(u"Text"));
    if (text == edit.shownText && (text.isEmpty() || text == edit.text))
        return;
    edit.text = edit.shownText = text;
    if (text != g.TextMatrix(edit.row, edit.col)) {
        g.setTextMatrix(edit.row, edit.col, text);
        q->Change.raise();
    }
}

// The text box committed a value (a choice from its list, or its text when
// it lost the focus): while it is shown over its cell, the cell takes it at
// once, so that the host sees the change before the cell is left.
void grdPrivate::editorCommitted() {
    if (edit.busy || !edit.shown || checkBox || !txtEdi.widget || !txtEdi.widget->isVisible())
        return;
    forms::FlexGrid &g = *grid;
    if (g.Row() != edit.row || g.Col() != edit.col)
        return;
    commitEditorText();
}

bool grdPrivate::editorKeyDown(int keyCode, bool shift) {
    auto wholeTextSelected = [&] {
        bool whole = true;
        vb::resumeNext([&] { whole = txtEdi.get(u"SelText") == txtEdi.get(u"Text"); });
        return whole;
    };
    int colStep = 0, rowStep = 0;
    switch (keyCode) {
    case Qt::Key_Tab:
        colStep = shift ? -1 : 1;
        break;
    case Qt::Key_Backtab:
        colStep = -1;
        break;
    case Qt::Key_Left:
        colStep = wholeTextSelected() ? -1 : 0;
        break;
    case Qt::Key_Right:
        colStep = wholeTextSelected() ? 1 : 0;
        break;
    case Qt::Key_Up:
        rowStep = -1;
        break;
    case Qt::Key_Down:
        rowStep = 1;
        break;
    default:
        return false;
    }
    if (colStep == 0 && rowStep == 0)
        return false;
    forms::FlexGrid &g = *grid;
    // The caption row and column are no cells to edit: a step that would
    // reach them, or pass the last row or column, is dropped.
    const int newCol = g.Col() + colStep;
    if (newCol >= g.Cols() || newCol < g.FixedCols())
        colStep = 0;
    const int newRow = g.Row() + rowStep;
    if (newRow >= g.Rows() || newRow < g.FixedRows())
        rowStep = 0;
    if (colStep == 0 && rowStep == 0) {
        // Nowhere to go: the text is committed and the cell edited afresh.
        ShowCellEditor(false);
        ShowCellEditor(true);
        return true;
    }
    vb::resumeNext([&] {
        g.setCol(g.Col() + colStep);
        g.setRow(g.Row() + rowStep);
    });
    return true;
}

void grdPrivate::gridClick() {
    if (!checkBox)
        return;
    const std::int32_t row = q->Row(), col = q->col();
    const vb::Variant value = cellValue(row, col);
    vb::Variant next = false;
    if (value.varType() == vb::vbBoolean && !value.boolean())
        next = true;
    else if (value.varType() == vb::vbBoolean && column(col).nullAllowed)
        next = vb::Variant(vb::Null);
    setCellValue(row, col, next);
    q->Change.raise();
}

bool grd::eventFilter(QObject *watched, QEvent *event) {
    QWidget *editor = d->txtEdi.widget;
    auto *w = qobject_cast<QWidget *>(watched);
    if (editor && w && (w == editor || editor->isAncestorOf(w))) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // A key travels up from the focus widget: take it at its first stop.
            if (w != QApplication::focusWidget())
                break;
            auto *key = static_cast<QKeyEvent *>(event);
            bool consumed = false;
            vb::resumeNext([&] {
                consumed = d->editorKeyDown(key->key(), key->modifiers() & Qt::ShiftModifier);
            });
            if (consumed)
                return true;
            if (key->key() == Qt::Key_Backspace ||
                (!key->text().isEmpty() && key->text().at(0).isPrint()))
                Change.raise();
            break;
        }
        case QEvent::FocusOut:
            // Runs after the focus moved, so that the new focus is known.
            vb::resumeNext([&] { d->editorLostFocus(); });
            break;
        default:
            break;
        }
    }
    return forms::UserControl::eventFilter(watched, event);
}

} // namespace tessary

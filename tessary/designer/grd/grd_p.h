#pragma once

#include "platform/com/object.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/picture.h"
#include "platform/vb/variant.h"
#include "tessary/model/general/hostedtextbox.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessary {

class grd;

// The settings of one data column; none of them is stored with the control.
struct grdColumn {
    com::ObjectPtr dataFormat;
    std::int32_t varType = 8;
    bool nullAllowed = false;
    bool readOnly = false;
};

// The grid's text boxes: the converter and the in-cell editor.
using grdTextBox = HostedTextBox;

// Where the editor was opened, and what the open edit is.
struct grdEditState {
    int savedCol = 0, savedRow = 0;
    bool savedSelecting = false;
    int col = 0, row = 0, leftCol = 0, topRow = 0;
    bool shown = false;
    bool booleanCell = false;
    bool busy = false; // a commit runs; nested open and close requests are turned away
    // The text the editor took from its cell, and the text it showed once
    // laid out (a list may show it otherwise); both become the text handed
    // to the cell at each commit. See grdPrivate::commitEditorText.
    QString text;
    QString shownText;
};

class grdPrivate {
public:
    explicit grdPrivate(grd *q) : q(q) {}

    int rowOffset() const { return captionRow ? 0 : 1; }
    int colOffset() const { return captionCol ? 0 : 1; }
    const grdColumn &column(std::int32_t col) const;
    grdColumn &column(std::int32_t col);

    void SelectCell(std::int32_t row, std::int32_t col = 0);
    vb::Variant cellValue(std::int32_t row, std::int32_t col);
    void setCellValue(std::int32_t row, std::int32_t col, const vb::Variant &value);
    vb::Variant wholeGrid(std::int32_t row, std::int32_t col);
    void setWholeGrid(const vb::Variant &rows);

    // Editing (grd_editor.cpp).
    void ShowCellEditor(bool show);
    void openEditor();
    void closeEditor();
    bool editorKeyDown(int keyCode, bool shift);
    void gridClick();
    void editorLostFocus();
    void editorCommitted();
    void commitEditorText();
    void placeEditor();

    grd *q;
    std::shared_ptr<forms::FlexGrid> grid;
    grdTextBox txt1; // the value converter
    grdTextBox txtEdi;
    std::array<forms::StdPicturePtr, 3> checkPictures; // True, False, Null
    std::vector<grdColumn> columns;
    bool captionRow = true;
    bool captionCol = false;
    grdEditState edit;
    bool selecting = false;
    bool checkBox = false;
};

} // namespace tessary

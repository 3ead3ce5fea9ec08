#pragma once

#include "tessary/model/scribble/cscribbleblock.h"

class QMimeData;

namespace tessary {

// A table of the clipboard or of a drop made into a scribble table: its
// HTML first (another program's HTML or spreadsheet copy too), then its rich
// text, then its text. Gives what it came to.
CScribbleBlock::Pasted PasteTableFromMimeData(const QMimeData *data);

// Edit > Paste: the clipboard's table becomes a scribble table, opened in a
// table window. A clipboard without a table beeps and says so.
void PasteTable();

} // namespace tessary

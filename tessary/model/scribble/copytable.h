#pragma once

#include <QString>

#include <optional>

namespace tessary {

// The selected table's records (an open table window's rows, or a scribble
// table) as the clipboard carries them. Format 0 puts all three formats on
// the clipboard (Edit > Copy) and gives nothing; ClipboardTable::Html,
// RichText or Text gives that format's data for a drag: the HTML as a whole
// document around the table, the rich text, the tab-separated lines. A table
// that is not open gives nothing for a drag; for the clipboard it is opened
// first when the user agrees. Failures raise error 5.
std::optional<QString> CopyTable(int format);

} // namespace tessary

#pragma once

#include <QString>

namespace tessary {

// The scribbling block's branch of the tree: one connection node without an
// ADO connection, "Scribbling-block", holding the scribble tables.

// Makes the block when there is none and selects its node.
void NewConScribble();
// Adds a scribble table node (making the block first when needed), selects
// it and gives its key; an empty caption becomes the table's number.
QString NewTblScribble(const QString &caption);
// Closes the block after asking, when it holds tables, whether they may go;
// false when the user keeps it. The caller removes the node.
bool CloseConScribble();
// The two halves of CloseConScribble, for closing that asks every question
// before anything goes: the question (false: the user keeps the block), and
// dropping the tables.
bool AskToCloseConScribble();
void DropConScribble();
// The block's node key, empty while there is no block.
QString ScribbleBlockKey();

} // namespace tessary

#pragma once

namespace tessary::Global {

// View > Professional: the schema reader also lists the dialect's objects
// (procedures, functions, sequences, triggers).
bool IsProfessionalMode();
// Switches the mode: the View items and the Table menu follow when there is
// a main window, and the selected connection is read again with the
// selection kept. Switching it off also switches the comparison off.
void SetProfessionalMode(bool on);

// View > Compare Script Files: script files are compared with the database.
bool IsCompareScriptFiles();
// Sets the check and reads the selected node again.
void SetCompareScriptFiles(bool on);

} // namespace tessary::Global

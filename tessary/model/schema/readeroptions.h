#pragma once

namespace tessary::ReaderOptions {

// View > Professional: the schema reader also lists the dialect's objects
// (procedures, functions, sequences, triggers). Set by the main window.
bool professionalMode();
void setProfessionalMode(bool on);

} // namespace tessary::ReaderOptions

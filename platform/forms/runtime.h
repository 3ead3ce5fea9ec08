#pragma once

namespace forms {

// Lets pending events run (input, paints, timers, deferred deletions) and
// returns the number of visible top-level windows.
int DoEvents();
// Sounds the system bell.
void Beep();

} // namespace forms

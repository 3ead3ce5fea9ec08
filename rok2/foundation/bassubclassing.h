#pragma once

#include "rok2/foundation/windowhandle.h"

#include <cstdint>

class QWidget;

// The focus hooks of the grid view's popups and the re-parenting of windows.
//
// The record-number box, the list popup and the text zoom end their input
// when their edit window loses the focus. Their hooks turn that loss into a
// key the window receives: Escape for the record-number box, FocusLostKey
// for the list popup and the text zoom, except when the focus moves to the
// list popup's own scroll bar. The list popup and the text zoom share one
// slot: hooking either first removes the hook that holds it.
namespace rok2::basSubclassing {

// The key code that tells the list popup and the text zoom that their edit
// window lost the focus.
inline constexpr std::int32_t FocusLostKey = 1;

// Hooks the text box "txtVscPos" of the record-number box.
void HookVscPos(QWidget *form);
void UnhookVscPos();
// Hooks the list "lst1" of the list popup, exempting its scroll bar "vsc".
void HookLstPopup(QWidget *form);
void UnhookLstPopup();
// Hooks the text box "txt1" of the text zoom, exempting nothing.
void HookTxtZoom(QWidget *form);
void UnhookTxtZoom();

// The handles the slots hold (0 when free).
Hwnd VscPosHandle();
Hwnd PopupHandle();
Hwnd PopupExemptHandle();

// Moves a window into another (parent 0: out of any). A window that gets a
// parent becomes a child window, no longer a popup; one that leaves its
// parent keeps its style. Its visibility is kept either way.
void SetParentWindow(Hwnd window, Hwnd parent);

} // namespace rok2::basSubclassing

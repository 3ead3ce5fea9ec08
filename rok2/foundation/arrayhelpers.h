#pragma once

#include "platform/com/object.h"
#include "platform/vb/variant.h"

#include <QString>

#include <cstdint>
#include <memory>

class QWidget;

namespace CorvaneVm2 {
class dvw;
}

// Small shared helpers of the library's controls: variant arrays, the data
// table a bound control belongs to, value tests and help ids handed down to
// constituent widgets. None of them keeps state of its own.
namespace basZebGrid {

// Grows arr by one element and stores value (as a value, not a reference) in
// it. An array keeps its lower bound and its elements; anything else becomes
// a Variant array with bounds 1 to 1. Errors go to the caller: an object
// without a default value (438), Nothing (91), a value the element type
// cannot hold (13, 6), an array of more than one dimension (9).
void AppendToArray(vb::Variant &arr, const vb::Variant &value);

// Number of elements of the first dimension; 0 for anything that is not an
// array. Never raises.
std::int32_t ArrayCount(const vb::Variant &arr);

// The data table control behind obj: obj itself, or the control an extender
// carries (its late-bound `object`). Nothing otherwise; never raises.
std::shared_ptr<CorvaneVm2::dvw> AsDvw(const com::ObjectPtr &obj);

// The data table a bound control works with, from the control's extender
// (read late bound, so any host's extender will do). A control with a
// DataMember, no data source of its own and fContainer false names the data
// table on its form, and only that one is tried. Otherwise the chain of
// containers is walked up to the first data table. Nothing when none is
// found; never raises and leaves the pending error alone.
std::shared_ptr<CorvaneVm2::dvw> FindBoundDvw(const com::ObjectPtr &ctl, bool fContainer);

// True for a Boolean, and for other values that convert to Boolean without
// being numbers (the texts "True" and "False" in any case). Numbers, numeric
// texts, Empty and Null give false. Returns with no error pending.
bool IsBooleanValue(const vb::Variant &value);

// Names of the dynamic properties that carry help ids on a constituent
// widget; the help key handling of a control reads them there.
inline constexpr char WhatsThisHelpIdProperty[] = "WhatsThisHelpID";
inline constexpr char HelpContextIdProperty[] = "HelpContextID";

// Hands a control's help ids down to its constituent widgets when it takes
// the focus. Reads WhatsThisHelpID, HelpContextID and Parent of the extender
// (late bound; a failed read leaves 0). When all three reads worked, the
// parent form's HelpFile becomes the library's help file and a context id of
// 0 is replaced by the form's HelpContextID. Then every widget inside control
// (not the controls a host sited inside it, which have ids of their own) gets
// both ids. control may be nullptr. Every step ignores its own failure.
void InheritHelpIds(const com::ObjectPtr &extender, QWidget *control);

// The help file the library's controls and messages use; one per thread, as
// all module data of the library. Empty until set.
QString LibraryHelpFile();
void setLibraryHelpFile(const QString &file);

// Takes a diagnostic text and does nothing with it: the bound controls hand
// it the notes they make at design time, which so go nowhere.
void NoOperation(const QString &text);

// count bytes of the byte array data from index start on, in a new byte
// array with the lower bound of data; fewer when data ends sooner, and an
// empty byte array when nothing is left. Empty when data holds no byte array.
// A start below the lower bound with a positive count raises 9.
vb::Variant ByteSlice(const vb::Variant &data, std::int32_t start, std::int32_t count);

} // namespace basZebGrid

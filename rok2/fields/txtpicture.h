#pragma once

#include "platform/vb/variant.h"

#include <QString>

namespace CorvaneVm2 {

// How a date picker shows a field: its picture (d, M, y for the date; h, H,
// m, s, t for the time; a literal character after a backslash), whether it
// spins (a picture without a year) or drops a calendar down, and the format
// that turns the present moment into the picker's first date, so that the
// parts the picture does not show start at zero.
struct PickerPicture {
    QString picture;
    bool upDown = false;
    QString initialFormat;
};

// The picture for a display format: a named date or time format, "General
// Date" or nothing (decided by the value: a date, a time of day, or both),
// or a custom format in the run-time's syntax.
PickerPicture pickerPicture(const QString &displayFormat, const vb::Variant &value);

// A custom format in the run-time's syntax as a picker picture.
QString pictureFromCustomFormat(const QString &format);

} // namespace CorvaneVm2

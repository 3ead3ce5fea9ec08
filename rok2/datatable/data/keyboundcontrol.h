#pragma once

namespace CorvaneVm2 {

// Marks a bound control that holds its column's stored value (a lookup
// key) and finds the text to show itself, instead of taking the text the
// column displays. The column pushes and reads back the value for it.
class KeyBoundControl {
public:
    virtual ~KeyBoundControl() = default;
};

} // namespace CorvaneVm2

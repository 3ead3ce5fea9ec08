#pragma once

#include "rok2/foundation/nativewindow.h"

#include <QSlider>

namespace rok2 {

// The native track bar: horizontal unless TBS_VERT (2) is set.
class NativeTrackbar : public QSlider, public NativeControl {
    Q_OBJECT
public:
    static constexpr std::int32_t TBS_VERT = 0x0002;
    explicit NativeTrackbar(QWidget *parent = nullptr);

protected:
    std::int32_t takeStyle(std::int32_t style) override;
};

} // namespace rok2

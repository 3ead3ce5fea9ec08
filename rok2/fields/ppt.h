#pragma once

#include "platform/forms/usercontrol.h"

#include <QRect>

#include <cstdint>

namespace CorvaneVm2 {

inline constexpr char ClsidPpt[] = "{E98593B3-D866-11D2-AEBE-0080AD00724A}";
inline constexpr char ProgIdPpt[] = "CorvaneVm2.ppt";

// An overlay that frames one box and covers everything around it: four
// filled cover rectangles and a one-pixel border rectangle. Only those
// rectangles paint and take the mouse; what lies under the open box stays
// visible and reachable. Sizes are pixels.
class ppt : public forms::UserControl {
    Q_OBJECT
public:
    explicit ppt(QWidget *parent = nullptr);

    // Frames the rectangle, given in the container's coordinates.
    void Box(float left, float top, float width, float height);
    // 1 while the border rectangle shows, else 0; any value but 1 hides it.
    std::int32_t BorderStyle() const { return m_borderVisible ? 1 : 0; }
    void setBorderStyle(std::int32_t style);
    // Fill and outline of the four covers.
    std::int32_t BackColor() const { return m_coverColor; }
    void setBackColor(std::int32_t color);

    // The rectangles as they stand, for the owner's layout checks.
    QRect CoverTop() const { return m_top; }
    QRect CoverRight() const { return m_right; }
    QRect CoverBottom() const { return m_bottom; }
    QRect CoverLeft() const { return m_left; }
    QRect BorderRect() const { return m_border; }

    const com::DispatchTable *dispatchTable() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateMask();

    QRect m_top;
    QRect m_right;
    QRect m_border;
    QRect m_bottom;
    QRect m_left;
    bool m_borderVisible = true;
    std::int32_t m_coverColor = std::int32_t(0x8000000F);
};

} // namespace CorvaneVm2

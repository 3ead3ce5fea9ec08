#pragma once

#include <QWidget>

#include <optional>

namespace tessary {

// A thin horizontal bar that the user drags up and down inside its
// container (its parent widget) to share the container's height between the
// part above and the part below. It keeps its place as a fraction of the
// container's height, so the share survives resizing. The container lays
// out the two parts when the bar reports a new position, and calls
// refreshPosition() when it is resized. Places are in the container's
// pixels.
class Split : public QWidget {
    Q_OBJECT
public:
    explicit Split(QWidget *container);

    // The bar's current top divided by the container's height; raises
    // "Division by zero" for a container without height.
    float Position() const;
    void setPosition(float sglPosition);
    // Puts the bar at the stored fraction of the container's height.
    void RefreshPosition();

    // The lowest and highest allowed top; none means no bound. Min wins
    // when the two conflict.
    std::optional<int> Min;
    std::optional<int> Max;
    // 1 keeps the raised frame visible; otherwise it shows while dragging.
    int Border = 0;

    bool frameVisible() const { return m_frameVisible; }
    QSize sizeHint() const override;

Q_SIGNALS:
    // The user released the bar after dragging it.
    void NewPosition();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void moveBarTo(int top);
    void showFrame(bool visible);
    int containerHeight() const;

    float m_position = 0.0f;
    bool m_frameVisible = false;
};

} // namespace tessary

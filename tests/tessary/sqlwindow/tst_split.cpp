// The splitter bar, dragged with the mouse inside a container that lays out
// a text pane above it and one below it, as the SQL command window does.
#include "platform/vb/err.h"
#include "tessary/sqlwindow/split.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace tessary;

namespace {

// Two panes shared by the bar: laid out again when the bar reports a new
// position and when the container is resized.
class PaneHost : public QWidget {
public:
    PaneHost() {
        resize(400, 300);
        top = new QPlainTextEdit(QStringLiteral("SELECT * FROM Customers"), this);
        bottom = new QPlainTextEdit(QStringLiteral("no such table: Customer"), this);
        bar = new Split(this);
        QObject::connect(bar, &Split::NewPosition, this, [this] { layoutPanes(); });
    }
    void layoutPanes() {
        bar->setGeometry(0, bar->y(), width(), bar->height());
        top->setGeometry(0, 0, width(), bar->y());
        const int below = bar->y() + bar->height();
        bottom->setGeometry(0, below, width(), height() - below);
        bar->raise();
    }
    QPlainTextEdit *top = nullptr;
    QPlainTextEdit *bottom = nullptr;
    Split *bar = nullptr;

protected:
    void resizeEvent(QResizeEvent *) override {
        bar->resize(width(), bar->height());
        try {
            bar->RefreshPosition();
        } catch (const vb::VbError &) {
        }
        layoutPanes();
    }
};

// Presses the left button on the bar's middle, moves the pointer in steps
// to the container's row `to`, and releases it there.
void dragBar(Split *bar, int to, Qt::MouseButton button = Qt::LeftButton) {
    const int x = bar->width() / 2;
    QTest::mousePress(bar, button, {}, QPoint(x, bar->height() / 2));
    const int from = bar->y() + bar->height() / 2;
    for (int step = 1; step <= 4; ++step) {
        const int row = from + (to - from) * step / 4;
        QTest::mouseMove(bar, QPoint(x, row - bar->y()));
    }
    QTest::mouseRelease(bar, button, {}, QPoint(x, to - bar->y()));
}

class SplitBar : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<PaneHost>();
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        host->bar->setPosition(0.5f);
        host->layoutPanes();
    }
    // What the user sees: the bar between the panes, nothing stacked.
    void expectPanesAroundBar() const {
        const Split *bar = host->bar;
        EXPECT_EQ(host->top->geometry(), QRect(0, 0, 400, bar->y()));
        EXPECT_EQ(host->bottom->y(), bar->y() + bar->height());
        EXPECT_EQ(host->bottom->y() + host->bottom->height(), host->height());
        EXPECT_TRUE(host->top->isVisible());
        EXPECT_TRUE(host->bottom->isVisible());
    }
    std::unique_ptr<PaneHost> host;
};

struct DragCase {
    const char *what;
    std::optional<int> min;
    std::optional<int> max;
    int to;     // the row the pointer is released on
    int barTop; // where the bar stops
};
class Dragging : public SplitBar, public ::testing::WithParamInterface<DragCase> {};

TEST_P(Dragging, SharesTheHeightBetweenThePanes) {
    const DragCase &c = GetParam();
    host->bar->Min = c.min;
    host->bar->Max = c.max;
    QSignalSpy released(host->bar, &Split::NewPosition);
    dragBar(host->bar, c.to);
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(host->bar->y(), c.barTop);
    EXPECT_FLOAT_EQ(host->bar->Position(), float(c.barTop) / 300.0f);
    EXPECT_EQ(host->top->height(), c.barTop);
    EXPECT_EQ(host->bottom->height(), 300 - c.barTop - host->bar->height());
    expectPanesAroundBar();
}

// The bar is 6 pixels high: its middle follows the pointer.
INSTANTIATE_TEST_SUITE_P(
    Split, Dragging,
    ::testing::Values(DragCase{"UpWithoutBounds", std::nullopt, std::nullopt, 60, 57},
                      DragCase{"DownWithoutBounds", std::nullopt, std::nullopt, 283, 280},
                      DragCase{"AboveMinStopsAtMin", 100, std::nullopt, 20, 100},
                      DragCase{"BelowMaxStopsAtMax", 40, 200, 290, 200},
                      DragCase{"WithinTheBounds", 40, 200, 123, 120},
                      DragCase{"MinWinsOverAConflictingMax", 150, 100, 123, 150}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(SplitBar, KeepsItsShareWhenTheContainerIsResized) {
    dragBar(host->bar, 78); // top 75, a quarter of 300
    host->resize(400, 600);
    EXPECT_EQ(host->bar->y(), 150);
    expectPanesAroundBar();
    dragBar(host->bar, 543); // top 540, nine tenths of 600
    ASSERT_EQ(host->bar->y(), 540);
    host->bar->Max = 350;
    host->resize(400, 500);
    EXPECT_EQ(host->bar->y(), 350) << "nine tenths of 500 is clamped to Max";
    expectPanesAroundBar();
}

TEST_F(SplitBar, MovesOnlyWhileTheLeftButtonIsHeld) {
    QSignalSpy released(host->bar, &Split::NewPosition);
    const int before = host->bar->y();
    QTest::mouseMove(host->bar, QPoint(10, 80));
    EXPECT_EQ(host->bar->y(), before);
    dragBar(host->bar, 40, Qt::RightButton);
    EXPECT_EQ(host->bar->y(), before);
    EXPECT_EQ(released.count(), 0);
    expectPanesAroundBar();
}

TEST_F(SplitBar, ShowsItsFrameWhileDraggedOrAlwaysWithBorderOne) {
    Split *bar = host->bar;
    EXPECT_FALSE(bar->frameVisible());
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(200, 3));
    QTest::mouseMove(bar, QPoint(200, 3 + 80 - bar->y()));
    EXPECT_TRUE(bar->frameVisible());
    const QImage during = host->grab().toImage();
    during.save(QStringLiteral(SQLWINDOW_GRAB_FOLDER "/split-dragging.png"));
    // The raised frame: white on top, dark at the bottom.
    const QPoint origin = bar->geometry().topLeft();
    EXPECT_EQ(during.pixelColor(origin + QPoint(100, 0)), QColor(Qt::white));
    EXPECT_EQ(during.pixelColor(origin + QPoint(100, bar->height() - 1)),
              bar->palette().color(QPalette::WindowText));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(200, 3));
    EXPECT_FALSE(bar->frameVisible());
    EXPECT_TRUE(host->grab().save(QStringLiteral(SQLWINDOW_GRAB_FOLDER "/split-released.png")));

    bar->Border = 1;
    dragBar(bar, 200);
    EXPECT_TRUE(bar->frameVisible());
}

TEST_F(SplitBar, AContainerWithoutHeightRaisesToTheCaller) {
    dragBar(host->bar, 100);
    host->resize(400, 0);
    EXPECT_THROW(host->bar->Position(), vb::VbError);
    EXPECT_THROW(host->bar->RefreshPosition(), vb::VbError);
    // A drag there leaves the stored share alone.
    dragBar(host->bar, 10);
    host->resize(400, 300);
    EXPECT_EQ(host->bar->y(), 97);
}

} // namespace

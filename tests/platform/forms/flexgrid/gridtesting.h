/*
 * Prepares a flex grid for a test and turns its events into a list of strings. A test calls setUp
 * to fill and show the grid, attaches a Recorder, drives the grid and compares the recorded list
 * with the expected one. The functions are inline so that several test sources can include them.
 */
#pragma once

#include "platform/forms/flexgrid.h"

#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace gridtesting {

// A shown grid of 20 rows and 5 columns with one fixed row and column.
inline void setUp(forms::FlexGrid &grid, int rows = 20, int cols = 5) {
    grid.resize(320, 200);
    grid.setRows(rows);
    grid.setCols(cols);
    // The text names the cell's own position, so row 3, column 2 holds "3.2" and a moved or
    // misread cell is easy to recognise.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            grid.setTextMatrix(r, c, QStringLiteral("%1.%2").arg(r).arg(c));
    grid.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
}

// Writes down the grid's events in the order they come, with the cell or
// the key they carry.
class Recorder {
public:
    // The handlers capture this and are not disconnected here, so the recorder must stay alive and
    // in place while the grid can raise events.
    explicit Recorder(forms::FlexGrid &grid) : m_grid(grid) {
        auto cell = [this](const char *name) {
            // The position is read when the event arrives, not when the handler is connected. Only
            // the name's pointer is captured, which is fine for string literals.
            return [this, name] {
                events << QStringLiteral("%1 %2,%3")
                              .arg(QLatin1String(name))
                              .arg(m_grid.Row())
                              .arg(m_grid.Col());
            };
        };
        auto plain = [this](const char *name) {
            return [this, name] { events << QLatin1String(name); };
        };
        grid.LeaveCell.connect(cell("LeaveCell"));
        grid.EnterCell.connect(cell("EnterCell"));
        grid.RowColChange.connect(plain("RowColChange"));
        grid.SelChange.connect([this] {
            events << QStringLiteral("SelChange %1,%2").arg(m_grid.RowSel()).arg(m_grid.ColSel());
        });
        grid.Scroll.connect([this] { events << QStringLiteral("Scroll %1").arg(m_grid.TopRow()); });
        grid.Click.connect(plain("Click"));
        grid.DblClick.connect(plain("DblClick"));
        grid.KeyDown.connect([this](std::int16_t &key, std::int16_t &shift) {
            events << QStringLiteral("KeyDown %1/%2").arg(key).arg(shift);
        });
        grid.KeyUp.connect([this](std::int16_t &key, std::int16_t &shift) {
            events << QStringLiteral("KeyUp %1/%2").arg(key).arg(shift);
        });
        grid.KeyPress.connect(
            [this](std::int16_t &ascii) { events << QStringLiteral("KeyPress %1").arg(ascii); });
        // The coordinates are left out, so expectations do not depend on pixel positions.
        grid.MouseDown.connect([this](std::int16_t &button, std::int16_t &, float &, float &) {
            events << QStringLiteral("MouseDown %1").arg(button);
        });
        grid.MouseUp.connect([this](std::int16_t &button, std::int16_t &, float &, float &) {
            events << QStringLiteral("MouseUp %1").arg(button);
        });
    }
    QStringList events;

private:
    forms::FlexGrid &m_grid;
};

inline QPoint centreOf(const forms::FlexGrid &grid, int row, int col) {
    return grid.cellRect(row, col).center();
}

} // namespace gridtesting

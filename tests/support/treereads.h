#pragma once

// The tree reads a level as a job of its connection while the program goes
// on: a step that opened one waits here until every reading has ended.

#include "tessary/model/schema/databases.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {

inline void waitForTreeReads(int limit = 60000) {
    EXPECT_TRUE(QTest::qWaitFor([] { return !tessary::DataBases::ReadingAny(); }, limit))
        << "the tree did not end its reading";
    QApplication::processEvents();
}

} // namespace testsupport

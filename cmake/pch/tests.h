// The test sources' common headers: the libraries' ones and the test
// frameworks, compiled once and shared by every test source.
#pragma once

#include "cmake/pch/common.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The test sources' common headers: the libraries' ones and the test
// frameworks, compiled once and shared by every test source.
#pragma once

#include "cmake/pch/common.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every test source has the printers of Qt and automation values.
#include "tests/support/qtprinters.h"

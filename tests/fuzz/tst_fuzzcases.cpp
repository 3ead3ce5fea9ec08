// Inputs that once crashed or broke a parser, and a few seeds for each, fed
// to the parser again: each must be read or refused with a run-time error.
#include "tests/fuzz/parsers.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class FuzzCases : public ::testing::TestWithParam<QString> {};

TEST_P(FuzzCases, AreReadOrRefused) {
    const fuzz::Parser parser = fuzz::parserNamed(GetParam());
    ASSERT_TRUE(parser);
    const QDir folder(QStringLiteral(FUZZ_CASES) + u'/' + GetParam());
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    EXPECT_FALSE(files.isEmpty()) << "no cases for " << GetParam().toStdString();
    for (const QString &name : files) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        SCOPED_TRACE(name.toStdString());
        parser(f.readAll());
    }
}

INSTANTIATE_TEST_SUITE_P(Parsers, FuzzCases, ::testing::ValuesIn(fuzz::parserNames()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace

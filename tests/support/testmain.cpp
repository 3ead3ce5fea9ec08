// Test entry shared by every suite: a QApplication exists for the widgets,
// offscreen unless a platform is chosen.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "platform/vb/variant.h"

#include <QLocale>

namespace vb {

void PrintTo(const Variant &v, std::ostream *os) {
    *os << typeName(v).toStdString();
    if (v.isString())
        *os << " \"" << v.stringRef().toStdString() << '"';
    else if (v.isNumeric())
        *os << ' ' << QString::number(v.numericValue(), 'g', 17).toStdString();
    else if (v.isArray() && v.safeArray())
        *os << '(' << v.lBound() << " To " << v.uBound() << ')';
}

} // namespace vb

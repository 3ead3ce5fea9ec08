// Test entry shared by every suite: a QApplication exists for the widgets,
// offscreen unless a platform is chosen.
#include <QApplication>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define ROK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROK_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef ROK_ADDRESS_SANITIZER
// Qt's plugins and the font cache keep memory until exit by design: leak
// reports of them would drown real faults. A fault stops the run at once, so
// that no test passes over one. In the executable, not the test's
// environment, so that a test run by hand behaves as under ctest.
extern "C" const char *__asan_default_options() {
    return "detect_leaks=0:abort_on_error=1";
}
extern "C" const char *__ubsan_default_options() {
    return "print_stacktrace=1";
}
#endif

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

// Format with many digit codes against the same pattern a hundred times
// shorter, in one run.
//
//   bench_vb_format [codes]        (100000 by default)
//
// Prints the time per digit code of patterns of codes/100, codes/10 and codes
// zeros (and of as many "#" after the point), as ratios to the shortest: a
// renderer linear in the pattern stays near 1.
#include "platform/vb/format.h"

#include "bench/benchtable.h"
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

double msPerCode(const QString &pattern, const vb::Variant &value, int codes) {
    QElapsedTimer t;
    t.start();
    int rounds = 0;
    do {
        vb::Format(value, pattern);
        ++rounds;
    } while (bench::msSince(t) < 200);
    return bench::msSince(t) / rounds / codes;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int most = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int sizes[] = {most / 100, most / 10, most};
    double integerBase = 0, fractionBase = 0;
    std::printf("%10s %14s %8s %14s %8s\n", "codes", "ms/code 0...", "ratio", "ms/code 0.#..",
                "ratio");
    for (const int n : sizes) {
        const double integer = msPerCode(QString(n, u'0'), vb::Variant(12345), n);
        const double fraction =
            msPerCode(QStringLiteral("0.") + QString(n, u'#'), vb::Variant(0.125), n);
        if (integerBase == 0) {
            integerBase = integer;
            fractionBase = fraction;
        }
        std::printf("%10d %14.6f %8.2f %14.6f %8.2f\n", n, integer, integer / integerBase, fraction,
                    fraction / fractionBase);
    }
    return 0;
}

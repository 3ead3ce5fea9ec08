// Parsing long Filter and Find criteria, in one run.
//
//   bench_ado_criteria [characters]        (1000000 by default)
//
// Prints the time per character of criteria of characters/100,
// characters/10 and characters long (terms of numbers, texts, dates and
// LIKE patterns joined by AND and OR), as ratios to the shortest: a parser
// linear in the text stays near 1. The thread's CPU time is printed beside
// the wall clock, as the load of other processes disturbs it less.
#include "platform/ado/criteria.h"

#include "bench/benchtable.h"
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Terms of every kind of literal, the numbers of several forms.
QString criterionOf(int characters) {
    static const char *const terms[] = {
        "id = 12345",       "balance >= -1.5e3",   "name LIKE 'Ab*'", "born < #1990-01-31#",
        "note IS NOT NULL", "[city] <> 'O''Hara'", "code LIKE Q?7*",  "rate > .25",
    };
    QString text;
    text.reserve(characters + 40);
    for (int i = 0; text.size() < characters; ++i) {
        if (i > 0)
            text += i % 3 == 0 ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        text += QLatin1String(terms[i % std::size(terms)]);
    }
    return text;
}

struct Timing {
    double wallNsPerChar;
    double cpuNsPerChar;
};

Timing timeParse(const QString &text) {
    QElapsedTimer t;
    t.start();
    const double cpuStart = bench::threadCpuMs();
    int rounds = 0;
    do {
        const ado::Criteria c = ado::Criteria::parse(text);
        ++rounds;
    } while (bench::msSince(t) < 300);
    const double perRound = 1e6 / double(rounds) / double(text.size());
    return {bench::msSince(t) * perRound, (bench::threadCpuMs() - cpuStart) * perRound};
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int most = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int sizes[] = {most / 100, most / 10, most};
    Timing base{};
    std::printf("%10s %12s %8s %12s %8s\n", "characters", "ns/char", "ratio", "cpu ns/char",
                "ratio");
    for (const int n : sizes) {
        const QString text = criterionOf(n);
        const Timing t = timeParse(text);
        if (base.wallNsPerChar == 0)
            base = t;
        std::printf("%10lld %12.1f %8.2f %12.1f %8.2f\n", static_cast<long long>(text.size()),
                    t.wallNsPerChar, t.wallNsPerChar / base.wallNsPerChar, t.cpuNsPerChar,
                    t.cpuNsPerChar / base.cpuNsPerChar);
    }
    return 0;
}

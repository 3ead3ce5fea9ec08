// Pasting a large clipboard table into the scribbling block, against the
// SQLite shell's own import of the same tab-separated file into a fresh
// table, in one run.
//
//   bench_scribble_paste [rows] [runs]      (100000 rows, 3 runs by default)
//
// The table has 8 columns: numbers, texts with blanks, text beyond ASCII,
// dates, decimals and empty (Null) cells. The baseline runs "sqlite3 <file>
// .mode tabs .import <tsv> t" as a process; the measured steps read the same
// text, and the HTML the program copies of that table, into a new scribble
// table (the names question answered Yes). Each line prints the medians of
// the runs, the thread CPU time of the paste, and the ratio (goal <= 3); the
// CPU ratio beside it divides by the CPU time of the shell's process, which
// a loaded machine disturbs less.
#include "bench/benchtable.h"

#include "platform/forms/promptservice.h"
#include "tessary/model/scribble/clipboardtable.h"
#include "tessary/model/scribble/cscribbleblock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

using bench::msSince;
using bench::threadCpuMs;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Clicks Yes on every question.
class AnswerYes : public forms::PromptRunner {
public:
    int run(forms::Prompt &prompt) override {
        if (auto *box = qobject_cast<QMessageBox *>(prompt.dialog))
            if (QAbstractButton *yes = forms::messageBoxButton(box, forms::vbYes))
                yes->click();
        return forms::vbYes;
    }
};

QString makeText(long rows) {
    QString text = QStringLiteral("id\tname\tcity\tamount\tborn\tflag\tnote\tcount\n");
    text.reserve(int(rows) * 80);
    for (long i = 1; i <= rows; ++i) {
        text += QStringLiteral("%1\tname %1\tZ\u00fcrich %2\t%3\t2020-%4-%5\t%6\t%7\t%8\n")
                    .arg(i)
                    .arg(i % 100)
                    .arg(double(i) * 0.25)
                    .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                    .arg(i % 2 ? QStringLiteral("True") : QStringLiteral("False"))
                    .arg(i % 7 ? QStringLiteral("a note & more") : QString())
                    .arg(i * 7);
    }
    return text;
}

// The CPU milliseconds of the child processes waited for so far.
double childrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval &tv) {
        return double(tv.tv_sec) * 1e3 + double(tv.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Import {
    double ms = 0;
    double cpuMs = 0;
};

// One import by the SQLite shell into a fresh file.
Import sqliteImport(const QString &tsv, const QString &db) {
    QFile::remove(db);
    const double cpu = childrenCpuMs();
    QElapsedTimer t;
    t.start();
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"),
                {db, QStringLiteral(".mode tabs"),
                 QStringLiteral(".import ") + tsv + QStringLiteral(" t")});
    shell.waitForFinished(-1);
    const Import imported{msSince(t), childrenCpuMs() - cpu};
    if (shell.exitCode() != 0)
        std::fprintf(stderr, "sqlite3: %s\n", shell.readAllStandardError().constData());
    return imported;
}

struct Paste {
    double ms = 0;
    double cpuMs = 0;
    long rows = 0;
};

template <class Read> Paste paste(Read read) {
    tessary::CScribbleBlock block;
    int made = 0;
    block.setNodeMaker([&made](const QString &) { return QStringLiteral("Z1-%1").arg(made++); });
    Paste p;
    QElapsedTimer t;
    const double cpu = threadCpuMs();
    t.start();
    read(block);
    p.ms = msSince(t);
    p.cpuMs = threadCpuMs() - cpu;
    if (const ado::RecordsetPtr rs = block.OpenTable(QStringLiteral("Z1-0")))
        p.rows = rs->RecordCount();
    return p;
}

} // namespace

int main(int argc, char **argv) {
    bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) {
        std::fprintf(stderr, "sqlite3 is not installed\n");
        return 1;
    }
    AnswerYes yes;
    forms::PromptService::instance().setRunner(&yes);

    QTemporaryDir dir;
    const QString text = makeText(rows);
    const QString tsv = dir.filePath(QStringLiteral("table.tsv"));
    {
        QFile f(tsv);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }
    // The HTML the program writes of the same table.
    QString html;
    paste([&](tessary::CScribbleBlock &block) {
        QString copy = text;
        if (block.pasteText(copy) != tessary::CScribbleBlock::Pasted::Made) {
            std::fprintf(stderr, "the text made no table\n");
            std::exit(1);
        }
        html = tessary::copyTable(block.OpenTable(QStringLiteral("Z1-0")), QString(),
                                  tessary::ClipboardTable::Html)
                   .html;
    });

    std::vector<double> base, baseCpu, textMs, textCpu, htmlMs, htmlCpu;
    long textRows = 0, htmlRows = 0;
    for (int run = 0; run < runs; ++run) {
        const Import imported = sqliteImport(tsv, dir.filePath(QStringLiteral("import.sqlite")));
        base.push_back(imported.ms);
        baseCpu.push_back(imported.cpuMs);
        const Paste fromText = paste([&](tessary::CScribbleBlock &block) {
            QString copy = text;
            block.pasteText(copy);
        });
        textMs.push_back(fromText.ms);
        textCpu.push_back(fromText.cpuMs);
        textRows = fromText.rows;
        const Paste fromHtml =
            paste([&](tessary::CScribbleBlock &block) { block.pasteHtml(html); });
        htmlMs.push_back(fromHtml.ms);
        htmlCpu.push_back(fromHtml.cpuMs);
        htmlRows = fromHtml.rows;
    }
    const double b = median(base);
    const double bCpu = median(baseCpu);
    std::printf("rows %ld, 8 columns, %d runs (medians); TSV %.1f MB, HTML %.1f MB\n", rows, runs,
                double(text.size()) / 1e6, double(html.size()) / 1e6);
    std::printf("sqlite3 .import          %9.1f ms  cpu %9.1f ms\n", b, bCpu);
    std::printf("paste TSV  (%6ld rows) %9.1f ms  cpu %9.1f ms  ratio %.2f (goal <= 3)  cpu ratio "
                "%.2f\n",
                textRows, median(textMs), median(textCpu), median(textMs) / b,
                median(textCpu) / bCpu);
    std::printf("paste HTML (%6ld rows) %9.1f ms  cpu %9.1f ms  ratio %.2f (goal <= 3)  cpu ratio "
                "%.2f\n",
                htmlRows, median(htmlMs), median(htmlCpu), median(htmlMs) / b,
                median(htmlCpu) / bCpu);
    forms::PromptService::instance().setRunner(nullptr);
    return 0;
}

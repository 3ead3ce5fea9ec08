// The entry of one fuzz target; FUZZ_PARSER names the parser it feeds.
#include "tests/fuzz/parsers.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const fuzz::Parser parser = fuzz::parserNamed(QStringLiteral(FUZZ_PARSER));
    if (!parser)
        std::abort();
    parser(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}

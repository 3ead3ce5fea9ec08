// A library a connection file may name as its ODBC driver by a path: once
// loaded into a process, it leaves a mark in the file named by
// CORVANE_STRANGE_DRIVER_MARK, so that a test sees whether anything loaded it.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void markLoaded() {
    if (const char *mark = std::getenv("CORVANE_STRANGE_DRIVER_MARK"))
        if (std::FILE *f = std::fopen(mark, "w"))
            std::fclose(f);
}

} // namespace

#pragma once

// Readable failure messages for Qt and automation values in every test.

#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray &b, std::ostream *os) {
    *os << "QByteArray(" << b.toHex().toStdString() << ')';
}

#if __has_include("platform/vb/variant.h")
#include "platform/vb/variant.h"
namespace vb {
void PrintTo(const Variant &v, std::ostream *os);
}
#endif

// Every test also has errorOf() at hand.
#include "tests/support/errorof.h"

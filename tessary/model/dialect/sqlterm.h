#pragma once

#include "platform/vb/variant.h"

#include <QString>

#include <utility>
#include <vector>

namespace tessary {

using TermParameters = std::vector<std::pair<QString, QString>>;

// A term with its parameters filled in, ready to run: values that stand
// quoted in the term ('«?Name»') become markers bound to them, any other
// value is written in with its enclosing delimiter doubled, so that no name
// read from a database can change the statement.
struct TermStatement {
    QString sql;
    std::vector<vb::Variant> values;
};

// Fills a term's parameters: an optional part in square brackets whose
// parameter has no value is removed, the other brackets are dropped. An
// unresolved parameter outside an optional part shows a message naming it
// and the term, and gives an empty text.
TermStatement fillTerm(const QString &term, const TermParameters &pairs, const QString &termName,
                       bool bind);

} // namespace tessary

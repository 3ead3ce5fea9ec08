#pragma once

#include <QString>

namespace ado {

// A name as an identifier of SQL: between the dialect's quotes, every
// closing quote inside it doubled, so that whatever the name holds (quotes,
// semicolons, control characters, line breaks) it reads back as that one
// name and nothing else. Every statement made from a name quotes it here, at
// the moment the statement is made.
QString quotedName(const QString &name, const QString &open, const QString &close);

} // namespace ado

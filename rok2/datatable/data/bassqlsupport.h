#pragma once

#include "platform/vb/variant.h"

// Builders of the criteria that recordset Find and Filter evaluate. Names are
// bracketed because the recordset, not the provider, reads these criteria.
namespace basSqlSupport {

// An empty condition leaves text as it is; an empty text becomes the
// condition; otherwise text + joiner + condition.
void AppendCondition(QString &text, const QString &joiner, const QString &condition);
// "[field] op literal", appended to `further` with " joiner "; returns the
// combined condition. A value without a literal leaves `further` alone.
QString BuildCondition(const QString &field, const QString &op, const vb::Variant &value,
                       const QString &joiner, const QString &further);
QString BuildEqualsCondition(const QString &field, const vb::Variant &value,
                             const QString &further);
// "[name]" with every "]" doubled; a name in brackets already stays as it is.
vb::Variant BracketName(const QString &name);
// The patterns of LIKE in a criterion with the wildcards the recordset takes
// (* for any text, ? for one character) as the engines read them (% and _);
// % and _ stay as they are, and nothing outside the patterns changes.
QString EngineLikePatterns(const QString &criterion);

} // namespace basSqlSupport

#pragma once

#include "platform/ado/adoconstants.h"
#include "platform/vb/variant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace ado {

// A Filter or Find criterion: comparisons of a field with a literal
// ("[Name] = 'x'", "Price >= 10", "Born < #1990-01-01#", "Name LIKE 'Ab*'",
// "Note = NULL", "Note IS NOT NULL"), joined by AND and OR with parentheses.
// Number signs enclose a date or, when it is none, a text ("#O'Hara#").
// Texts compare without regard to case; LIKE takes * or % for any run of
// characters and _ or ? for one, its pattern also as a word without quotes
// ("Name LIKE O'H*"). Evaluated on the client, over the values of
// a row; parsing raises 3001 for a text that is not a criterion.
class Criteria {
public:
    static Criteria parse(const QString &text);

    // The field names the criterion uses, as written.
    QStringList fieldNames() const;
    // Binds the field names to positions; raises 3265 for an unknown name,
    // and 3001 where a field that holds dates meets a text in number signs.
    // typeOf, where given, tells each position's data type.
    void resolve(const std::function<int(const QString &)> &positionOf,
                 const std::function<DataTypeEnum(int)> &typeOf = {});
    bool matches(const std::vector<vb::Variant> &row) const;

    struct Node;

private:
    std::shared_ptr<Node> m_root;
    QString m_text;
};

} // namespace ado

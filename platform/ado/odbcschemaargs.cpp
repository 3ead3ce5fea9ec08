/*
 * Turns the restrictions of a schema rowset into catalog function arguments and compares values
 * with them afterwards. argument() may build a pattern wider than the restriction, so matches()
 * has to drop the surplus rows. Both rely on restricts() to decide what counts as given.
 */
#include "platform/ado/odbcschemaargs.h"

#include "platform/vb/conversions.h"

namespace ado::odbc {

bool restricts(const std::vector<vb::Variant> &r, std::size_t i) {
    return i < r.size() && !r[i].isEmpty() && !r[i].isMissing() && !r[i].isNull();
}

QString restriction(const std::vector<vb::Variant> &r, std::size_t i) {
    return restricts(r, i) ? vb::CStr(r[i]) : QString();
}

vb::Variant part(const vb::Variant &v) {
    return v.isNull() || (v.isString() && v.stringRef().isEmpty()) ? vb::Variant(vb::Null) : v;
}

QString textOf(const vb::Variant &v) {
    return v.isNull() || v.isEmpty() ? QString() : vb::CStr(v);
}

bool matches(const std::vector<vb::Variant> &r, std::size_t i, const vb::Variant &value) {
    if (!restricts(r, i))
        return true;
    // The comparison is case-sensitive. A Null value reads as empty text, so a given restriction
    // meets it just when it is empty itself.
    return vb::CStr(r[i]) == textOf(value);
}

Argument argument(const std::vector<vb::Variant> &r, std::size_t i, const QString &escape,
                  bool pattern) {
    Argument a;
    if (!restricts(r, i))
        return a;
    a.present = true;
    const QString given = vb::CStr(r[i]);
    if (!pattern || escape.isEmpty()) {
        a.text = given;
        return a;
    }
    // The escape character itself goes as "_", any one character: drivers
    // differ in reading an escaped escape (psqlodbc doubles it into the
    // pattern and so finds nothing).
    const bool oneCharacter = escape.size() == 1;
    if (!oneCharacter)
        a.text = QString(given).replace(escape, escape + escape);
    const QString &source = oneCharacter ? given : a.text;
    QString text;
    text.reserve(source.size() * 2);
    // With the escape "\", the name "a_b" becomes "a\_b", while "a\b" becomes "a_b", which also
    // finds "axb". A longer escape was doubled above, before this loop adds escapes of its own.
    for (const QChar c : source) {
        if (oneCharacter && c == escape.front()) {
            text += QLatin1Char('_');
            continue;
        }
        if (c == QLatin1Char('_') || c == QLatin1Char('%'))
            text += escape;
        text += c;
    }
    a.text = text;
    return a;
}

} // namespace ado::odbc

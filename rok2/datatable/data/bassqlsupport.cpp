#include "rok2/datatable/data/bassqlsupport.h"

#include "platform/vb/err.h"
#include "rok2/foundation/outsidehelpers.h"

namespace basSqlSupport {

void AppendCondition(QString &text, const QString &joiner, const QString &condition) {
    if (condition.isEmpty())
        return;
    if (text.isEmpty())
        text = condition;
    else
        text = text + joiner + condition;
}

QString BuildCondition(const QString &field, const QString &op, const vb::Variant &value,
                       const QString &joiner, const QString &further) {
    const vb::ErrInfo before = vb::Err().info();
    QString condition;
    vb::resumeNext([&] {
        condition = BracketName(field).stringRef() + u' ' + op + u' ' +
                    rok2::valueUtility().SqlLiteral(value);
    });
    QString result = condition;
    AppendCondition(result, u' ' + joiner + u' ', further);
    vb::Err().set(before);
    return result;
}

QString BuildEqualsCondition(const QString &field, const vb::Variant &value,
                             const QString &further) {
    return BuildCondition(field, QStringLiteral("="), value, QStringLiteral("AND"), further);
}

namespace {

// A name in brackets already: "[" and "]" around a name, every "]" in it
// doubled.
bool isBracketed(const QString &name) {
    if (name.size() < 3 || !name.startsWith(u'[') || !name.endsWith(u']'))
        return false;
    for (qsizetype i = 1; i < name.size() - 1; ++i) {
        if (name.at(i) != u']')
            continue;
        if (i + 1 < name.size() - 1 && name.at(i + 1) == u']')
            ++i;
        else
            return false;
    }
    return true;
}

} // namespace

vb::Variant BracketName(const QString &name) {
    // A name that only begins with "[" ("[a", "[a]b") is a name like any
    // other, or the criterion would not read.
    if (isBracketed(name))
        return name;
    // A "]" in the name is doubled, so that the criterion reads back the same name.
    return QString(u'[' + QString(name).replace(u']', QStringLiteral("]]")) + u']');
}

QString EngineLikePatterns(const QString &criterion) {
    QString result = criterion;
    const qsizetype n = result.size();
    auto isWordChar = [&](qsizetype i) {
        return i >= 0 && i < n && (result[i].isLetterOrNumber() || result[i] == u'_');
    };
    // Skips a quoted name or literal that starts at i; returns the index
    // after its closing quote (a doubled quote stays inside).
    auto skipQuoted = [&](qsizetype i, QChar close, bool translate) {
        for (++i; i < n; ++i) {
            if (result[i] == close) {
                if (i + 1 < n && result[i + 1] == close && close != u']') {
                    ++i;
                    continue;
                }
                return i + 1;
            }
            if (translate && result[i] == u'*')
                result[i] = u'%';
            else if (translate && result[i] == u'?')
                result[i] = u'_';
        }
        return n;
    };
    bool afterLike = false;
    for (qsizetype i = 0; i < n;) {
        const QChar c = result[i];
        if (c == u'\'') {
            i = skipQuoted(i, c, afterLike);
            afterLike = false;
        } else if (c == u'"' || c == u'`') {
            i = skipQuoted(i, c, false);
            afterLike = false;
        } else if (c == u'[') {
            i = skipQuoted(i, u']', false);
            afterLike = false;
        } else if (c.isSpace() || c == u'(') {
            ++i;
        } else if (isWordChar(i)) {
            qsizetype end = i;
            while (isWordChar(end))
                ++end;
            afterLike =
                QStringView(result).mid(i, end - i).compare(u"LIKE", Qt::CaseInsensitive) == 0;
            i = end;
        } else {
            afterLike = false;
            ++i;
        }
    }
    return result;
}

} // namespace basSqlSupport

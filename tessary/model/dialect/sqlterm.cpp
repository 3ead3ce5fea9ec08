#include "tessary/model/dialect/sqlterm.h"

#include "platform/forms/promptservice.h"
#include "tessary/model/dialect/sqlini.h"

namespace tessary {

namespace {
// A resolved parameter waits between these until the optional parts are
// settled, so that values never take part in the bracket search.
constexpr QChar MarkOpen = QChar(0xE000);
constexpr QChar MarkClose = QChar(0xE001);

QString parameterText(const QString &name) {
    return QString(ParameterOpen) + QLatin1Char('?') + name + ParameterClose;
}

} // namespace

TermStatement fillTerm(const QString &term, const TermParameters &pairs, const QString &termName,
                       bool bind) {
    QString t = term;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        t.replace(parameterText(pairs[i].first),
                  QString(MarkOpen) + QString::number(i) + QString(MarkClose));

    const QString unresolved = QString(ParameterOpen) + QLatin1Char('?');
    for (qsizetype at = t.indexOf(unresolved); at >= 0; at = t.indexOf(unresolved)) {
        const qsizetype open = t.lastIndexOf(QLatin1Char('['), at);
        const qsizetype close = t.indexOf(QLatin1Char(']'), at);
        if (open < 0 || close < 0) {
            const qsizetype end = t.indexOf(ParameterClose, at);
            const QString parameter = end < 0 ? t.mid(at) : t.mid(at, end - at + 1);
            forms::MsgBox(
                QStringLiteral("Unresolved parameter %1 in term %2.").arg(parameter, termName),
                forms::vbOKOnly);
            return {};
        }
        t.remove(open, close - open + 1);
    }
    t.remove(QLatin1Char('['));
    t.remove(QLatin1Char(']'));

    TermStatement result;
    QString &out = result.sql;
    // The literal the term's own text has open here, or a null character:
    // followed through the term alone, as a value written in (a name in
    // quotes of its own, say) is no part of the term's quoting.
    QChar delimiter;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] != MarkOpen) {
            if (delimiter.isNull()) {
                if (t[i] == QLatin1Char('\'') || t[i] == QLatin1Char('"'))
                    delimiter = t[i];
            } else if (t[i] == delimiter) {
                delimiter = QChar();
            }
            out += t[i];
            continue;
        }
        const qsizetype end = t.indexOf(MarkClose, i);
        const QString &value = pairs[std::size_t(t.mid(i + 1, end - i - 1).toInt())].second;
        i = end;
        const bool quotedAlone = delimiter == QLatin1Char('\'') && out.endsWith(delimiter) &&
                                 i + 1 < t.size() && t[i + 1] == delimiter;
        if (bind && quotedAlone) {
            out.chop(1);
            out += QLatin1Char('?');
            result.values.emplace_back(value);
            ++i; // the closing apostrophe
            delimiter = QChar();
        } else if (!delimiter.isNull()) {
            QString escaped = value;
            escaped.replace(delimiter, QString(2, delimiter));
            out += escaped;
        } else {
            out += value;
        }
    }
    return result;
}

} // namespace tessary

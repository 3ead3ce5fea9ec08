/*
 * Writes a variant as literal text for an SQL statement, choosing the form by its type. Text and
 * binary forms depend on dialect terms, looked up through the connection; the other forms are the
 * same for every dialect. A value that has no form raises error 13 instead of giving text.
 */
#include "tessary/model/connection/sqlliteral.h"

#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace tessary {

namespace {

// The dialect terms that say how literals are written.
const QString BackslashEscapesTerm = QStringLiteral("SF_BackslashEscapes");
const QString BinaryLiteralTerm = QStringLiteral("SF_BinaryLiteral");

// A missing node or a failed lookup gives an empty text, which the callers take as the default
// form. Err is saved and put back, so that a failed lookup does not show in the caller's error
// state.
QString term(const CConnection &connection, const QString &name) {
    QString text;
    const vb::ErrInfo before = vb::Err().info();
    if (!connection.isNothing())
        vb::resumeNext([&] { text = connection.SqlTerm(name); });
    vb::Err().set(before);
    return text;
}

QString textLiteral(const CConnection &connection, QString text) {
    // With the term set, C:\it's becomes 'C:\\it''s'; without it, 'C:\it''s'.
    if (!term(connection, BackslashEscapesTerm).isEmpty())
        text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

QString dateLiteral(double days) {
    // Day 0 of a VB date. UTC keeps daylight saving shifts out of the sum.
    static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // 1.5 days are 129600000 ms, giving 1899-12-31 12:00:00. Rounding matters because a fraction
    // just short of a full second would otherwise be written as the second before.
    const QDateTime at = base.addMSecs(qint64(std::llround(days * 86400000.0)));
    // A whole day is written as a date, so that it also matches date columns.
    const QString format = at.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd")
                                                    : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return u'\'' + at.toString(format) + u'\'';
}

QString binaryLiteral(const CConnection &connection, const QByteArray &bytes) {
    QString form = term(connection, BinaryLiteralTerm);
    if (form.isEmpty())
        form = QStringLiteral("X'{0}'");
    // The bytes 0A FF give X'0aff' in the default form.
    return form.replace(QStringLiteral("{0}"), QString::fromLatin1(bytes.toHex()));
}

} // namespace

QString SqlValueLiteral(const CConnection &connection, const vb::Variant &value) {
    switch (int(value.varType())) {
    case vb::vbEmpty:
    case vb::vbNull:
        return QStringLiteral("NULL");
    case vb::vbString:
        return textLiteral(connection, value.stringRef());
    case vb::vbBoolean:
        return value.boolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case vb::vbDate:
        return dateLiteral(value.date().days);
    case vb::vbDecimal:
        // Written from the decimal itself, since a detour through double could lose digits.
        return value.decimal().toString();
    case vb::vbArray | vb::vbByte:
        return binaryLiteral(connection, value.bytes());
    default:
        // NaN and infinities fail this test and raise the error below. The shortest form writes
        // 0.1 as 0.1 and still reads back as the same double.
        if (value.isNumeric() && std::isfinite(value.numericValue()))
            return QString::number(value.numericValue(), 'g', QLocale::FloatingPointShortest);
        vb::raiseError(13); // no literal can stand for it
    }
}

} // namespace tessary

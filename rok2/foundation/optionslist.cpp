/*
 * Turns an options list into two parallel vectors, texts and values, and converts a field between
 * them. Each conversion parses the list anew, searches one vector with FindValueIndex and answers
 * from the same index of the other. Without a list or a match the input comes back unchanged.
 */
#include "rok2/foundation/optionslist.h"

#include "platform/com/stddataformat.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/foundation/outsidehelpers.h"
#include "rok2/foundation/variantcompare.h"

namespace basZebGrid {

namespace {

// Removes access key marks: a single ampersand goes and a doubled one becomes one, so "&Save &&
// Exit" gives "Save & Exit".
QString stripKeys(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// The loose pass: equal by the run-time's comparison, or equal as numbers
// (so "12" finds 12, and "12.0" finds "12").
bool looseMatch(const vb::Variant &entry, const vb::Variant &value) {
    const std::optional<int> c = vb::compareVariants(entry, value);
    if (c && *c == 0)
        return true;
    // CDbl may raise for text that is no number; the caller runs this under resumeNext, where the
    // match then stays false.
    return vb::CDbl(entry) == vb::CDbl(value);
}

} // namespace

// Quotes only switch the splitting off and stay in the item for FromLiteral to read: "A,B",1 gives
// the two items "A,B" and 1. An unclosed quote runs to the end of the body, commas included.
QStringList SplitOptionsItems(const QString &body) {
    QStringList items;
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < body.size() && body[i + 1] == u'"')
                    ++i;
                else
                    quoted = false;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            items << body.mid(start, i - start);
            start = i + 1;
        }
    }
    if (start < body.size())
        items << body.mid(start);
    return items;
}

bool ParseOptionsList(const QString &formatText, const com::StdDataFormat *format,
                      std::vector<vb::Variant> &texts, std::vector<vb::Variant> &values,
                      bool stripAccessKeys) {
    std::size_t count = 0;
    QString working = formatText;
    // Plain "Options" takes its rows from TrueValue here, while "Options(" replaces formatText and
    // goes on to the inline parser below.
    if (format && format->Format().left(7) == QLatin1String("Options")) {
        const QString f = format->Format();
        if (f.size() > 7 && f[7] == u'(') {
            working = f;
        } else {
            QString joined = vb::CStr(format->TrueValue());
            const vb::Variant rows = rok2::valueUtility().SplitArray(joined);
            const std::int32_t lo = rows.lBound(), hi = rows.uBound();
            if (hi < lo)
                vb::raiseError(9);
            texts.assign(std::size_t(hi - lo + 1), {});
            values.assign(std::size_t(hi - lo + 1), {});
            // The joined array need not start at 0, so rows are read from lo on. Each row is
            // itself an array with the text at 1 and the value at 2.
            for (std::int32_t k = 0; k <= hi - lo; ++k) {
                const vb::Variant &row = rows.at(lo + k);
                texts[std::size_t(k)] = row.at(1);
                values[std::size_t(k)] = row.at(2);
            }
            count = std::size_t(hi - lo + 1);
        }
    }
    if (working.left(8) == QLatin1String("Options(")) {
        QString body = working.mid(8);
        // The last parenthesis closes the list, so texts may hold parentheses of their own.
        // Without one, everything after "Options(" is the body.
        const qsizetype close = body.lastIndexOf(u')');
        if (close >= 0)
            body = body.left(close);
        const QStringList pieces = SplitOptionsItems(body);
        // Items pair up as text and value, and an unpaired last one is dropped: five pieces make
        // two entries.
        count = std::size_t(pieces.size() / 2);
        if (count == 0)
            vb::raiseError(9);
        texts.assign(count, {});
        values.assign(count, {});
        for (std::size_t k = 0; k < count; ++k) {
            QString text = pieces[qsizetype(2 * k)];
            QString value = pieces[qsizetype(2 * k + 1)];
            texts[k] = rok2::valueUtility().FromLiteral(text);
            values[k] = rok2::valueUtility().FromLiteral(value);
        }
    }
    if (count > 0 && stripAccessKeys)
        for (vb::Variant &t : texts)
            t = stripKeys(vb::CStr(t));
    return count > 0;
}

// The strict pass covers the whole list first, so an exact match near the end beats a loose one
// near the start.
std::int16_t FindValueIndex(const vb::Variant &value, const std::vector<vb::Variant> &list) {
    for (std::size_t k = 0; k < list.size(); ++k)
        if (VariantsEqual(list[k], value))
            return std::int16_t(k);
    // Failed loose comparisons may leave an error in Err, so the earlier state is put back on both
    // ways out.
    const vb::ErrInfo before = vb::Err().info();
    for (std::size_t k = 0; k < list.size(); ++k) {
        bool match = false;
        vb::resumeNext([&] { match = looseMatch(list[k], value); });
        if (match) {
            vb::Err().set(before);
            return std::int16_t(k);
        }
    }
    vb::Err().set(before);
    return -1;
}

vb::Variant OptionsTextToValue(const QString &text, const QString &formatText,
                               const com::StdDataFormat *format) {
    std::vector<vb::Variant> texts, values;
    // The texts are compared without their access key marks, so the text to look up must come
    // without them too.
    if (!ParseOptionsList(formatText, format, texts, values, true))
        return text;
    const std::int16_t k = FindValueIndex(text, texts);
    return k >= 0 ? values[std::size_t(k)] : vb::Variant(text);
}

vb::Variant OptionsValueToText(const vb::Variant &value, const QString &formatText,
                               const com::StdDataFormat *format) {
    std::vector<vb::Variant> texts, values;
    if (!ParseOptionsList(formatText, format, texts, values, true))
        return value;
    const std::int16_t k = FindValueIndex(value, values);
    return k >= 0 ? vb::Variant(vb::CStr(texts[std::size_t(k)])) : value;
}

} // namespace basZebGrid

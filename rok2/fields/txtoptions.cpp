/*
 * Turns a choice-list format into two parallel lists, shown texts and stored values, which stay
 * equally long because each step appends to both. An inline list is split into literals, and a
 * single literal is split again at its own first character; without an inline list the entries
 * come from the rows joined in TrueValue.
 */
#include "rok2/fields/txtoptions.h"

#include "platform/com/stddataformat.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/fields/fieldsupport.h"
#include "rok2/foundation/optionslist.h"
#include "rok2/foundation/outsidehelpers.h"

namespace CorvaneVm2 {

namespace {

vb::Variant literal(const QString &item) {
    vb::Variant value;
    fieldsupport::quietly([&] {
        QString text = item;
        value = rok2::valueUtility().FromLiteral(text);
    });
    return value;
}

} // namespace

OptionEntries readOptionEntries(const com::StdDataFormat &format) {
    OptionEntries entries;
    const QString text = format.Format();
    // "Options" has seven characters, so index 7 is the first one after it.
    if (text.size() > 7 && text.at(7) == u'(') {
        QString body = text.mid(8);
        // The last parenthesis closes the list, so those inside entries survive; without one, the
        // rest of the text is taken.
        const qsizetype close = body.lastIndexOf(u')');
        if (close >= 0)
            body.truncate(close);
        const QStringList items = basZebGrid::SplitOptionsItems(body);
        if (items.size() == 1) {
            const QString list = vb::CStr(literal(items.front()));
            if (!list.isEmpty()) {
                // ";Red;Green" gives "Red" and "Green", each serving as both text and value.
                const QStringList pieces = list.mid(1).split(list.front());
                for (const QString &piece : pieces) {
                    entries.texts.emplace_back(piece);
                    entries.values.emplace_back(piece);
                }
            }
            entries.freeText = true;
            return entries;
        }
        // A last item without a partner is dropped: five items give two entries.
        for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
            entries.texts.push_back(literal(items.at(i)));
            entries.values.push_back(literal(items.at(i + 1)));
        }
        return entries;
    }
    QString joined = vb::CStr(format.TrueValue());
    const vb::Variant rows = rok2::valueUtility().SplitArray(joined);
    if (!rows.isArray())
        return entries;
    for (std::int32_t i = rows.lBound(); i <= rows.uBound(); ++i) {
        const vb::Variant &row = rows.at(i);
        vb::Variant shown;
        vb::Variant value;
        // The columns are read separately, so a row lacking its second one still shows its text.
        // The caller's pending error is put back afterwards.
        const vb::ErrInfo before = vb::Err().info();
        vb::resumeNext([&] { shown = row.at(1); });
        vb::resumeNext([&] { value = row.at(2); });
        vb::Err().set(before);
        entries.texts.push_back(shown);
        entries.values.push_back(value);
    }
    return entries;
}

} // namespace CorvaneVm2

/*
 * Fills numbered markers such as {0} in a template from an array, in one pass from left to right.
 * Inserted text is not scanned again, so an argument that contains {1} appears literally.
 */
#include "outside/textformatter.h"

#include "platform/com/dispatch.h"
#include "platform/vb/conversions.h"

#include <algorithm>

namespace CorvaneUtil {

QString TextFormatter::Format(const QString &templ, const vb::Variant &args) {
    // Markers whose number has no argument, and text that only looks like a
    // marker, stay as they are.
    QString out;
    out.reserve(templ.size());
    qsizetype i = 0;
    while (i < templ.size()) {
        const QChar c = templ[i];
        if (c == u'{') {
            const qsizetype close = templ.indexOf(u'}', i + 1);
            // Rules out both a missing brace (close is -1) and an empty {}.
            if (close > i + 1) {
                const QStringView digits = QStringView(templ).mid(i + 1, close - i - 1);
                bool ok =
                    std::all_of(digits.begin(), digits.end(), [](QChar d) { return d.isDigit(); });
                // A number too large for int clears ok, so its marker stays as text.
                const int n = ok ? digits.toInt(&ok) : -1;
                // The number is an index within the array's own bounds: for an array from 1 to 2,
                // {1} is the first item and {0} stays.
                if (ok && n >= 0 && args.isArray() && n >= args.lBound() && n <= args.uBound()) {
                    const vb::Variant &arg = args.at(n);
                    out += arg.isNull() ? QString() : vb::CStr(arg);
                    i = close + 1;
                    continue;
                }
            }
        }
        // Advances by one character only, so in "{a{0}" the inner {0} is still found.
        out += c;
        ++i;
    }
    return out;
}

const com::DispatchTable *TextFormatter::dispatchTable() const {
    using namespace com;
    static const DispatchTable table{
        {QStringLiteral("Initialize"), 0x60030007, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             static_cast<TextFormatter &>(o).Initialize();
             return {};
         }},
        {QStringLiteral("Format"), 0x60030008, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             return static_cast<TextFormatter &>(o).Format(vb::CStr(argument(a, 0)),
                                                           optionalArgument(a, 1, vb::Variant()));
         }},
    };
    return &table;
}

} // namespace CorvaneUtil

/*
 * Translates display formats into date picker pictures, then derives from the finished picture
 * whether the picker spins and which format yields its first date. Named formats use the regional
 * pictures, an empty format or General Date looks at the value, and other formats go through
 * pictureFromCustomFormat. That function keeps escaped characters in a string parallel to the
 * pattern, so marker and letter replacement cannot touch them; both strings must stay equally long
 * until they are merged.
 */
#include "rok2/fields/txtpicture.h"

#include "platform/vb/conversions.h"
#include "platform/vb/format.h"
#include "platform/vb/regional.h"

#include <cmath>

namespace CorvaneVm2 {

namespace {

constexpr QChar Gap = QChar(0);

// Replaces every occurrence of from in pattern by to (padded with gaps to
// the same length, so that the literals stay aligned); true when any was.
bool replaceMarker(QString &pattern, const QString &from, const QString &to) {
    // "AM/PM" becomes "tt" and three gaps, five characters as before.
    QString padded = to;
    while (padded.size() < from.size())
        padded += Gap;
    bool found = false;
    for (qsizetype at = pattern.indexOf(from); at >= 0;
         at = pattern.indexOf(from, at + padded.size())) {
        pattern.replace(at, from.size(), padded);
        found = true;
    }
    return found;
}

} // namespace

// Works in three passes: separate the literals, translate the letters, merge both strings. "h:nn
// AM/PM" becomes "h:mm tt", while "h:nn" alone becomes "H:mm".
QString pictureFromCustomFormat(const QString &format) {
    QString pattern;
    QString literals;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) == u'\\' && i + 1 < format.size()) {
            ++i;
            pattern += Gap;
            literals += format.at(i);
        } else if (format.at(i) == u'\\') {
            // A lone backslash at the end escapes nothing and is dropped.
            continue;
        } else {
            pattern += format.at(i);
            literals += Gap;
        }
    }
    bool twelveHours = false;
    // The |= operator does not short-circuit, so the later markers are still replaced after an
    // earlier one was found.
    twelveHours |= replaceMarker(pattern, QStringLiteral("A/P"), QStringLiteral("t"));
    twelveHours |= replaceMarker(pattern, QStringLiteral("a/p"), QStringLiteral("t"));
    twelveHours |= replaceMarker(pattern, QStringLiteral("AM/PM"), QStringLiteral("tt"));
    twelveHours |= replaceMarker(pattern, QStringLiteral("am/pm"), QStringLiteral("tt"));
    twelveHours |= replaceMarker(pattern, QStringLiteral("AMPM"), QStringLiteral("tt"));
    // Months and minutes change letters in a single pass: an n turned into m is not visited again,
    // whereas two successive replacements would turn it into M.
    for (QChar &c : pattern) {
        if (c == u'm' || c == u'M')
            c = u'M';
        else if (c == u'n' || c == u'N')
            c = u'm';
        else if (c == u'h' || c == u'H')
            c = twelveHours ? u'h' : u'H';
    }
    QString picture;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (literals.at(i) == Gap) {
            // A gap in both strings is padding left by a shortened marker and disappears here.
            if (pattern.at(i) != Gap)
                picture += pattern.at(i);
        } else {
            picture += u'\\';
            picture += literals.at(i);
        }
    }
    return picture;
}

PickerPicture pickerPicture(const QString &displayFormat, const vb::Variant &value) {
    const auto settings = vb::regionalSettings();
    PickerPicture result;
    QString &p = result.picture;
    if (displayFormat.isEmpty() || displayFormat == QLatin1String("General Date")) {
        double days = 0;
        const bool hasValue = !value.isEmpty() && !value.isNull();
        if (hasValue)
            days = vb::CDbl(value);
        // 36525 shows a date, 0.25 a time and 36525.25 both. Zero is a whole number, so it counts
        // as a date.
        if (!hasValue || days == std::floor(days))
            p = settings->shortDatePicture;
        else if (days < 1)
            p = settings->timePicture;
        else
            p = settings->shortDatePicture + u' ' + settings->timePicture;
    } else if (displayFormat == QLatin1String("Short Date")) {
        p = settings->shortDatePicture;
    } else if (displayFormat == QLatin1String("Long Date")) {
        p = settings->longDatePicture;
    } else if (displayFormat == QLatin1String("Long Time") ||
               displayFormat == QLatin1String("Medium Time") ||
               displayFormat == QLatin1String("Short Time")) {
        p = settings->timePicture;
    } else if (displayFormat == QLatin1String("Medium Date")) {
        // The locale's medium date of 31 December 1999, its parts named.
        QString sample = vb::FormatText(vb::Date{36525}, QStringLiteral("Medium Date"));
        // The month, day and year of the sample all differ, so each can be found by its text:
        // "31-Dec-99" becomes "dd-mmm-yy" and then "dd-MMM-yy".
        sample.replace(settings->monthAbbreviations.value(11), QStringLiteral("mmm"));
        sample.replace(QStringLiteral("31"), QStringLiteral("dd"));
        sample.replace(QStringLiteral("99"), QStringLiteral("yy"));
        p = pictureFromCustomFormat(sample);
    } else {
        p = pictureFromCustomFormat(displayFormat);
    }
    result.upDown = !p.contains(u'y');
    // Here n stands for minutes again, as this is a run-time format and not a picture. "H:mm"
    // gives "hh:nn:00", and "dd-MMM-yy" gives "yyyy/mmm/dd 00:00:00". The test for m is
    // case-sensitive so that months do not count as minutes.
    result.initialFormat =
        (p.contains(u'y') ? QStringLiteral("yyyy/mmm/dd ") : QString()) +
        (p.contains(u'h', Qt::CaseInsensitive) ? QStringLiteral("hh:") : QStringLiteral("00:")) +
        (p.contains(u'm') ? QStringLiteral("nn:") : QStringLiteral("00:")) +
        (p.contains(u's') ? QStringLiteral("ss") : QStringLiteral("00"));
    return result;
}

} // namespace CorvaneVm2

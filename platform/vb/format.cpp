/*
 * Turns Variant values into text by format patterns, named formats and the regional settings, and
 * translates date texts with fractions of a second to and from an engine's form. Format checks its
 * arguments, tries the pattern as a name, then splits it into sections and passes the value to the
 * text, date or number renderer according to classify. These renderers cut a section into tokens
 * first and then walk the tokens to build the result. Numbers travel as NumberDigits, so rounding
 * works on decimal digits. Two pattern languages meet here: format codes, and the pictures of the
 * regional settings, where letter case separates month from minute.
 */
#include "platform/vb/format.h"

#include "platform/vb/conversions.h"
#include "platform/vb/datetext.h"
#include "platform/vb/err.h"
#include "platform/vb/numberdigits.h"
#include "platform/vb/regional.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vb {

namespace {

// Pads with zeros to two places and never cuts: 7 gives "07", while a number of three digits would
// come out whole. Callers therefore reduce a year with % 100 first.
QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
}

// ---------------------------------------------------------------- sections

QStringList splitSections(const QString &pattern) {
    // Quotes and backslashes stay in the sections, because the tokenizers interpret them again;
    // here they only keep a protected semicolon from splitting. The list has at least one entry,
    // even for an empty pattern, so callers may take section 0 unchecked. "0;;" yields three
    // sections, the last two empty.
    QStringList sections;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && c == u'\\' && i + 1 < pattern.size()) {
            // Copies the escape and the character behind it together, so that \; stays text and \"
            // does not open a quotation.
            current += c;
            current += pattern.at(++i);
            continue;
        } else if (!quoted && c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// The family of a whole pattern, which chooses the renderer in Format. Literal has no branch of
// its own there and takes the number path.
enum class Kind { Literal, Number, Date, Text };

// Near the end of the text mid() returns fewer characters than the word has, so the comparison
// fails there and callers need no bounds check.
bool matchesAt(const QString &s, qsizetype i, const char *word) {
    const QString w = QString::fromLatin1(word);
    return s.mid(i, w.size()).compare(w, Qt::CaseInsensitive) == 0;
}

// Looks at the whole pattern, all sections together, and only collects flags; the precedence among
// them is settled after the loop. Quoted and escaped characters do not count as codes.
Kind classify(const QString &pattern) {
    bool number = false, date = false, text = false, placeholder = false;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'\\') {
            ++i;
            continue;
        }
        switch (c.toLower().unicode()) {
        case u'0':
        case u'#':
            number = true;
            break;
        case u'd':
        case u'w':
        case u'm':
        case u'q':
        case u'y':
        case u'h':
        case u'n':
        case u's':
        case u'c':
            date = true;
            break;
        case u't':
            // A shorter run of t is literal text to tokenizeDate, so it must not make the pattern
            // a date pattern.
            if (matchesAt(pattern, i, "ttttt"))
                date = true;
            break;
        case u'a':
            if (matchesAt(pattern, i, "am/pm") || matchesAt(pattern, i, "a/p") ||
                matchesAt(pattern, i, "ampm"))
                date = true;
            break;
        case u'@':
        case u'&':
            placeholder = text = true;
            break;
        case u'<':
        case u'>':
        case u'!':
            text = true;
            break;
        default:
            break;
        }
    }
    // Digit codes win over all others: "0 days" contains d, y and s, which are date codes, yet it
    // formats a number and keeps the letters as literals.
    if (number)
        return Kind::Number;
    if (placeholder)
        return Kind::Text; // letters between @ and & are literals
    if (date)
        return Kind::Date;
    // Reached by patterns that hold <, > or ! without placeholders or date codes, such as ">",
    // which renders "abc" as "ABC".
    if (text)
        return Kind::Text;
    return Kind::Literal;
}

// ------------------------------------------------------------------- dates

// Renders a picture of the regional settings (M month, m minute, H 24-hour,
// h 12-hour, tt designator, quoted literals).
QString renderPicture(const QString &picture, const DateParts &p, const RegionalSettings &r) {
    // Equal letters are read as one run, and the length of the run picks the form: "dd" is the
    // padded day, "dddd" or longer its name. A quotation left open reaches to the end of the
    // picture. Weekday and month count from 1, hence the minus 1 when they index the name lists.
    QString out;
    for (qsizetype i = 0; i < picture.size();) {
        const QChar c = picture.at(i);
        if (c == u'\'') {
            qsizetype j = i + 1;
            while (j < picture.size()) {
                if (picture.at(j) == u'\'') {
                    // Inside a quotation two quote signs in a row stand for one, so they must be
                    // tested before the single sign that closes it.
                    if (j + 1 < picture.size() && picture.at(j + 1) == u'\'') {
                        out += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                out += picture.at(j++);
            }
            i = j + 1;
            continue;
        }
        qsizetype n = 1;
        while (i + n < picture.size() && picture.at(i + n) == c)
            ++n;
        // Hours 0 and 12 both leave a remainder of 0 and must read 12; hour 15 gives 3.
        const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
        switch (c.unicode()) {
        case u'd':
            out += n == 1   ? QString::number(p.day)
                   : n == 2 ? twoDigits(p.day)
                   : n == 3 ? r.dayAbbreviations.at(p.weekday - 1)
                            : r.dayNames.at(p.weekday - 1);
            break;
        case u'M':
            out += n == 1   ? QString::number(p.month)
                   : n == 2 ? twoDigits(p.month)
                   : n == 3 ? r.monthAbbreviations.at(p.month - 1)
                            : r.monthNames.at(p.month - 1);
            break;
        case u'y':
            // The year as its digits: year 100 shows as 100.
            out += n == 1   ? QString::number(p.year % 100)
                   : n == 2 ? twoDigits(p.year % 100)
                            : QString::number(p.year);
            break;
        case u'h':
            out += n == 1 ? QString::number(hour12) : twoDigits(hour12);
            break;
        case u'H':
            out += n == 1 ? QString::number(p.hour) : twoDigits(p.hour);
            break;
        case u'm':
            out += n == 1 ? QString::number(p.minute) : twoDigits(p.minute);
            break;
        case u's':
            out += n == 1 ? QString::number(p.second) : twoDigits(p.second);
            break;
        case u't': {
            const QString designator = p.hour < 12 ? r.amText : r.pmText;
            out += n == 1 ? designator.left(1) : designator;
            break;
        }
        case u'g':
            break; // era: none in the Gregorian calendar
        default:
            out += QString(n, c);
        }
        i += n;
    }
    return out;
}

// Day zero stands for a bare time and is tested first, so the value 0 shows midnight as a time and
// not as a date. A value of 2 shows the date alone, 2.25 the date and the time.
QString generalDate(Date date, const RegionalSettings &r) {
    const DateParts p = splitDate(date);
    const bool noDay = std::trunc(date.days) == 0;
    const bool noTime = p.hour == 0 && p.minute == 0 && p.second == 0;
    if (noDay)
        return renderPicture(r.timePicture, p, r);
    if (noTime)
        return renderPicture(r.shortDatePicture, p, r);
    return renderPicture(r.shortDatePicture, p, r) + u' ' + renderPicture(r.timePicture, p, r);
}

// One code or literal of a date section. For codes with several forms, width holds the number of
// letters taken, by which renderDate chooses between number, padded number, abbreviation and name.
struct DateToken {
    enum Kind {
        Literal,
        Day,
        Weekday,
        Week,
        Month,
        Quarter,
        DayOfYear,
        Year2,
        Year4,
        Hour,
        Minute,
        Second,
        Designator,
        LongTime,
        General,
        DateSeparator,
        TimeSeparator,
    } kind;
    int width = 1;
    QString text = {}; // literal text; the two designators for Designator ("AM/PM")
};

// The designator spellings must be matched before separators and letter runs; otherwise the slash
// of "am/pm" would become a date separator and its letters m would become months. A character that
// is no code joins the literal text, so no section is refused.
std::vector<DateToken> tokenizeDate(const QString &section) {
    std::vector<DateToken> tokens;
    auto literal = [&](const QString &text) {
        if (!tokens.empty() && tokens.back().kind == DateToken::Literal)
            tokens.back().text += text;
        else
            tokens.push_back({DateToken::Literal, 0, text});
    };
    for (qsizetype i = 0; i < section.size();) {
        const QChar c = section.at(i);
        if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            // Without a closing quote the rest of the section is the literal.
            const qsizetype stop = end < 0 ? section.size() : end;
            literal(section.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        if (c == u'\\') {
            if (i + 1 < section.size())
                literal(section.mid(i + 1, 1));
            i += 2;
            continue;
        }
        if (matchesAt(section, i, "am/pm")) {
            // Keeps the letters as typed, so that "am/pm" renders in lower case and "AM/PM" in
            // upper case whatever the regional settings hold.
            tokens.push_back(
                {DateToken::Designator, 0, section.mid(i, 2) + u'/' + section.mid(i + 3, 2)});
            i += 5;
            continue;
        }
        if (matchesAt(section, i, "a/p")) {
            tokens.push_back(
                {DateToken::Designator, 0, section.mid(i, 1) + u'/' + section.mid(i + 2, 1)});
            i += 3;
            continue;
        }
        if (matchesAt(section, i, "ampm")) {
            // The empty text tells renderDate to take the designators of the regional settings.
            tokens.push_back({DateToken::Designator, 0, QString()});
            i += 4;
            continue;
        }
        if (c == u'/') {
            tokens.push_back({DateToken::DateSeparator});
            ++i;
            continue;
        }
        if (c == u':') {
            tokens.push_back({DateToken::TimeSeparator});
            ++i;
            continue;
        }
        const QChar lower = c.toLower();
        qsizetype n = 1;
        while (i + n < section.size() && section.at(i + n).toLower() == lower)
            ++n;
        // Cuts a run longer than the longest code into several tokens: seven d become widths 6 and
        // 1, which render as the long date followed directly by the day number.
        auto chunks = [&](DateToken::Kind kind, int most) {
            for (qsizetype left = n; left > 0;) {
                const int take = int(std::min<qsizetype>(left, most));
                tokens.push_back({kind, take});
                left -= take;
            }
        };
        switch (lower.unicode()) {
        case u'd':
            chunks(DateToken::Day, 6);
            break;
        case u'w':
            // Pairs are taken first, so "www" gives the week of the year and then the weekday.
            for (qsizetype left = n; left > 0;) {
                const int take = int(std::min<qsizetype>(left, 2));
                tokens.push_back({take == 2 ? DateToken::Week : DateToken::Weekday, take});
                left -= take;
            }
            break;
        case u'm':
            chunks(DateToken::Month, 4);
            break;
        case u'q':
            chunks(DateToken::Quarter, 1);
            break;
        case u'y':
            // Takes the longest code that still fits: seven y give the four-digit year, the
            // two-digit year and the day of the year.
            for (qsizetype left = n; left > 0;) {
                if (left >= 4) {
                    tokens.push_back({DateToken::Year4, 4});
                    left -= 4;
                } else if (left >= 2) {
                    tokens.push_back({DateToken::Year2, 2});
                    left -= 2;
                } else {
                    tokens.push_back({DateToken::DayOfYear, 1});
                    left -= 1;
                }
            }
            break;
        case u'h':
            chunks(DateToken::Hour, 2);
            break;
        case u'n':
            chunks(DateToken::Minute, 2);
            break;
        case u's':
            chunks(DateToken::Second, 2);
            break;
        case u'c':
            chunks(DateToken::General, 1);
            break;
        case u't':
            if (n >= 5) {
                tokens.push_back({DateToken::LongTime, 5});
                if (n > 5)
                    literal(section.mid(i + 5, n - 5));
            } else {
                literal(section.mid(i, n));
            }
            break;
        default:
            literal(section.mid(i, n));
        }
        i += n;
    }
    // "m" right after an hour code is the minute.
    bool afterHour = false;
    // Literals and separators leave afterHour as it is, so the colon in "hh:mm" does not break the
    // link, while any other code ends it: in "hh:mm mm" the second run stays the month. Runs of
    // three or more m remain month names, because minutes only have the widths 1 and 2.
    for (DateToken &t : tokens) {
        if (t.kind == DateToken::Month && afterHour && t.width <= 2)
            t.kind = DateToken::Minute;
        if (t.kind != DateToken::Literal && t.kind != DateToken::DateSeparator &&
            t.kind != DateToken::TimeSeparator)
            afterHour = t.kind == DateToken::Hour;
    }
    return tokens;
}

QString renderDate(const QString &section, Date date, int firstDayOfWeek, int firstWeekOfYear,
                   const RegionalSettings &r) {
    const std::vector<DateToken> tokens = tokenizeDate(section);
    // A designator anywhere in the section switches all its hour codes to the 12-hour clock, even
    // those standing before it, so the tokens are scanned once before rendering. Hour 15 under "h
    // AM/PM" gives "3 PM".
    bool twelveHour = false;
    for (const DateToken &t : tokens)
        twelveHour = twelveHour || t.kind == DateToken::Designator;
    const DateParts p = splitDate(date);
    const QDate day(p.year, p.month, p.day);
    QString out;
    for (const DateToken &t : tokens) {
        switch (t.kind) {
        case DateToken::Literal:
            out += t.text;
            break;
        case DateToken::Day:
            switch (t.width) {
            case 1:
                out += QString::number(p.day);
                break;
            case 2:
                out += twoDigits(p.day);
                break;
            case 3:
                out += r.dayAbbreviations.at(p.weekday - 1);
                break;
            case 4:
                out += r.dayNames.at(p.weekday - 1);
                break;
            case 5:
                out += renderPicture(r.shortDatePicture, p, r);
                break;
            default:
                out += renderPicture(r.longDatePicture, p, r);
            }
            break;
        case DateToken::Weekday:
            // The system setting is resolved here for the weekday number, whereas weekOfYear
            // receives both week settings as they were given.
            out += QString::number(weekdayOf(
                day, firstDayOfWeek == vbUseSystemDayOfWeek ? r.firstDayOfWeek : firstDayOfWeek));
            break;
        case DateToken::Week:
            out += QString::number(weekOfYear(day, firstDayOfWeek, firstWeekOfYear));
            break;
        case DateToken::Month:
            out += t.width == 1   ? QString::number(p.month)
                   : t.width == 2 ? twoDigits(p.month)
                   : t.width == 3 ? r.monthAbbreviations.at(p.month - 1)
                                  : r.monthNames.at(p.month - 1);
            break;
        case DateToken::Quarter:
            // The integer division groups the months by three: month 5 gives 4 / 3 + 1 = 2.
            out += QString::number((p.month - 1) / 3 + 1);
            break;
        case DateToken::DayOfYear:
            out += QString::number(p.dayOfYear);
            break;
        case DateToken::Year2:
            out += twoDigits(p.year % 100);
            break;
        case DateToken::Year4:
            // Pads to four digits, so year 100 gives "0100" here, unlike in a regional picture.
            out += QStringLiteral("%1").arg(p.year, 4, 10, QChar(u'0'));
            break;
        case DateToken::Hour: {
            const int h = twelveHour ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour;
            out += t.width == 1 ? QString::number(h) : twoDigits(h);
            break;
        }
        case DateToken::Minute:
            out += t.width == 1 ? QString::number(p.minute) : twoDigits(p.minute);
            break;
        case DateToken::Second:
            out += t.width == 1 ? QString::number(p.second) : twoDigits(p.second);
            break;
        case DateToken::Designator:
            // Typed designators are stored with a slash between them; part 0 serves the hours 0 to
            // 11 and part 1 the others.
            if (t.text.isEmpty())
                out += p.hour < 12 ? r.amText : r.pmText;
            else
                out += t.text.section(u'/', p.hour < 12 ? 0 : 1, p.hour < 12 ? 0 : 1);
            break;
        case DateToken::LongTime:
            out += renderPicture(r.timePicture, p, r);
            break;
        case DateToken::General:
            out += generalDate(date, r);
            break;
        case DateToken::DateSeparator:
            out += r.dateSeparator;
            break;
        case DateToken::TimeSeparator:
            out += r.timeSeparator;
            break;
        }
    }
    return out;
}

// ----------------------------------------------------------------- numbers

struct NumberToken {
    enum Kind { Literal, Digit, Point, Comma, Percent, Exponent } kind;
    QString text = {}; // literal text, or "E+" and the like
    QChar code = {};   // the digit code: '0' or '#'
};

std::vector<NumberToken> tokenizeNumber(const QString &section) {
    std::vector<NumberToken> tokens;
    auto literal = [&](const QString &text) {
        if (!tokens.empty() && tokens.back().kind == NumberToken::Literal)
            tokens.back().text += text;
        else
            tokens.push_back({NumberToken::Literal, text});
    };
    // These flags make the codes depend on what came before. Only the first point counts and later
    // ones are literals; after the exponent both point and comma are literals. An E starts the
    // exponent only after a digit code and directly before a sign, so other letters E stay text.
    bool point = false, exponent = false, digit = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            literal(section.mid(i + 1, stop - i - 1));
            // Stops on the closing quote, because the increment of the loop steps past it;
            // tokenizeDate has no such increment and adds 1 itself.
            i = stop;
            continue;
        }
        if (c == u'\\') {
            if (i + 1 < section.size())
                literal(section.mid(++i, 1));
            continue;
        }
        if (c == u'0' || c == u'#') {
            tokens.push_back({NumberToken::Digit, {}, c});
            digit = true;
        } else if (c == u'.' && !point && !exponent) {
            tokens.push_back({NumberToken::Point, {}});
            point = true;
        } else if (c == u',' && !exponent) {
            tokens.push_back({NumberToken::Comma, {}});
        } else if (c == u'%') {
            tokens.push_back({NumberToken::Percent, {}});
        } else if ((c == u'E' || c == u'e') && digit && !exponent && i + 1 < section.size() &&
                   (section.at(i + 1) == u'+' || section.at(i + 1) == u'-')) {
            tokens.push_back({NumberToken::Exponent, section.mid(i, 2)});
            exponent = true;
            ++i;
        } else {
            literal(QString(c));
        }
    }
    return tokens;
}

// Renders the magnitude of a number by one section; `shown` tells whether any
// digit other than zero appears.
QString renderNumber(const QString &section, const NumberDigits &magnitude,
                     const RegionalSettings &r, bool &shown) {
    // Works in passes: find point and exponent, sort the digit codes into integer, fraction and
    // exponent lists, settle the meaning of each comma, scale and round the value, then write the
    // tokens in order. The sign is not written here but left to renderNumberSections.
    const std::vector<NumberToken> tokens = tokenizeNumber(section);
    const int count = int(tokens.size());
    int pointAt = -1, exponentAt = -1;
    for (int i = 0; i < count; ++i) {
        if (tokens[i].kind == NumberToken::Point && pointAt < 0)
            pointAt = i;
        if (tokens[i].kind == NumberToken::Exponent && exponentAt < 0)
            exponentAt = i;
    }
    // Without a point the integer codes end at the exponent, and with neither of them at the end
    // of the section.
    const int integerEnd = pointAt >= 0 ? pointAt : (exponentAt >= 0 ? exponentAt : count);
    const int fractionEnd = exponentAt >= 0 ? exponentAt : count;
    std::vector<int> integerDigits, fractionDigits, exponentDigits;
    std::vector<int> slot(std::size_t(count), -1); // a digit code's place among its kind
    for (int i = 0; i < count; ++i) {
        if (tokens[i].kind != NumberToken::Digit)
            continue;
        std::vector<int> &kind = i < integerEnd    ? integerDigits
                                 : i < fractionEnd ? fractionDigits
                                                   : exponentDigits;
        slot[std::size_t(i)] = int(kind.size());
        kind.push_back(i);
    }
    // Commas: right before an integer digit code that follows another they
    // group, after the last one they divide by 1000 each; elsewhere ("###,
    // ###" has text between the codes) they are plain text.
    bool grouping = false;
    int scaling = 0, percents = 0;
    std::vector<bool> commaIsText(count, false);
    for (int i = 0; i < count; ++i) {
        if (tokens[i].kind == NumberToken::Percent)
            ++percents;
        if (tokens[i].kind != NumberToken::Comma)
            continue;
        // With 1234567, "#,##0" turns grouping on and shows all digits, while the two trailing
        // commas of "0,," divide by a million and show 1. The look at the next token below stays
        // within the list, because digitAfter means that a later token exists.
        const bool digitBefore = !integerDigits.empty() && integerDigits.front() < i;
        const bool digitAfter = !integerDigits.empty() && integerDigits.back() > i;
        if (i < integerEnd && digitBefore && digitAfter &&
            tokens[std::size_t(i) + 1].kind == NumberToken::Digit)
            grouping = true;
        else if (i < integerEnd && digitBefore && digitAfter)
            commaIsText[i] = true;
        else if (i < integerEnd && digitBefore)
            ++scaling;
        else
            commaIsText[i] = true;
    }
    // A literal among the integer codes, as in "000-0000", means that the digits must be dealt out
    // code by code instead of being written in one piece. Grouping separators are then not
    // inserted.
    bool interleaved = false;
    if (!integerDigits.empty())
        for (int i = integerDigits.front() + 1; i < integerDigits.back(); ++i)
            interleaved = interleaved || tokens[i].kind == NumberToken::Literal;

    // Percent signs and scaling commas change the value before it is rounded, so the decimals
    // shown are those of the scaled number: 0.256 under "0.0%" is rounded as 25.6.
    NumberDigits value = magnitude.shifted(2 * percents - 3 * scaling);
    const int fractionCount = int(fractionDigits.size());
    const int integerCount = int(integerDigits.size());
    int exponent = 0;
    if (exponentAt >= 0 && !value.isZero()) {
        // Picks the exponent that makes the mantissa fill the integer codes: 1234 has four integer
        // digits, so under "0.00E+00" the exponent is 4 - 1 = 3 and the mantissa 1.23. Zero has no
        // leading digit to align, skips this branch and shows the exponent 0.
        exponent = value.exponent - integerCount;
        NumberDigits mantissa = value.shifted(-exponent).rounded(fractionCount);
        // Rounding can carry into a further digit: 9.999 at two decimals becomes 10.00, too wide
        // for one integer code. The exponent then rises by one and the mantissa is rounded again
        // from the unrounded value, giving 1.00E+01.
        if (mantissa.exponent > integerCount && integerCount > 0) {
            ++exponent;
            mantissa = value.shifted(-exponent).rounded(fractionCount);
        } else if (integerCount == 0 && mantissa.exponent > 0) {
            // Without integer codes the mantissa has to stay below 1: 0.999 under ".00E+00" would
            // round to 1.00, so it becomes .10E+01.
            ++exponent;
            mantissa = value.shifted(-exponent).rounded(fractionCount);
        }
        value = mantissa;
    } else {
        value = value.rounded(fractionCount);
    }
    // Tested after rounding, so -0.001 under "0.00" counts as zero and the caller leaves off the
    // minus.
    shown = !value.isZero();

    // The integer digits, padded with zeros where a 0 code asks for one.
    QString integerText = QString::fromLatin1(value.integerPart());
    // The leftmost 0 code decides, and # codes to its right become mandatory with it: for "#0#"
    // this is 3 - 1 = 2, and 5 shows as "05".
    int mandatory = 0;
    for (int k = 0; k < integerCount; ++k)
        if (tokens[integerDigits[k]].code == u'0') {
            mandatory = integerCount - k;
            break;
        }
    if (integerText.size() < mandatory)
        integerText.prepend(QString(mandatory - integerText.size(), u'0'));

    // The fraction digits, trailing zeros dropped where # codes stand.
    QString fractionText = QString::fromLatin1(value.fractionPart(fractionCount));
    // Digit k of the text belongs to fraction code k, so the last digit can be checked against its
    // own code. 1.5 under "0.0##" starts as "500", loses two zeros to the # codes and stops at the
    // 0 code with "5". If nothing remains the point is still written: "0.##" shows 5 as "5.".
    while (!fractionText.isEmpty() &&
           tokens[fractionDigits[fractionText.size() - 1]].code == u'#' &&
           fractionText.endsWith(u'0'))
        fractionText.chop(1);

    QString out;
    for (int i = 0; i < count; ++i) {
        const NumberToken &t = tokens[i];
        switch (t.kind) {
        case NumberToken::Literal:
            out += t.text;
            break;
        case NumberToken::Comma:
            // Grouping and scaling commas write nothing in their own place; the separators come
            // from groupDigits when the integer is written.
            if (commaIsText[i])
                out += u',';
            break;
        case NumberToken::Percent:
            out += r.percent;
            break;
        case NumberToken::Point:
            // Without an integer code no Digit token can carry the integer part, so the point
            // writes it: 12.5 under ".00" gives "12.50".
            if (integerDigits.empty())
                out += integerText;
            out += r.decimal;
            break;
        case NumberToken::Exponent: {
            out += t.text.at(0);
            if (exponent < 0)
                out += u'-';
            else if (t.text.at(1) == u'+')
                out += u'+';
            // Only 0 codes add to the minimum width; an exponent of 3 under "E+00" shows as "03".
            // A negative exponent has its minus with either spelling, while a plus appears only
            // for "E+".
            int minimum = 0;
            for (int k : exponentDigits)
                minimum += tokens[k].code == u'0' ? 1 : 0;
            out += QStringLiteral("%1").arg(std::abs(exponent), minimum, 10, QChar(u'0'));
            break;
        }
        case NumberToken::Digit: {
            if (i < integerEnd) {
                const int k = slot[std::size_t(i)];
                // In the plain case the first integer code writes the whole integer, already
                // padded, and the later codes write nothing.
                if (!interleaved) {
                    if (k == 0)
                        out += grouping ? groupDigits(integerText, r.group) : integerText;
                } else {
                    // Digits fill the codes from the right; extra ones go to the first.
                    const qsizetype fromRight = integerCount - k;
                    // Under "000-0000" the number 5551234 gives "555-1234". With 15551234 there
                    // are 8 digits for 7 codes, so the first code starts at position 1, takes the
                    // first two digits, and the result is "1555-1234". A negative position means
                    // that there are fewer digits than codes, which # codes allow, and writes
                    // nothing.
                    const qsizetype at = integerText.size() - fromRight;
                    if (k == 0 && at > 0)
                        out += integerText.left(at + 1);
                    else if (at >= 0)
                        out += integerText.at(at);
                }
            } else if (i < fractionEnd) {
                const int k = slot[std::size_t(i)];
                if (k < fractionText.size())
                    out += fractionText.at(k);
            }
            // Digit codes of the exponent pass through without output, since the Exponent token
            // has already written their digits.
            break;
        }
        }
    }
    return out;
}

QString renderNumberSections(const QStringList &sections, const NumberDigits &number,
                             const RegionalSettings &r) {
    // The section is chosen by the value before rounding: only an exact zero takes the third one,
    // and an empty section falls back to the first. The second section receives the magnitude
    // without a sign and supplies its own marking: -1.5 under "0.00;(0.00)" gives "(1.50)". The
    // first section gets a minus only when a digit other than zero is shown.
    bool shown = false;
    if (number.isZero() && sections.size() >= 3 && !sections.at(2).isEmpty())
        return renderNumber(sections.at(2), number, r, shown);
    if (number.negative && sections.size() >= 2 && !sections.at(1).isEmpty())
        return renderNumber(sections.at(1), number.abs(), r, shown);
    const QString text = renderNumber(sections.at(0), number.abs(), r, shown);
    return number.negative && shown ? r.negative + text : text;
}

// ------------------------------------------------------------------- texts

// "<" and ">" change the letter case of the characters that fill the
// placeholders after them (of the whole text when the pattern has no
// placeholder, the text then standing after every code); literals keep theirs.
enum class LetterCase { Keep, Lower, Upper };

QString inCase(const QString &text, LetterCase mode) {
    switch (mode) {
    case LetterCase::Lower:
        return text.toLower();
    case LetterCase::Upper:
        return text.toUpper();
    case LetterCase::Keep:
        break;
    }
    return text;
}

// Parses the section into tokens, then hands out the characters of the value to the placeholders.
// Each token remembers the letter case in force where it stood, so "<@>@" turns "AB" into "aB".
QString renderText(const QString &section, const QString &value) {
    struct Token {
        bool placeholder;
        QChar code;
        QString text;
        LetterCase mode;
    };
    std::vector<Token> tokens;
    bool leftToRight = false;
    LetterCase mode = LetterCase::Keep;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            tokens.push_back({false, {}, section.mid(i + 1, stop - i - 1), mode});
            i = stop;
        } else if (c == u'\\') {
            if (i + 1 < section.size())
                tokens.push_back({false, {}, section.mid(++i, 1), mode});
        } else if (c == u'@' || c == u'&') {
            tokens.push_back({true, c, {}, mode});
        } else if (c == u'<') {
            mode = LetterCase::Lower;
        } else if (c == u'>') {
            mode = LetterCase::Upper;
        } else if (c == u'!') {
            leftToRight = true;
        } else {
            tokens.push_back({false, {}, QString(c), mode});
        }
    }
    qsizetype placeholders = 0;
    for (const Token &t : tokens)
        placeholders += t.placeholder ? 1 : 0;
    if (placeholders == 0) {
        QString out;
        for (const Token &t : tokens)
            out += t.text;
        return out + inCase(value, mode);
    }
    // Placeholders take one character each, from the right unless "!" asks
    // for the left, so that a short text leaves the first ones blank. A text
    // longer than the placeholders fills them from the left either way, the
    // characters left over following the last one in its letter case.
    std::vector<QString> filled(tokens.size());
    const qsizetype n = value.size();
    if (n > placeholders)
        leftToRight = true;
    // Filling from the left, next is the index of the coming character; from the right it is one
    // past it, hence the increment after use and the decrement before. For "ab", "@@@" gives "
    // ab", "!@@@" gives "ab " and "&&&" gives "ab" without a blank.
    qsizetype next = leftToRight ? 0 : n, outer = -1;
    for (std::size_t step = 0; step < tokens.size(); ++step) {
        const std::size_t k = leftToRight ? step : tokens.size() - 1 - step;
        const Token &t = tokens[k];
        if (!t.placeholder) {
            filled[k] = t.text;
            continue;
        }
        // Ends as the last placeholder visited. It is set at least once, because a section without
        // placeholders has returned above, so the index taken from it after the loop is valid.
        outer = qsizetype(k);
        if (leftToRight ? next < n : next > 0)
            filled[k] = inCase(value.at(leftToRight ? next++ : --next), t.mode);
        else if (t.code == u'@')
            filled[k] = QStringLiteral(" ");
    }
    const Token &last = tokens[std::size_t(outer)];
    // "abcd" under "@@" puts a and b into the two placeholders and appends "cd" to the second.
    if (leftToRight && next < n)
        filled[std::size_t(outer)] += inCase(value.mid(next), last.mode);
    else if (!leftToRight && next > 0)
        filled[std::size_t(outer)].prepend(inCase(value.left(next), last.mode));
    QString out;
    for (const QString &part : filled)
        out += part;
    return out;
}

// ----------------------------------------------------------- value kinds

std::optional<NumberDigits> asNumber(const Variant &value) {
    // An empty result comes only from a string that does not read as a number; other unsuitable
    // kinds raise an error. Callers rely on this when they answer an empty result with
    // value.stringRef(), which needs a string. Keep it so when adding a kind.
    switch (value.varType()) {
    case vbString: {
        // A number text on all its digits: an engine's exact number may
        // come as text, and a double keeps 15.
        if (const auto d = parseNumberDigits(value.stringRef()))
            return *d;
        const auto v = parseNumberText(value.stringRef());
        if (!v)
            return std::nullopt;
        return NumberDigits::fromDouble(*v);
    }
    case vbDate:
        return NumberDigits::fromDouble(value.date().days);
    default:
        if (value.isEmpty() || value.isNumeric())
            return NumberDigits::fromVariant(value);
        raiseError(13);
    }
}

std::optional<Date> asDate(const Variant &value) {
    // Follows the contract of asNumber: only a string can give an empty result, and other kinds
    // are left to CDate. A string is tried as a date text first and then as a number, which CDate
    // converts.
    if (value.isString()) {
        if (const auto d = parseDateText(value.stringRef()))
            return d;
        if (const auto v = parseNumberText(value.stringRef()))
            return CDate(Variant(*v));
        return std::nullopt;
    }
    return CDate(value);
}

QString plainText(const Variant &value) {
    return CStr(value);
}

std::optional<QString> named(const Variant &value, const QString &name, const RegionalSettings &r) {
    // Gives no result for an unknown name, after which Format reads the pattern as codes. Names
    // have to be tried first, because "Yes/No" or "Short Date" would otherwise count as date
    // codes. Letter case and surrounding blanks do not matter.
    const QString key = name.trimmed().toLower();
    // The flag custom tells the two pattern languages apart: format codes go to renderDate,
    // regional pictures to renderPicture. The week arguments are constants, since none of the
    // custom patterns below contains a week code.
    auto dateBy = [&](const QString &picture, bool custom) -> QString {
        const auto d = asDate(value);
        if (!d)
            return value.stringRef();
        if (custom)
            return renderDate(picture, *d, vbSunday, vbFirstJan1, r);
        return renderPicture(picture, splitDate(*d), r);
    };
    auto numberBy = [&](const QString &pattern) -> QString {
        const auto n = asNumber(value);
        if (!n)
            return value.stringRef();
        return renderNumberSections(QStringList{pattern}, *n, r);
    };
    auto words = [&](const char *yes, const char *no) -> QString {
        const auto n = asNumber(value);
        if (!n)
            return value.stringRef();
        return QString::fromLatin1(n->isZero() ? no : yes);
    };
    if (key == u"general date") {
        const auto d = asDate(value);
        return d ? generalDate(*d, r) : value.stringRef();
    }
    if (key == u"long date")
        return dateBy(r.longDatePicture, false);
    if (key == u"medium date")
        return dateBy(QStringLiteral("dd-mmm-yy"), true);
    if (key == u"short date")
        return dateBy(r.shortDatePicture, false);
    if (key == u"long time")
        return dateBy(r.timePicture, false);
    // Without an AM text in the settings the pattern has no designator, so renderDate keeps to the
    // 24-hour clock.
    if (key == u"medium time")
        return dateBy(r.amText.isEmpty() ? QStringLiteral("hh:nn") : QStringLiteral("hh:nn AMPM"),
                      true);
    if (key == u"short time")
        return dateBy(QStringLiteral("hh:nn"), true);
    if (key == u"general number") {
        const auto n = asNumber(value);
        if (!n)
            return value.stringRef();
        const VbVarType type = value.varType();
        // A single carries about 7 significant decimal digits and a double 15. Showing more would
        // bring out binary noise: 0.1 held as a single reads 0.100000001490116 at 15 digits.
        const int digits =
            type == vbSingle ? 7 : (type == vbCurrency || type == vbDecimal ? PlainDigits : 15);
        return generalNumberText(*n, r.decimal, digits);
    }
    if (key == u"currency") {
        // FormatCurrency raises an error for a string that is no number, while the named formats
        // hand such a string back unchanged, so it is caught before the call.
        if (value.isString() && !parseNumberText(value.stringRef()))
            return value.stringRef();
        return FormatCurrency(value);
    }
    if (key == u"fixed")
        return numberBy(QStringLiteral("0.00"));
    if (key == u"standard")
        return numberBy(QStringLiteral("#,##0.00"));
    if (key == u"percent")
        return numberBy(QStringLiteral("0.00%"));
    if (key == u"scientific")
        return numberBy(QStringLiteral("0.00E+00"));
    if (key == u"yes/no")
        return words("Yes", "No");
    if (key == u"true/false")
        return words("True", "False");
    if (key == u"on/off")
        return words("On", "Off");
    return std::nullopt;
}

// Shared by FormatNumber, FormatCurrency and FormatPercent: the magnitude's
// text with the chosen digits, leading zero and grouping.
QString amountText(const NumberDigits &magnitude, int digits, bool leading, bool group,
                   const RegionalSettings &r) {
    // Rounds before splitting, so that a carry reaches the integer part: 999.999 at two digits has
    // the whole part 1000. Below 1 the whole part is empty, which is where leading matters: 0.5
    // gives "0.50" with it and ".50" without.
    const NumberDigits v = magnitude.rounded(digits);
    QString whole = QString::fromLatin1(v.integerPart());
    if (whole.isEmpty() && leading)
        whole = QStringLiteral("0");
    if (group)
        whole = groupDigits(whole, r.group);
    if (digits > 0)
        whole += r.decimal + QString::fromLatin1(v.fractionPart(digits));
    return whole;
}

NumberDigits numberArgument(const Variant &value) {
    // Stricter than asNumber: Null or a string that does not read as a number raises error 13
    // instead of leaving the caller to show the text.
    if (value.isNull())
        raiseError(13);
    if (value.isString()) {
        const auto v = parseNumberText(value.stringRef());
        if (!v)
            raiseError(13);
        return NumberDigits::fromDouble(*v);
    }
    const auto n = asNumber(value);
    if (!n)
        raiseError(13);
    return *n;
}

// Reads an option of the Format functions: the default marker gives the caller's fallback, the two
// truth values stand for themselves, and any other number raises error 5.
bool tristate(int value, bool fallback) {
    if (value == vbUseDefault)
        return fallback;
    if (value != vbTrue && value != vbFalse)
        raiseError(5);
    return value == vbTrue;
}

QString numberWithOptions(const NumberDigits &n, int digits, int includeLeadingDigit,
                          int useParensForNegativeNumbers, int groupDigits) {
    if (digits < -1)
        raiseError(5);
    const auto settings = regionalSettings();
    // Here -1 asks for the default, which is a fixed two decimals; FormatCurrency takes its
    // default from the regional settings.
    const int places = digits == -1 ? 2 : digits;
    const bool parens = tristate(useParensForNegativeNumbers, false);
    const QString text = amountText(n.abs(), places, tristate(includeLeadingDigit, true),
                                    tristate(groupDigits, true), *settings);
    // The sign is judged on the rounded amount, so -0.001 at two places gives "0.00" without minus
    // or parentheses.
    if (!n.negative || n.abs().rounded(places).isZero())
        return text;
    return parens ? u'(' + text + u')' : settings->negative + text;
}

} // namespace

namespace {

// A picture of the regional settings with the milliseconds as a literal
// after its seconds (after its minutes, with the seconds, where it shows
// none).
QString withFraction(const QString &picture, const QString &fraction) {
    // Remembers the position behind the last unquoted s or m, so the insertion follows the whole
    // run: with "123", "h:mm:ss tt" becomes "h:mm:ss'.123' tt" and "HH:mm" becomes
    // "HH:mm:ss'.123'". The quotes make renderPicture copy the fraction as it stands. A picture
    // with neither letter comes back unchanged.
    qsizetype seconds = -1, minutes = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < picture.size(); ++i) {
        const QChar c = picture.at(i);
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u's')
            seconds = i + 1;
        else if (!quoted && c == u'm')
            minutes = i + 1;
    }
    if (seconds >= 0)
        return picture.left(seconds) + QStringLiteral("'.") + fraction + u'\'' +
               picture.mid(seconds);
    if (minutes >= 0)
        return picture.left(minutes) + QStringLiteral(":ss'.") + fraction + u'\'' +
               picture.mid(minutes);
    return picture;
}

} // namespace

QString scaledNumberPattern(int scale) {
    // The 0 codes force the decimals of the scale, and the # codes let further ones appear only
    // when they are not zero: at scale 2, 1.5 shows as "1.50". Clamping keeps both repeat counts
    // from going negative.
    scale = std::clamp(scale, 0, MaxShownDecimals);
    return QStringLiteral("0.") + QString(scale, u'0') + QString(MaxShownDecimals - scale, u'#');
}

QString generalDateTextToTheMillisecond(Date date) {
    // Shows the date as its whole second plus the remaining milliseconds, so that the time picture
    // of the settings can be used with the milliseconds inserted as a literal.
    const Date whole = wholeSecond(date);
    if (!isValidDate(date))
        return generalDateText(whole);
    // A day has 86400000 milliseconds. Both values are rounded to whole milliseconds before the
    // subtraction, so the result is an exact integer and not a difference of two inexact doubles.
    const std::int64_t ms =
        std::llround(linearDays(date) * 86400000.0) - std::llround(linearDays(whole) * 86400000.0);
    // Without a remainder between 1 and 999 there is no fraction to show, and the ordinary text is
    // used.
    if (ms <= 0 || ms >= 1000)
        return generalDateText(whole);
    const std::shared_ptr<const RegionalSettings> settings = regionalSettings();
    const DateParts p = splitDate(whole);
    const QString time =
        renderPicture(withFraction(settings->timePicture,
                                   QStringLiteral("%1").arg(int(ms), 3, 10, QLatin1Char('0'))),
                      p, *settings);
    // Day zero shows the time alone. Any other day is followed by the time even just after
    // midnight, where generalDate would drop it, because the milliseconds would be lost otherwise.
    if (std::trunc(date.days) == 0)
        return time;
    return renderPicture(settings->shortDatePicture, p, *settings) + u' ' + time;
}

std::optional<QString> engineTextOfGeneralDate(const QString &typed) {
    // Asks for a time with seconds followed by a point or comma and four to nine digits; a text
    // with three or fewer gives no result. Being static, the expression is built once.
    static const QRegularExpression fraction(
        QStringLiteral("(\\d:\\d{2}:\\d{2})[.,](\\d{4,9})\\b"));
    const QRegularExpressionMatch m = fraction.match(typed);
    if (!m.hasMatch())
        return std::nullopt;
    QString rest = typed;
    // Removes the separator and the digits but keeps what follows: "3:04:05.1234567 PM" becomes
    // "3:04:05 PM", which CDate can read. The digits are put back from the typed text as
    // "15:04:05.1234567", since a day count in a double could not hold them all.
    rest.remove(m.capturedEnd(1), m.capturedEnd(2) - m.capturedEnd(1));
    Date date;
    try {
        date = CDate(Variant(rest.trimmed()));
    } catch (const VbError &) {
        // A text that CDate refuses means no result here, not an error for the caller.
        return std::nullopt;
    }
    const QDateTime at = toQDateTime(date);
    const QString time = at.time().toString(QStringLiteral("HH:mm:ss.")) + m.captured(2);
    if (std::trunc(date.days) == 0)
        return time;
    return at.date().toString(QStringLiteral("yyyy-MM-dd ")) + time;
}

QString generalDateTextOfEngineText(const QString &text) {
    // The opposite direction of engineTextOfGeneralDate. Only a text wholly of this shape, such as
    // "2024-03-05 06:07:08.123456" or the time part alone, is translated; others are returned as
    // they came.
    static const QRegularExpression shape(QStringLiteral(
        "^(?:(\\d{4})-(\\d{2})-(\\d{2}) )?(\\d{2}):(\\d{2}):(\\d{2})\\.(\\d{1,9})$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return text;
    const bool withDay = !m.captured(1).isEmpty();
    // A text without a day gets day zero of Date, and only its time is shown in the end.
    const QDate day =
        withDay ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
                : QDate(1899, 12, 30);
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // A year a date does not show, or no time of day, stays the engine's.
    if (!day.isValid() || !time.isValid() || day.year() < 100 || day.year() > 9999)
        return text;
    // Days since day zero plus the elapsed part of the day: 1900-01-01 06:00:00 gives 2.25. The
    // fraction of the second stays out of the double and enters the picture as text, so its digits
    // appear as written.
    const Date whole{double(QDate(1899, 12, 30).daysTo(day)) +
                     time.msecsSinceStartOfDay() / 86400000.0};
    const std::shared_ptr<const RegionalSettings> settings = regionalSettings();
    const DateParts p = splitDate(whole);
    const QString shown =
        renderPicture(withFraction(settings->timePicture, m.captured(7)), p, *settings);
    if (!withDay)
        return shown;
    return renderPicture(settings->shortDatePicture, p, *settings) + u' ' + shown;
}

QString generalDateText(Date date) {
    // A column of dates shows the same few values row after row: the last
    // text is kept with the settings it was made for.
    struct Last {
        // Holding the settings alive keeps their address from being reused by a later object;
        // otherwise the comparison of pointers below could take new settings for the old ones.
        std::shared_ptr<const RegionalSettings> settings;
        std::uint64_t bits = 0; // the date's double, bit for bit
        QString text;
    };
    // Each thread has its own entry, so no lock is needed.
    thread_local Last last;
    std::shared_ptr<const RegionalSettings> settings = regionalSettings();
    // Comparing bits instead of values keeps 0.0 and -0.0 apart and lets a NaN match itself.
    const auto bits = std::bit_cast<std::uint64_t>(date.days);
    if (settings != last.settings || bits != last.bits || last.text.isNull()) {
        // Must run before the settings are moved away below. If it throws, the previous entry
        // stays complete.
        last.text = generalDate(date, *settings);
        last.settings = std::move(settings);
        last.bits = bits;
    }
    return last.text;
}

// The result is either Null or a string, on which FormatText relies. Null comes back only for a
// Null value whose pattern has no section to show it.
Variant Format(const Variant &value, const QString &pattern, int firstDayOfWeek,
               int firstWeekOfYear) {
    if (value.isObject() || value.isArray())
        raiseError(13);
    if (firstDayOfWeek < vbUseSystemDayOfWeek || firstDayOfWeek > vbSaturday ||
        firstWeekOfYear < vbUseSystem || firstWeekOfYear > vbFirstFullWeek)
        raiseError(5); // whatever the pattern, as the run-time checks its arguments first
    const auto settings = regionalSettings();
    const RegionalSettings &r = *settings;
    if (pattern.isEmpty())
        return value.isNull() ? Variant(Null) : Variant(plainText(value));
    // Null skips the names. A name is then classified like any pattern, has too few sections for
    // Null, and so ends in a Null result.
    if (!value.isNull())
        if (const auto text = named(value, pattern, r))
            return *text;

    const QStringList sections = splitSections(pattern);
    const Kind kind = classify(pattern);
    if (kind == Kind::Text) {
        // Null, an empty string and an Empty value take the second section of a text pattern:
        // "@@;none" shows "none". Without that section Null stays Null, while the other two go on
        // to the first section, where "@@" gives two blanks.
        if (value.isNull() || (value.isString() && value.stringRef().isEmpty()) ||
            value.isEmpty()) {
            if (sections.size() >= 2)
                return renderText(sections.at(1), QString());
            if (value.isNull())
                return Variant(Null);
        }
        return renderText(sections.at(0), plainText(value));
    }
    if (value.isNull()) {
        // The fourth section is the one for Null, and it is usually literal text: "0;;;none" gives
        // "none". It is passed as a list of its own, so that renderNumberSections takes it as the
        // first section.
        if (sections.size() >= 4)
            return renderNumberSections(QStringList{sections.at(3)}, NumberDigits{}, r);
        return Variant(Null);
    }
    if (kind == Kind::Date) {
        const auto d = asDate(value);
        if (!d)
            return value.stringRef();
        // A date pattern uses its first section only, whatever follows the semicolon.
        return renderDate(sections.at(0), *d, firstDayOfWeek, firstWeekOfYear, r);
    }
    // Number patterns and purely literal ones end here. A string that is no number is returned
    // unchanged instead of raising an error.
    const auto n = asNumber(value);
    if (!n)
        return value.stringRef();
    return renderNumberSections(sections, *n, r);
}

QString FormatText(const Variant &value, const QString &pattern, int firstDayOfWeek,
                   int firstWeekOfYear) {
    const Variant v = Format(value, pattern, firstDayOfWeek, firstWeekOfYear);
    return v.isNull() ? QString() : v.stringRef();
}

QString FormatNumber(const Variant &value, int digits, int includeLeadingDigit,
                     int useParensForNegativeNumbers, int groupDigits) {
    // The value is converted before the options are checked, so an unreadable value raises error
    // 13 even when digits is out of range too. FormatCurrency checks digits first and raises error
    // 5 in that case.
    return numberWithOptions(numberArgument(value), digits, includeLeadingDigit,
                             useParensForNegativeNumbers, groupDigits);
}

QString FormatPercent(const Variant &value, int digits, int includeLeadingDigit,
                      int useParensForNegativeNumbers, int groupDigits) {
    // Multiplies by 100 before rounding, so the decimals are those of the percentage: 0.1236 gives
    // 12.36 at two places. The percent sign is added last and stands outside any parentheses, as
    // in "(12.36)%".
    return numberWithOptions(numberArgument(value).shifted(2), digits, includeLeadingDigit,
                             useParensForNegativeNumbers, groupDigits) +
           regionalSettings()->percent;
}

QString FormatCurrency(const Variant &value, int digits, int includeLeadingDigit,
                       int useParensForNegativeNumbers, int groupDigits) {
    if (digits < -1)
        raiseError(5);
    const auto settings = regionalSettings();
    const RegionalSettings &r = *settings;
    const NumberDigits n = numberArgument(value);
    const int places = digits == -1 ? r.currencyDigits : digits;
    // An opening parenthesis in the regional negative prefix tells that the settings write
    // negative amounts in parentheses, which is then the default for the option.
    const bool localeParens = r.currencyNegativePrefix.contains(u'(');
    const bool parens = tristate(useParensForNegativeNumbers, localeParens);
    const QString amount = amountText(n.abs(), places, tristate(includeLeadingDigit, true),
                                      tristate(groupDigits, true), r);
    if (!n.negative || n.abs().rounded(places).isZero())
        return r.currencyPositivePrefix + amount + r.currencyPositiveSuffix;
    // The regional negative form serves when it agrees with the option. Otherwise the positive
    // form is wrapped: for -1.5 with "$" as positive prefix and "($" as negative one, the default
    // uses the regional form, while vbFalse gives the minus sign followed by "$1.50".
    if (parens == localeParens)
        return r.currencyNegativePrefix + amount + r.currencyNegativeSuffix;
    if (parens)
        return u'(' + r.currencyPositivePrefix + amount + r.currencyPositiveSuffix + u')';
    return r.negative + r.currencyPositivePrefix + amount + r.currencyPositiveSuffix;
}

QString FormatDateTime(const Variant &date, int namedFormat) {
    const auto settings = regionalSettings();
    const RegionalSettings &r = *settings;
    if (date.isNull())
        raiseError(13);
    const Date d = CDate(date);
    switch (namedFormat) {
    case vbGeneralDate:
        return generalDate(d, r);
    case vbLongDate:
        return renderPicture(r.longDatePicture, splitDate(d), r);
    case vbShortDate:
        return renderPicture(r.shortDatePicture, splitDate(d), r);
    case vbLongTime:
        return renderPicture(r.timePicture, splitDate(d), r);
    case vbShortTime:
        // This is a regional picture, so mm means minutes and the colon is copied as it is. The
        // named format "Short Time" goes through renderDate instead and writes the regional time
        // separator.
        return renderPicture(QStringLiteral("HH:mm"), splitDate(d), r);
    default:
        raiseError(5);
    }
}

} // namespace vb

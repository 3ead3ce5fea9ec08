/*
 * Reads a typed date, time or both into a date value, following the user's regional settings. The
 * text is first cut into tokens; one pass over these takes out the time, the month name and the
 * day names and leaves the bare numbers. Their count, their written length and the locale's date
 * order then decide which is the day, the month and the year. The parts are checked against the
 * calendar before they become a day count with the time as its fraction. A text that does not fit
 * at some stage gives nothing, without raising an error.
 */
#include "platform/vb/datetext.h"

#include "platform/vb/datetime.h"
#include "platform/vb/regional.h"

#include <QDate>

#include <cmath>

#include <vector>

namespace vb {

namespace {

// The text is kept beside the value because the count of written digits matters later, for years
// and for fractions of a second. The value is filled in for numbers only.
struct Token {
    enum Kind { Number, Word, Separator, Colon } kind;
    QString text;
    int value = 0;
};

// Cuts the text into tokens and drops the blanks. An unknown character sets ok to false, while a
// blank text leaves it true with no tokens, so the caller has to test both.
std::vector<Token> tokenize(const QString &text, const QString &dateSeparator, bool &ok) {
    std::vector<Token> tokens;
    ok = true;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c.isDigit()) {
            qsizetype j = i;
            while (j < text.size() && text.at(j).isDigit())
                ++j;
            // Nine digits always fit an int; a tenth could overflow it.
            if (j - i > 9) {
                ok = false;
                return {};
            }
            const QString digits = text.mid(i, j - i);
            tokens.push_back({Token::Number, digits, digits.toInt()});
            i = j;
            continue;
        }
        if (c.isLetter()) {
            qsizetype j = i;
            while (j < text.size() && (text.at(j).isLetter() || text.at(j) == u'.'))
                ++j;
            QString word = text.mid(i, j - i);
            // "Dec." and "a.m." style abbreviations keep their points.
            tokens.push_back({Token::Word, word});
            i = j;
            continue;
        }
        if (c == u':') {
            tokens.push_back({Token::Colon, QString(c)});
            ++i;
            continue;
        }
        // The four usual marks separate in each locale, and the locale's own separator is accepted
        // beside them. A colon never gets this far, as it was taken above for times.
        if (c == u'/' || c == u'-' || c == u'.' || c == u',' ||
            (!dateSeparator.isEmpty() && text.mid(i, dateSeparator.size()) == dateSeparator)) {
            const qsizetype n =
                c == u'/' || c == u'-' || c == u'.' || c == u',' ? 1 : dateSeparator.size();
            tokens.push_back({Token::Separator, text.mid(i, n)});
            i += n;
            continue;
        }
        ok = false;
        return {};
    }
    return tokens;
}

// Brings a word to a form for comparing, without case or closing points, so that "Dec." equals
// "dec".
QString fold(const QString &s) {
    QString f = s.toCaseFolded();
    while (f.endsWith(u'.'))
        f.chop(1);
    return f;
}

// Returns 1 to 12, or 0 for no month. The locale's full and short names are tried first and must
// match whole. English names serve as a fallback in each locale, from three letters up, so "sept"
// is 9 while "ma" is nothing.
int monthOfWord(const QString &word, const RegionalSettings &r) {
    static const char *const english[] = {"january",   "february", "march",    "april",
                                          "may",       "june",     "july",     "august",
                                          "september", "october",  "november", "december"};
    const QString w = fold(word);
    if (w.isEmpty())
        return 0;
    for (int m = 0; m < 12; ++m) {
        if (w == fold(r.monthNames.at(m)) || w == fold(r.monthAbbreviations.at(m)))
            return m + 1;
    }
    for (int m = 0; m < 12; ++m) {
        const QString name = QString::fromLatin1(english[m]);
        if (w.size() >= 3 && name.startsWith(w))
            return m + 1;
    }
    return 0;
}

// The day name is only recognised, not compared with the date: "Monday 24 December 2023" is
// accepted although that day was a Sunday.
bool isDayWord(const QString &word, const RegionalSettings &r) {
    static const char *const english[] = {"sunday",   "monday", "tuesday", "wednesday",
                                          "thursday", "friday", "saturday"};
    const QString w = fold(word);
    for (int d = 0; d < 7; ++d) {
        if (w == fold(r.dayNames.at(d)) || w == fold(r.dayAbbreviations.at(d)))
            return true;
        const QString name = QString::fromLatin1(english[d]);
        if (w.size() >= 3 && name.startsWith(w))
            return true;
    }
    return false;
}

// 1 AM, 2 PM, 0 neither.
int designatorOf(const QString &word, const RegionalSettings &r) {
    // Points are removed everywhere and not just at the end, so that "a.m." becomes "am".
    QString w = word.toCaseFolded();
    w.remove(u'.');
    if (w == u"am" || w == u"a" || (!r.amText.isEmpty() && w == fold(r.amText).remove(u'.')))
        return 1;
    if (w == u"pm" || w == u"p" || (!r.pmText.isEmpty() && w == fold(r.pmText).remove(u'.')))
        return 2;
    return 0;
}

// The length is the count of digits as written; it tells a two-digit year such as "24" from the
// longer "024".
struct DateNumber {
    int value;
    int length;
};

// An index past the end gives false, so callers may ask about the next token without a test of
// their own.
bool isPoint(const std::vector<Token> &tokens, std::size_t i) {
    return i < tokens.size() && tokens[i].kind == Token::Separator && tokens[i].text == u".";
}

// The numbers of a run joined by points, from token i: "2.5" gives 2 and 5.
std::vector<int> pointedRun(const std::vector<Token> &tokens, std::size_t i) {
    // Token i must be a number. A point without a number behind it ends the run and is left to the
    // caller.
    std::vector<int> run{tokens[i].value};
    while (isPoint(tokens, i + 1) && i + 2 < tokens.size() && tokens[i + 2].kind == Token::Number) {
        run.push_back(tokens[i + 2].value);
        i += 2;
    }
    return run;
}

bool isSeparator(const Token &t) {
    return t.kind == Token::Separator;
}

// Only one or two written digits are placed in a century. "024" stays the year 24, which the final
// check then refuses.
int yearOf(const DateNumber &n) {
    return n.length <= 2 ? windowYear(n.value) : n.value;
}

} // namespace

std::optional<Date> parseDateText(const QString &text) {
    const auto settings = regionalSettings();
    const RegionalSettings &r = *settings;
    bool ok = false;
    const std::vector<Token> tokens = tokenize(text, r.dateSeparator, ok);
    if (!ok || tokens.empty())
        return std::nullopt;
    // A separator stands between parts: "-1.1" and "1.1-" are no dates. Only
    // a point that separates dates may close one ("24.12.").
    const bool pointSeparatesDates = r.dateSeparator == u".";
    if (isSeparator(tokens.front()) ||
        (isSeparator(tokens.back()) &&
         !(pointSeparatesDates && isPoint(tokens, tokens.size() - 1))))
        return std::nullopt;

    std::vector<DateNumber> numbers;
    // Remembers how many date numbers came before the time, so that a date split around the time
    // can be told afterwards.
    std::size_t numbersBeforeTime = 0;
    int month = 0;
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0, milliseconds = 0, designator = 0;

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.kind == Token::Number) {
            // A number becomes the hour only through what follows it, a colon or an am/pm word, so
            // the next token is looked at first.
            const bool timeFollows = i + 1 < tokens.size() && tokens[i + 1].kind == Token::Colon;
            const bool designatorFollows = i + 1 < tokens.size() &&
                                           tokens[i + 1].kind == Token::Word &&
                                           designatorOf(tokens[i + 1].text, r) != 0;
            // Numbers joined by points, where the point separates no dates,
            // are a time: "2.5" is 02:05, "1.5.2" 01:05:02.
            if (!pointSeparatesDates && isPoint(tokens, i + 1)) {
                const std::vector<int> run = pointedRun(tokens, i);
                if (run.size() > 1) {
                    if (hasTime || run.size() > 3)
                        return std::nullopt;
                    hasTime = true;
                    numbersBeforeTime = numbers.size();
                    hour = run[0];
                    minute = run[1];
                    second = run.size() > 2 ? run[2] : 0;
                    // This also turns away dates written with points in such a locale:
                    // "24.12.2023" would need an hour of 24.
                    if (hour > 23 || minute > 59 || second > 59)
                        return std::nullopt;
                    // A run of n numbers covers 2n - 1 tokens and the loop adds the last step
                    // itself: "1.5.2" has five tokens, so i moves by four.
                    i += 2 * (run.size() - 1);
                    continue;
                }
            }
            if (timeFollows || designatorFollows) {
                if (hasTime)
                    return std::nullopt;
                hasTime = true;
                numbersBeforeTime = numbers.size();
                hour = t.value;
                // Without a colon, as in "3 pm", minute and second stay 0.
                if (timeFollows) {
                    if (i + 2 >= tokens.size() || tokens[i + 2].kind != Token::Number)
                        return std::nullopt;
                    minute = tokens[i + 2].value;
                    i += 2;
                    if (i + 2 < tokens.size() && tokens[i + 1].kind == Token::Colon &&
                        tokens[i + 2].kind == Token::Number) {
                        second = tokens[i + 2].value;
                        i += 2;
                        // Fractions of a second, as databases write them, to
                        // the millisecond a date keeps; finer ones would be
                        // lost.
                        if (i + 2 < tokens.size() && tokens[i + 1].text == u"." &&
                            tokens[i + 2].kind == Token::Number) {
                            if (tokens[i + 2].text.size() > 3)
                                return std::nullopt;
                            // The digits are read as a decimal fraction, so ".5" is 500 ms and
                            // ".05" is 50 ms. Rounding is needed because the product can fall just
                            // short of a whole number.
                            milliseconds = int(std::lround(
                                QStringLiteral("0.%1").arg(tokens[i + 2].text).toDouble() * 1000));
                            i += 2;
                        }
                    }
                }
                continue;
            }
            // What no time has claimed belongs to the date; its role is settled once all the
            // numbers are known.
            numbers.push_back({t.value, int(t.text.size())});
            continue;
        }
        if (t.kind == Token::Word) {
            if (const int d = designatorOf(t.text, r)) {
                // The am/pm word must follow its hour, and only one is taken: "am 3" is refused.
                if (!hasTime || designator)
                    return std::nullopt;
                designator = d;
                continue;
            }
            if (const int m = monthOfWord(t.text, r)) {
                if (month)
                    return std::nullopt;
                month = m;
                continue;
            }
            if (isDayWord(t.text, r))
                continue;
            return std::nullopt;
        }
        // The colons of a time were skipped together with its numbers, so one met here stands
        // alone, as in ":30".
        if (t.kind == Token::Colon)
            return std::nullopt;
        // separators between the parts of a date
    }

    // A date's numbers on both sides of a time ("1 2 am 3") are no date.
    if (hasTime && numbersBeforeTime > 0 && numbers.size() > numbersBeforeTime)
        return std::nullopt;
    if (hasTime) {
        if (designator) {
            // On the 12-hour clock 12 am is hour 0 and 12 pm stays 12, while 3 pm becomes 15. An
            // hour above 12 with am or pm is refused.
            if (hour < 0 || hour > 12)
                return std::nullopt;
            if (designator == 1 && hour == 12)
                hour = 0;
            else if (designator == 2 && hour < 12)
                hour += 12;
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
    }

    int year = 0, day = 0;
    bool hasDate = false;
    // A date written without a year takes the current one from the system clock, so the same text
    // can give another date next year.
    const int currentYear = QDate::currentDate().year();
    if (month) {
        hasDate = true;
        // With a month name, a lone number is a day where it can be one: "Dec 24" is the 24th of
        // this year, while "Dec 2023" and "Dec 45" mean the first of that month.
        if (numbers.size() == 1) {
            if (numbers[0].length >= 3 || numbers[0].value > 31) {
                year = yearOf(numbers[0]);
                day = 1;
            } else {
                day = numbers[0].value;
                year = currentYear;
            }
        } else if (numbers.size() == 2) {
            // Three or more digits mark a year in front, as in "2023 Dec 24"; otherwise the day
            // comes first and the year second, for "24 Dec 2023" and "Dec 24 2023" alike.
            if (numbers[0].length >= 3) {
                year = yearOf(numbers[0]);
                day = numbers[1].value;
            } else {
                day = numbers[0].value;
                year = yearOf(numbers[1]);
            }
        } else {
            return std::nullopt;
        }
    } else if (numbers.size() == 3) {
        hasDate = true;
        int m = 0, d = 0;
        // A first number that can be no day, or in month-first order no
        // month while the other two make a month and a day, is the year.
        const bool yearFirst =
            numbers[0].length >= 3 || numbers[0].value > 31 ||
            r.dateOrder == DateOrder::YearMonthDay ||
            (r.dateOrder == DateOrder::MonthDayYear && numbers[0].value > 12 &&
             numbers[1].value >= 1 && numbers[1].value <= 12 && numbers[2].length <= 2 &&
             numbers[2].value >= 1 &&
             numbers[2].value <= QDate(yearOf(numbers[0]), numbers[1].value, 1).daysInMonth());
        // In month-first order "13/2/5" has its year in front and is the 5th of February.
        // "13/2/30" does not, since February has no 30th; it goes to the last branch and, after
        // the swap below, is the 13th of February with 30 as its year.
        if (yearFirst) {
            year = yearOf(numbers[0]);
            m = numbers[1].value;
            d = numbers[2].value;
        } else if (r.dateOrder == DateOrder::DayMonthYear) {
            d = numbers[0].value;
            m = numbers[1].value;
            year = yearOf(numbers[2]);
        } else {
            m = numbers[0].value;
            d = numbers[1].value;
            year = yearOf(numbers[2]);
        }
        // A month above 12 changes places with the day if the day can be a month, so "12/24/2023"
        // is the 24th of December in day-first order too.
        if (m > 12 && d <= 12)
            std::swap(m, d);
        month = m;
        day = d;
    } else if (numbers.size() == 2) {
        hasDate = true;
        DateNumber a = numbers[0], b = numbers[1];
        // From here on a is the number standing where the month belongs and b the one for the day,
        // so the branches below need not know the order.
        if (r.dateOrder == DateOrder::DayMonthYear)
            std::swap(a, b); // a month, b day
        // Both places are tested for a year because the swap moves it: in "12/2023" the year is b
        // in month-first order and a in day-first order.
        if (b.value > 31 || b.length >= 3) {
            // month and year
            month = a.value;
            year = yearOf(b);
            day = 1;
        } else if (a.value > 31 || a.length >= 3) {
            month = b.value;
            year = yearOf(a);
            day = 1;
        } else {
            month = a.value;
            day = b.value;
            if (month > 12 && day <= 12)
                std::swap(month, day);
            year = currentYear;
            // No such day this year: a month and a two-digit year, as "2 30"
            // is February 2030.
            if (month > 12 || day > QDate(year, month, 1).daysInMonth()) {
                // The numbers a and b are still as written, untouched by the swap of month and
                // day, so the one that can be a month is picked anew. The outcome may depend on
                // the current year: "2 29" is a day in a leap year, and otherwise February of the
                // year 29 stands for.
                const bool monthFirst = a.value >= 1 && a.value <= 12;
                const DateNumber &m = monthFirst ? a : b;
                month = m.value;
                year = yearOf(monthFirst ? b : a);
                day = 1;
            }
        }
    } else if (!numbers.empty()) {
        // A single number without a month name is no date, even beside a time; CDate may still
        // read it as a count of days.
        return std::nullopt;
    }

    // A day name alone, such as "Monday", passes the loop but gives neither part.
    if (!hasDate && !hasTime)
        return std::nullopt;
    double days = 0;
    if (hasDate) {
        // The month is tested first so that the length of the month is asked only for a real one.
        if (month < 1 || month > 12 || year < 100 || year > 9999 || day < 1 ||
            day > QDate(year, month, 1).daysInMonth())
            return std::nullopt;
        days = DateSerial(year, month, day).days;
    }
    if (hasTime) {
        // The time as a part of the day's 86400000 milliseconds: 15:00 is 54000000 of them, or
        // 0.625.
        const double fraction =
            ((hour * 3600 + minute * 60 + second) * 1000.0 + milliseconds) / 86400000.0;
        // Before day 0 the time is counted away from zero: day -2 at 06:00 is -2.25, not -1.75. A
        // time without a date lies on day 0.
        days = days < 0 ? days - fraction : days + fraction;
    }
    return Date{days};
}

} // namespace vb

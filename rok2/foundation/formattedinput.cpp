/*
 * Turns the text shown or typed in a formatted cell back into a value by running the display
 * format backwards. ValueFromDisplay settles the cases that need no pattern reading (true/false
 * formats, option lists, exact numbers, engine time texts) and passes the rest to
 * ParseFormattedInput. There the pattern is split into characters, grouped into elements, and
 * matched against the input by a Reader. When that fails, the run-time's own conversions get a
 * try, and then error 4 is raised with a message that marks where the reading stopped.
 */
#include "rok2/foundation/formattedinput.h"

#include "platform/com/stddataformat.h"
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"
#include "platform/vb/format.h"
#include "platform/vb/numberdigits.h"
#include "platform/vb/regional.h"
#include "rok2/foundation/optionslist.h"
#include "rok2/foundation/variantcompare.h"

#include <algorithm>
#include <optional>

namespace basZebGrid {

namespace {

// Code characters that exist only inside the parser.
constexpr QChar apCode(0xE001);
// Both codes lie in Unicode's private use area, so they do not collide with the letters and signs
// of an ordinary pattern.
constexpr QChar ampmCode(0xE002);

// One character of the pattern. A literal one came from quotes or after a backslash and is matched
// as it stands, even when it is a letter like d that would otherwise be a code.
struct PatternChar {
    QChar c;
    bool literal;
};

struct Element {
    QString text;
    bool literal;
};

// A failure that ends the reading, with the reason for the message.
struct ReadFailure {
    QString reason;
};

// Call it only below the try block of ParseFormattedInput, which catches ReadFailure and puts the
// reason into its message.
[[noreturn]] void fail(const char *reason) {
    throw ReadFailure{QString::fromLatin1(reason)};
}

// Removes the quotes and backslashes and flags what they protected. An unclosed quote makes the
// rest of the pattern literal, and a backslash at the very end is dropped.
std::vector<PatternChar> splitLiterals(const QString &pattern) {
    std::vector<PatternChar> out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'"') {
            const qsizetype close = pattern.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? pattern.size() : close;
            for (qsizetype j = i + 1; j < end; ++j)
                out.push_back({pattern[j], true});
            // Stops on the closing quote, which the loop's own step then passes.
            i = end;
        } else if (c == u'\\') {
            if (i + 1 < pattern.size())
                out.push_back({pattern[++i], true});
        } else {
            out.push_back({c, false});
        }
    }
    return out;
}

// The locale's pictures: H and h are both hours, m minutes, M months, t the
// AM/PM designator.
void convertLocaleNotation(std::vector<PatternChar> &chars) {
    for (PatternChar &p : chars) {
        if (p.literal)
            continue;
        // One chain per character, so that each is converted once: HH:mm becomes hh:nn and MM
        // becomes mm. In separate passes, a month turned from M to m could be turned on into
        // minutes.
        if (p.c == u'H')
            p.c = u'h';
        else if (p.c == u'm')
            p.c = u'n';
        else if (p.c == u'M')
            p.c = u'm';
        else if (p.c == u't' || p.c == u'T')
            p.c = apCode;
    }
}

// Replaces every AM/PM, then every A/P, among the code characters (any case).
void convertAmPm(std::vector<PatternChar> &chars) {
    // Works by index because erase and insert invalidate iterators. All characters of the word
    // must be codes; a single quoted one prevents the match.
    auto replace = [&](QLatin1StringView word, int codes) {
        for (std::size_t i = 0; i + word.size() <= chars.size();) {
            bool match = true;
            for (qsizetype k = 0; k < word.size(); ++k) {
                const PatternChar &p = chars[i + std::size_t(k)];
                if (p.literal || p.c.toUpper() != QChar(word[k]).toUpper()) {
                    match = false;
                    break;
                }
            }
            if (!match) {
                ++i;
                continue;
            }
            chars.erase(chars.begin() + std::ptrdiff_t(i),
                        chars.begin() + std::ptrdiff_t(i) + word.size());
            for (int k = 0; k < codes; ++k)
                chars.insert(chars.begin() + std::ptrdiff_t(i), PatternChar{apCode, false});
            // Steps over the codes just put in, so that they are not examined again.
            i += std::size_t(codes);
        }
    };
    // AM/PM leaves two codes side by side, just as tt in a locale's picture does, so elementsOf
    // turns both into the same ampmCode element.
    replace(QLatin1StringView("AM/PM"), 2);
    replace(QLatin1StringView("A/P"), 1);
}

// Merges equal neighbours only, and never a literal with a code. The picture #,##0.00 becomes the
// elements #, comma, ##, 0, point and 00.
std::vector<Element> elementsOf(const std::vector<PatternChar> &chars) {
    std::vector<Element> elements;
    for (const PatternChar &p : chars) {
        if (!elements.empty()) {
            Element &last = elements.back();
            if (p.literal && last.literal) {
                last.text += p.c;
                continue;
            }
            if (!p.literal && !last.literal && last.text[0] == p.c) {
                last.text += p.c;
                continue;
            }
        }
        elements.push_back({QString(p.c), p.literal});
    }
    // Two A/P codes in a row stand for the AM/PM code.
    for (Element &e : elements)
        if (!e.literal && e.text[0] == apCode && e.text.size() == 2)
            e.text = QString(ampmCode);
    return elements;
}

// The first date or number code decides at once, so "0 days" is a number although a d follows. The
// signs @ and & only suggest a string, and a later date or number code overrules them. Quoted
// characters do not count.
std::int32_t detectKind(const std::vector<PatternChar> &chars) {
    std::int32_t kind = KindUnknown;
    for (const PatternChar &p : chars) {
        if (p.literal)
            continue;
        switch (p.c.unicode()) {
        case u'd':
        case u'm':
        case u'y':
        case u'h':
        case u'n':
        case u's':
            return KindDate;
        case u'0':
        case u'#':
            return KindNumber;
        case u'@':
        case u'&':
            kind = KindString;
            break;
        default:
            break;
        }
    }
    return kind;
}

// Used only for the text of the error message.
QString kindWord(std::int32_t kind) {
    switch (kind) {
    case KindDate:
        return QStringLiteral("Date");
    case KindString:
        return QStringLiteral("String");
    case KindNumber:
        return QStringLiteral("Num");
    case KindCurrency:
        return QStringLiteral("Currency");
    default:
        return QStringLiteral("Unknown");
    }
}

// Walks the input along the elements and builds the value. It serves one read, since the date
// parts and position are not reset, and it keeps a reference to the input, which must outlive it.
// The position is public because the error message needs it after a failure.
class Reader {
public:
    Reader(const QString &input, std::int32_t kind) : m_input(input), m_kind(kind) {}

    // Positions count from 1, as the message shows them.
    qsizetype position = 1;

    vb::Variant read(std::vector<Element> elements) {
        if (m_kind == KindString)
            return readString(std::move(elements));
        for (const Element &e : elements) {
            // Without a known kind no code has a meaning, so the whole pattern must stand in the
            // input as it is.
            if (e.literal || m_kind == KindUnknown) {
                readLiteral(e.text);
                continue;
            }
            if (m_kind == KindDate) {
                readDateCode(e);
            } else if (m_kind == KindNumber || m_kind == KindCurrency) {
                // The first digit code hands over to readNumber, and the elements after it are not
                // compared. With $#,##0 and the input $1,250 the dollar sign is matched as a
                // literal, then # reads 1,250 in one go.
                const QChar c = e.text[0];
                if (c == u'0' || c == u'#' || c == u'.' || c == u',')
                    return readNumber();
                readLiteral(e.text);
            } else {
                readLiteral(e.text);
            }
        }
        if (m_kind == KindDate)
            return composeDate();
        return {};
    }

private:
    // The n characters at the position; the position moves only once they
    // have been read, so that a failure marks where they start.
    QString peek(qsizetype n) const {
        // Input that ends too early raises an error instead of giving a shorter text;
        // ParseFormattedInput catches it and uses its description as the reason.
        if (n < 0 || position - 1 + n > m_input.size())
            vb::raiseError(5);
        return m_input.mid(position - 1, n);
    }

    // Answers false outside the input, so callers may ask about the place after the last
    // character.
    bool digitAt(qsizetype pos) const // 1-based
    {
        return pos >= 1 && pos <= m_input.size() && m_input[pos - 1] >= u'0' &&
               m_input[pos - 1] <= u'9';
    }

    void readLiteral(const QString &text) {
        // The comparison is exact, case included. Past the end mid gives a shorter text, which
        // fails as well.
        if (m_input.mid(position - 1, text.size()) != text)
            fail("Literal not found");
        position += text.size();
    }

    std::int16_t readInt(qsizetype n) {
        // The conversion comes before the move: text that is no number raises here, and the
        // message marks the start of the number.
        const std::int16_t value = vb::CInt(vb::Variant(peek(n)));
        position += n;
        return value;
    }
    // Looks only at the second character: at the start of 7.12 it is a point, so one digit is
    // taken; in 12.7 it is a digit, so two are.
    qsizetype oneOrTwo() const { return digitAt(position + 1) ? 2 : 1; }

    // The first name that stands whole at the position; its index or -1.
    int readName(const QStringList &names) {
        for (int i = 0; i < names.size(); ++i) {
            const QString &name = names[i];
            // An empty entry is skipped because it would match at every position.
            if (!name.isEmpty() && m_input.mid(position - 1, name.size()) == name) {
                position += name.size();
                return i;
            }
        }
        return -1;
    }

    // Reads the input for one code. A single letter takes one or two digits, a doubled one exactly
    // two, and names must match the regional settings to the letter.
    void readDateCode(const Element &e) {
        const auto settings = vb::regionalSettings();
        const QChar c = e.text[0];
        const qsizetype n = e.text.size();
        if (c == u'd' && n <= 2) {
            m_day = readInt(n == 1 ? oneOrTwo() : 2);
        } else if (c == u'd' && (n == 3 || n == 4)) {
            // Monday first, as the names are tried.
            QStringList names = n == 4 ? settings->dayNames : settings->dayAbbreviations;
            names.move(0, names.size() - 1);
            // The weekday must be some valid name, but it is neither kept nor compared with the
            // date that is read.
            if (readName(names) < 0)
                fail("Unknown dayname");
        } else if (c == u'm' && n <= 2) {
            m_month = readInt(n == 1 ? oneOrTwo() : 2);
        } else if (c == u'm' && (n == 3 || n == 4)) {
            const int k = readName(n == 4 ? settings->monthNames : settings->monthAbbreviations);
            if (k < 0)
                fail("Unknown monthname");
            // The list counts from 0, months from 1.
            m_month = std::int16_t(k + 1);
        } else if (c == u'y' && (n == 2 || n == 4)) {
            // A two-digit year is kept as it is and left to DateSerial to interpret.
            m_year = readInt(n);
        } else if (c == u'h' && n <= 2) {
            m_hour = readInt(n == 1 ? oneOrTwo() : 2);
        } else if (c == u'n' && n <= 2) {
            m_minute = readInt(n == 1 ? oneOrTwo() : 2);
        } else if (c == u's' && n <= 2) {
            m_second = readInt(n == 1 ? oneOrTwo() : 2);
        } else if (c == apCode && n == 1) {
            const QString s = m_input.mid(position - 1, 1);
            if (s == QLatin1String("A"))
                m_ampm = Am;
            else if (s == QLatin1String("P"))
                m_ampm = Pm;
            else
                fail("Illegal A/P");
            ++position;
        } else if (c == ampmCode) {
            const QString s = m_input.mid(position - 1, 2);
            if (s == QLatin1String("AM"))
                m_ampm = Am;
            else if (s == QLatin1String("PM"))
                m_ampm = Pm;
            else
                fail("Illegal AM/PM");
            position += 2;
        } else {
            // Everything that is no code in this length, such as the separators, must stand in the
            // input itself.
            readLiteral(e.text);
        }
    }

    // Puts the parts together as days plus a fraction of a day. With no date part read, the day
    // stays 0 and the result is a time alone.
    vb::Variant composeDate() const {
        double days = 0;
        if (m_year != 0 || m_month != 0 || m_day != 0)
            days = vb::DateSerial(m_year, m_month, m_day).days;
        if (m_hour != 0 || m_minute != 0 || m_second != 0) {
            int hour = m_hour;
            // On the twelve-hour clock 3 PM becomes 15 and 12 AM becomes 0, while 12 PM stays 12.
            // An hour above 12 is left as it is.
            if (m_ampm == Pm && hour < 12)
                hour += 12;
            else if (m_ampm == Am && hour == 12)
                hour = 0;
            // For day -1 at 06:00 the time is 0.25 and the result -1.25; adding it would give
            // -0.75, which lies on day 0.
            const double time = vb::TimeSerial(hour, m_minute, m_second).days;
            // Dates before day 0 carry the time as a positive fraction.
            days = days < 0 ? days - time : days + time;
        }
        return vb::Date{days};
    }

    vb::Variant readNumber() {
        static const QString numberSet = QStringLiteral("0123456789.,E+- ");
        qsizetype end = position - 1;
        // Takes the longest run of characters that can occur in a number and leaves it to CDbl to
        // judge whether they form one. The position moves only after that, so a refused number is
        // marked at its start.
        while (end < m_input.size() && numberSet.contains(m_input[end]))
            ++end;
        const QString run = m_input.mid(position - 1, end - (position - 1));
        const double value = vb::CDbl(vb::Variant(run));
        position = end + 1;
        return value;
    }

    // Takes the literals out of the input and keeps what stood in the places of @ and &. The
    // places are counted first, because the length of the input decides how many of the & places
    // were filled.
    vb::Variant readString(std::vector<Element> elements) {
        int fixed = 0, optional = 0;
        bool leftToRight = false;
        for (const Element &e : elements) {
            const qsizetype n = e.text.size();
            // An & place may be missing from the input, while @ places and literals count as
            // fixed. The codes !, < and > take up no room.
            if (!e.literal && e.text[0] == u'&')
                optional += int(n);
            else if (!e.literal && e.text[0] == u'!')
                leftToRight = true;
            else if (!e.literal && (e.text[0] == u'<' || e.text[0] == u'>'))
                ;
            else
                fixed += int(n);
        }
        const int length = int(m_input.size());
        // A short input is put down to unfilled & places. With two fixed places, three & and an
        // input of four characters, two & places count as filled.
        if (length < fixed + optional)
            optional = length - fixed;
        QString value;
        bool expectBlanks = false;
        // With ! the text was filled in from the left, so it is read from the left. The pattern
        // !&&&@@ with "ab" and two blanks has two filled & places: they give "ab", and the @
        // places must then hold the blanks.
        if (leftToRight) {
            position = 1;
            for (const Element &e : elements) {
                const int n = int(e.text.size());
                const QChar c = e.text[0];
                if (e.literal) {
                    readLiteral(e.text);
                } else if (c == u'@') {
                    if (expectBlanks) {
                        if (m_input.mid(position - 1, n) != QString(n, u' '))
                            fail("Space expected");
                    } else {
                        value += m_input.mid(position - 1, n);
                    }
                    position += n;
                } else if (c == u'&') {
                    int take = n;
                    if (optional < n) {
                        take = optional;
                        optional = 0;
                        // The text ran out within the & places, so every @ place after them can
                        // only show a blank.
                        expectBlanks = true;
                    } else {
                        optional -= n;
                    }
                    value += m_input.mid(position - 1, take);
                    position += take;
                } else if (c == u'!' || c == u'<' || c == u'>') {
                } else {
                    readLiteral(e.text);
                }
            }
            return value;
        }
        // Without ! the text was filled in from the right, so the elements are taken last to
        // first. From here on position is the number of characters not yet read, counted from the
        // left.
        std::reverse(elements.begin(), elements.end());
        if (length > fixed + optional) {
            // Characters beyond the pattern's places are taken from the right end first. With
            // @@-@@ and 12-345 the extra 5 is set aside, then 34, the hyphen and 12 are read,
            // which gives 12345.
            value = m_input.right(length - fixed - optional);
            position = fixed + optional;
        } else {
            position = length;
        }
        for (const Element &e : elements) {
            const QChar c = e.text[0];
            const qsizetype n = e.text.size();
            if (!e.literal && (c == u'@' || c == u'&')) {
                // Fewer characters than places may be left; then all of them are taken.
                const qsizetype take = std::min<qsizetype>(n, position);
                value.prepend(m_input.mid(position - take, take));
                position -= take;
            } else if (!e.literal && (c == u'!' || c == u'<' || c == u'>')) {
            } else {
                // Right to left: the text ends at the position.
                if (position - n < 0 || m_input.mid(position - n, n) != e.text)
                    fail("Literal not found");
                position -= n;
            }
        }
        if (position > 0)
            value.prepend(m_input.left(position));
        return value;
    }

    enum AmPm { NoAmPm, Am, Pm };
    const QString &m_input;
    std::int32_t m_kind;
    // Zero stands for a part that was not read, or was read as zero.
    std::int16_t m_year = 0, m_month = 0, m_day = 0, m_hour = 0, m_minute = 0, m_second = 0;
    AmPm m_ampm = NoAmPm;
};

} // namespace

// Reads the input by a pattern or one of the named date formats. A named format sets the kind to
// date whatever the caller passed. The pattern itself stays unchanged beside the working copy, so
// that the message shows it as the caller knows it.
vb::Variant ParseFormattedInput(const QString &input, const QString &pattern, std::int32_t kind,
                                bool emptyGivesNull) {
    const auto settings = vb::regionalSettings();
    QString working = pattern;
    bool fromLocale = false;
    if (pattern.isEmpty() && kind == KindDate) {
        working = settings->shortDatePicture + u' ' + settings->timePicture;
        fromLocale = true;
    } else if (pattern == QLatin1String("General Date")) {
        working = settings->shortDatePicture + u' ' + settings->timePicture;
        fromLocale = true;
        kind = KindDate;
    } else if (pattern == QLatin1String("Medium Date")) {
        // Finds the pattern by formatting a known date and putting codes in place of its parts:
        // 31-Dec-99 gives dd-mmm-yy. Day 31 and year 99 cannot be mistaken for each other, and
        // index 11 is December.
        working = vb::FormatText(vb::Variant(vb::DateSerial(1999, 12, 31)),
                                 QStringLiteral("Medium Date"));
        working.replace(settings->monthAbbreviations.value(11), QStringLiteral("mmm"));
        working.replace(QStringLiteral("31"), QStringLiteral("dd"));
        working.replace(QStringLiteral("99"), QStringLiteral("yy"));
        kind = KindDate;
    } else if (pattern == QLatin1String("Short Date")) {
        working = settings->shortDatePicture;
        fromLocale = true;
        kind = KindDate;
    } else if (pattern == QLatin1String("Long Date")) {
        working = settings->longDatePicture;
        fromLocale = true;
        kind = KindDate;
    } else if (pattern == QLatin1String("Long Time") || pattern == QLatin1String("Medium Time") ||
               pattern == QLatin1String("Short Time")) {
        // All three are read with the locale's one time picture. Where it has seconds, an input
        // such as 10:15 fails in the reader and is picked up by CDate further down.
        working = settings->timePicture;
        fromLocale = true;
        kind = KindDate;
    }

    // Literals are split off before any conversion, so that quoted letters are not taken for
    // codes.
    std::vector<PatternChar> chars = splitLiterals(working);
    if (fromLocale)
        convertLocaleNotation(chars);
    if (kind == KindUnknown)
        kind = detectKind(chars);

    // Declared outside the try block, because its position is needed for the message after a
    // failure.
    Reader reader(input, kind);
    QString reason;
    try {
        // Null, when allowed, goes before the kind. Otherwise a date or number refuses empty
        // input, and the other kinds give an empty string.
        if (input.isEmpty()) {
            if (emptyGivesNull)
                return vb::Null;
            if (kind == KindDate || kind == KindNumber)
                fail("Empty input not allowed");
            return QString();
        }
        // Needed before the grouping, or the m of am/pm would be read as a month. Other kinds keep
        // these letters as plain text.
        if (kind == KindDate)
            convertAmPm(chars);
        const std::vector<Element> elements = elementsOf(chars);
        // Without a pattern, numbers and currency are converted as a whole and other text is
        // returned unchanged.
        if (elements.empty()) {
            if (kind == KindNumber)
                return vb::CDbl(vb::Variant(input));
            if (kind == KindCurrency)
                return vb::CCur(vb::Variant(input));
            return input;
        }
        return reader.read(elements);
    } catch (const ReadFailure &f) {
        reason = f.reason;
    } catch (const vb::VbError &e) {
        reason = e.description();
    }

    // The run-time's own conversion of the whole text gets a second try.
    if (kind == KindDate && vb::IsDate(vb::Variant(input)))
        return vb::CDate(vb::Variant(input));
    if (kind == KindNumber) {
        if (vb::IsNumeric(vb::Variant(input)))
            return vb::CDbl(vb::Variant(input));
        // A number column may also be given a truth value in words; it is returned as a Boolean.
        bool truth = false;
        if (vb::resumeNext([&] { truth = vb::CBool(vb::Variant(input)); }))
            return truth;
        vb::Err().Clear();
    }
    // The position counts from 1 and can end up outside the input, hence the clamp. With
    // dd.mm.yyyy and 12.xx.2024 the month fails at position 4, so three characters come before the
    // mark: 12.»xx.2024.
    const qsizetype mark = std::clamp<qsizetype>(reader.position - 1, 0, input.size());
    const QString description =
        QStringLiteral("Illegal input: ") + reason + u'\n' + QStringLiteral("Format: ") + pattern +
        QStringLiteral(" (") + kindWord(kind) + QStringLiteral(" type)") + u'\n' +
        QStringLiteral("Input: ") + input.left(mark) + QChar(0xBB) + input.mid(mark);
    vb::raiseError(4, description);
}

// Chooses how a displayed text is read back, from the format, the kind and the type of the
// column's value. The order matters: the special formats come first, then the exact readings, and
// the pattern reader takes what is left.
vb::Variant ValueFromDisplay(const vb::Variant &text, const com::StdDataFormat &format,
                             std::int32_t kind, bool emptyGivesNull, std::int32_t valueType) {
    const int type = format.Type();
    if (type == 4 || type == 5) {
        // The result is one of the format's own three values, and the kind and emptyGivesNull play
        // no part. Text that equals neither True nor False gives the NullValue.
        if (VariantsEqual(text, true))
            return format.TrueValue();
        if (VariantsEqual(text, false))
            return format.FalseValue();
        return format.NullValue();
    }
    // Only the start of the format is compared, since the list itself follows the word.
    if (type == 1 && format.Format().left(7) == QLatin1String("Options"))
        return OptionsTextToValue(vb::CStr(text), QString(), &format);
    // A kind given by the caller stands. A value type not listed leaves it unknown, and
    // ParseFormattedInput then goes by the pattern.
    if (kind == KindUnknown) {
        switch (valueType) {
        case vb::vbInteger:
        case vb::vbLong:
        case vb::vbSingle:
        case vb::vbDouble:
        case vb::vbBoolean:
        case vb::vbDecimal:
        case vb::vbByte:
            kind = KindNumber;
            break;
        case vb::vbCurrency:
            kind = KindCurrency;
            break;
        case vb::vbDate:
            kind = KindDate;
            break;
        case vb::vbString:
            kind = KindString;
            break;
        default:
            break;
        }
    }
    // A date a box hands over as a date is no text to read: its text would
    // keep only whole seconds, and a last millisecond of 9999-12-31 rounded
    // to the second would fall past the last day a date holds.
    if (kind == KindDate && text.varType() == vb::vbDate)
        return text;
    // Only a format of type 1 contributes a pattern; other types are read as if they had none.
    const QString pattern = type == 1 ? format.Format() : QString();
    // Null counts as empty input, because CStr does not accept it.
    const QString input = text.isNull() ? QString() : vb::CStr(text);
    // An exact number or a whole one is read on all its digits, where a
    // double would round a bigint or a numeric(38) value; a picture that
    // does more than place digits (percent, literals) reads it as before.
    const bool digitsOnly = std::all_of(pattern.cbegin(), pattern.cend(), [](QChar c) {
        return c == u'0' || c == u'#' || c == u'.' || c == u',';
    });
    // An empty pattern passes the digit test too, and so does #,##0.00, but 0% does not.
    if (kind == KindNumber && (valueType == vb::vbDecimal || valueType == vb::vbLong) &&
        digitsOnly) {
        if (const std::optional<vb::Decimal> d = vb::parseDecimalText(input)) {
            // For a whole-number column only a value without decimals is taken here; one with
            // decimals goes on to the pattern reader.
            if (valueType == vb::vbDecimal || d->scale == 0)
                return *d;
        } else if (valueType == vb::vbDecimal) {
            // More digits than a decimal value holds (MariaDB's
            // decimal(65,30)): the engine reads them from their plain text.
            if (const std::optional<vb::NumberDigits> n = vb::parseNumberDigits(input))
                return vb::generalNumberText(*n, QStringLiteral("."), vb::PlainDigits);
        }
    }
    // A date or time as the engines write it that no date holds (fractions
    // of a second, a negative time, the first years) goes as its text.
    if (kind == KindDate && vb::isEngineTimeText(input))
        return input.trimmed();
    // Such a time shown as the dates beside it are, with every digit of its
    // fraction, goes back as the engine's text of it.
    if (kind == KindDate)
        if (const std::optional<QString> engineText = vb::engineTextOfGeneralDate(input))
            return *engineText;
    // The two checks for engine texts have to come before this call, since the reader would turn a
    // date text into a date value or refuse it. Its error 4 goes to the caller.
    return ParseFormattedInput(input, pattern, kind, emptyGivesNull);
}

} // namespace basZebGrid

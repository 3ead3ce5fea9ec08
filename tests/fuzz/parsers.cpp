#include "tests/fuzz/parsers.h"

#include "outside/literal.h"
#include "platform/ado/connectionstring.h"
#include "platform/ado/criteria.h"
#include "platform/ado/parametermarkers.h"
#include "platform/ado/quotedname.h"
#include "platform/ado/refusal.h"
#include "platform/ado/textfile.h"
#include "platform/ado/textrecords.h"
#include "platform/forms/formpropertyfile.h"
#include "platform/forms/usercontrol.h"
#include "platform/sys/profile.h"
#include "platform/vb/conversions.h"
#include "platform/vb/datetext.h"
#include "platform/vb/err.h"
#include "platform/vb/format.h"
#include "rok2/datatable/data/bassqlsupport.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/formattedinput.h"
#include "rok2/foundation/optionslist.h"
#include "tessary/model/scripts/scriptfiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace fuzz {

namespace {

// A broken round trip is as much a fault as a crash: say what and stop, so
// that the fuzzer keeps the input.
void check(bool condition, const char *what, const QString &detail = {}) {
    if (condition)
        return;
    std::fprintf(stderr, "round trip broken: %s %s\n", what, qPrintable(detail));
    std::abort();
}

// Runs a parser call; a run-time error is a proper refusal of the input.
template <typename Call> bool refusedOrDone(Call call) {
    try {
        call();
        return true;
    } catch (const vb::VbError &) {
        return false;
    }
}

// The first line of the input and the rest.
std::pair<QString, QString> headAndRest(const QByteArray &input) {
    const QString text = QString::fromUtf8(input);
    const qsizetype nl = text.indexOf(u'\n');
    if (nl < 0)
        return {text, QString()};
    return {text.left(nl), text.mid(nl + 1)};
}

const QString &scratchFolder() {
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

QString writeScratch(const QString &name, const QByteArray &bytes) {
    const QString path = scratchFolder() + u'/' + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(bytes);
    return path;
}

} // namespace

void format(const QByteArray &input) {
    const auto [pattern, value] = headAndRest(input);
    for (const vb::Variant &v :
         {vb::Variant(value), vb::Variant(value.size() * 1234.5678 - 99), vb::Variant(vb::Null),
          vb::Variant(vb::Date{value.size() * 1000.25}), vb::Variant(value.isEmpty())}) {
        refusedOrDone([&] { vb::Format(v, pattern); });
    }
}

void formattedInput(const QByteArray &input) {
    const auto [pattern, text] = headAndRest(input);
    const int kind = input.isEmpty() ? 0 : input.back() % 5;
    refusedOrDone([&] { basZebGrid::ParseFormattedInput(text, pattern, kind, kind % 2); });
}

void dateText(const QByteArray &input) {
    const QString text = QString::fromUtf8(input);
    vb::parseDateText(text);
    refusedOrDone([&] { vb::CDate(vb::Variant(text)); });
}

void profileFile(const QByteArray &input) {
    const QString path = writeScratch(QStringLiteral("fuzz.ini"), input);
    sys::ProfileFile profile;
    if (!refusedOrDone([&] { profile.load(path); }))
        return;
    for (const QString &section : profile.sections())
        for (const QString &key : profile.keys(section))
            profile.value(section, key);
    refusedOrDone([&] {
        profile.setValue(QStringLiteral("fuzz"), QStringLiteral("key"), QStringLiteral("v"));
    });
    const QString again = scratchFolder() + QStringLiteral("/again.ini");
    refusedOrDone([&] { profile.saveAs(again); });
}

void formPropertyFile(const QByteArray &input) {
    const QString path = writeScratch(QStringLiteral("fuzz.props"), input);
    std::vector<forms::StoredControl> controls;
    if (!refusedOrDone([&] { controls = forms::FormPropertyFile::read(path); }))
        return;
    // What was read is written and read back alike.
    const QString again = scratchFolder() + QStringLiteral("/again.props");
    forms::FormPropertyFile::write(again, controls);
    const auto reread = forms::FormPropertyFile::read(again);
    check(reread.size() == controls.size(), "form property file", path);
    for (std::size_t i = 0; i < controls.size(); ++i)
        check(reread[i].properties.toJson() == controls[i].properties.toJson(),
              "form property file", controls[i].name);
}

void connectionString(const QByteArray &input) {
    const ado::ConnectionString parsed(QString::fromUtf8(input));
    for (const auto &pair : parsed.pairs())
        parsed.value(pair.first);
    ado::ConnectionString(parsed.toString());
}

// Any name, control characters and all, in brackets reads back as that one
// name; with a comparison of its own in front of the input's criterion, the
// criterion names it first.
void nameReadsBack(const QString &name, const QString &rest) {
    const QString bracketed = basSqlSupport::BracketName(name).stringRef();
    QStringList names;
    check(refusedOrDone([&] {
              names = ado::Criteria::parse(bracketed + QStringLiteral(" = 1")).fieldNames();
          }) &&
              names.size() == 1 && basSqlSupport::BracketName(names.front()) == bracketed,
          "criterion of a field name", bracketed);
    refusedOrDone([&] {
        const QStringList more =
            ado::Criteria::parse(bracketed + QStringLiteral(" = 1 AND (") + rest + u')')
                .fieldNames();
        check(!more.isEmpty() && basSqlSupport::BracketName(more.front()) == bracketed,
              "first field of a criterion", bracketed);
    });
}

void criteria(const QByteArray &input) {
    const auto [name, rest] = headAndRest(input);
    nameReadsBack(name, rest);
    ado::Criteria c;
    if (!refusedOrDone([&] { c = ado::Criteria::parse(QString::fromUtf8(input)); }))
        return;
    // Every field is one of three columns, by the length of its name.
    refusedOrDone([&] {
        c.resolve([](const QString &name) { return int(name.size() % 3); });
        const std::vector<vb::Variant> rows[] = {
            {vb::Variant(QStringLiteral("Ann")), vb::Variant(42), vb::Variant(vb::Date{44000.5})},
            {vb::Variant(vb::Null), vb::Variant(-1.5), vb::Variant(QString())},
        };
        for (const auto &row : rows)
            c.matches(row);
    });
}

void optionsList(const QByteArray &input) {
    const QString text = QString::fromUtf8(input);
    basZebGrid::SplitOptionsItems(text);
    std::vector<vb::Variant> texts, values;
    refusedOrDone([&] { basZebGrid::ParseOptionsList(text, nullptr, texts, values, true); });
}

void recordSource(const QByteArray &input) {
    // Any field name (here the first line) builds a criterion that reads
    // back the same field.
    const QString name = headAndRest(input).first;
    nameReadsBack(name, headAndRest(input).second);
    // A name quoted by a dialect's quotes stays as it was written, whatever
    // it holds (the stand-ins U+0001 and U+0002 among it), in every part of
    // a record source; between stand-ins (which it cannot hold there) it
    // becomes that name quoted.
    const struct { const char *open, *close; } dialects[] = {{"\"", "\""}, {"`", "`"}, {"[", "]"}};
    for (const auto &d : dialects) {
        const QString open = QLatin1String(d.open), close = QLatin1String(d.close);
        const QString quoted = ado::quotedName(name, open, close);
        const QString text = QStringLiteral("SELECT ") + quoted + QStringLiteral(" FROM ") +
                             quoted + QStringLiteral(" WHERE ") + quoted +
                             QStringLiteral(" = '\x01' ORDER BY ") + quoted;
        check(CorvaneVm2::dvw::ReplaceNamePlaceholders(text, open, close) == text,
              "quoted name kept", text);
        if (!name.contains(QChar(1)) && !name.contains(QChar(2)))
            check(CorvaneVm2::dvw::ReplaceNamePlaceholders(QChar(1) + name + QChar(2), open,
                                                           close) == quoted,
                  "name between stand-ins", name);
    }
    // A control of its own each time: one kept in a static would outlive
    // the application object.
    const auto table = forms::makeControl<CorvaneVm2::dvw>();
    if (!refusedOrDone([&] { table->setRecordSource(QString::fromUtf8(input)); }))
        return;
    refusedOrDone([&] { table->ComposeRecordSource(); });
}

void literal(const QByteArray &input) {
    vb::Variant value;
    if (!refusedOrDone([&] { value = CorvaneUtil::fromLiteral(QString::fromUtf8(input)); }))
        return;
    QString written;
    if (!refusedOrDone([&] { written = CorvaneUtil::toLiteral(value); }))
        return;
    check(CorvaneUtil::fromLiteral(written) == value, "literal", written);
}

void scriptFile(const QByteArray &input) {
    using namespace tessary::ScriptFiles;
    const ReadText read = readText(input);
    const QByteArray written = bytesOf(read.text, read.form);
    // Written again, the bytes stay; the text is the one read, but for line
    // ends of another kind than the file's first.
    check(bytesOf(readText(written).text, readText(written).form) == written, "script file");
    auto lines = [](QString text) {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return text.replace(u'\r', u'\n');
    };
    check(lines(readText(written).text) == lines(read.text), "script text");
    const QString &text = read.text;
    const qsizetype crLf = text.count(QLatin1String("\r\n"));
    const bool oneKindOfLineEnd =
        read.form.lineEnd == QLatin1String("\r\n")
            ? text.count(u'\r') == crLf && text.count(u'\n') == crLf
            : !text.contains(read.form.lineEnd == QLatin1String("\n") ? u'\r' : u'\n');
    if (oneKindOfLineEnd)
        check(written == input, "script bytes");
}

void sqlParameters(const QByteArray &input) {
    const QString sql = QString::fromUtf8(input);
    for (const ado::SqlLexis &lexis :
         {ado::SqlLexis{}, ado::SqlLexis{true, true, false}, ado::SqlLexis{false, false, true}}) {
        check(ado::sqlCode(sql, lexis).size() == sql.size(), "sql code", sql);
        qsizetype after = 0;
        for (const ado::ParameterMarker &m : ado::parameterMarkers(sql, lexis)) {
            check(m.at >= after && m.length > 0 && m.at + m.length <= sql.size(),
                  "parameter marker", sql);
            after = m.at + m.length;
        }
        // The text made positional holds the same parameters, each a "?".
        const ado::PositionalText positional = ado::positionalParameters(sql, lexis);
        const ado::PositionalText again = ado::positionalParameters(positional.text, lexis);
        check(again.text == positional.text && !again.hasNames &&
                  again.valueOf.size() == positional.valueOf.size(),
              "positional parameters", sql);
    }
}

void refusal(const QByteArray &input) {
    // Each line is one message of a failure, as the provider errors give them.
    const QStringList messages = QString::fromUtf8(input).split(QLatin1Char('\n'));
    const ado::Refusal r = ado::readRefusal(messages);
    check(r.column == r.columns.value(0), "refused column", QString::fromUtf8(input));
    check(!r.columns.contains(QString()), "refused columns", QString::fromUtf8(input));
    if (r.kind == ado::Refusal::Other)
        check(r.table.isEmpty() && r.columns.isEmpty() && r.other.isEmpty(), "unknown refusal",
              QString::fromUtf8(input));
}

void textRecords(const QByteArray &input) {
    // The first byte chooses the format, the second the size of the pieces
    // the text arrives in; the rest is the file's text.
    if (input.size() < 2)
        return;
    ado::text::TextLayout layout;
    const int mode = static_cast<unsigned char>(input[0]) % 3;
    if (mode == 1) {
        layout.format = ado::text::TextLayout::Format::TabDelimited;
        layout.delimiter = QLatin1Char('\t');
    } else if (mode == 2) {
        layout.format = ado::text::TextLayout::Format::FixedLength;
        layout.columns = {{QStringLiteral("a"), QStringLiteral("Text"), 3},
                          {QStringLiteral("b"), QStringLiteral("Text"), 5}};
    }
    const qsizetype pieceSize = 1 + static_cast<unsigned char>(input[1]) % 16;
    const QString text = QString::fromUtf8(input.mid(2));
    const std::vector<QStringList> whole = ado::text::splitRecords(text, layout);
    // In pieces of any size the same records.
    ado::text::RecordSplitter splitter(layout, std::numeric_limits<std::int64_t>::max());
    std::vector<QStringList> pieces;
    for (qsizetype at = 0; at < text.size(); at += pieceSize)
        splitter.feed(QStringView(text).mid(at, pieceSize), at + pieceSize >= text.size(), pieces);
    if (text.isEmpty())
        splitter.feed(QStringView(), true, pieces);
    check(pieces == whole, "records read in pieces", text);
    // A delimited record written as a line reads back as itself.
    if (mode == 2)
        return;
    for (const QStringList &record : whole) {
        if (record.size() == 1 && record.front().isEmpty())
            continue; // an empty line is no record
        QString line;
        ado::text::joinRecord(record, layout, line);
        const std::vector<QStringList> again = ado::text::splitRecords(line, layout);
        check(again.size() == 1 && again.front() == record, "record written and read", line);
    }
}

namespace {

const std::pair<const char *, Parser> parsers[] = {
    {"format", format},
    {"formattedinput", formattedInput},
    {"datetext", dateText},
    {"profile", profileFile},
    {"formfile", formPropertyFile},
    {"connectionstring", connectionString},
    {"criteria", criteria},
    {"options", optionsList},
    {"recordsource", recordSource},
    {"literal", literal},
    {"clipboardhtml", clipboardHtml},
    {"clipboardrtf", clipboardRichText},
    {"clipboardtext", clipboardText},
    {"scriptfile", scriptFile},
    {"sqlparameters", sqlParameters},
    {"refusal", refusal},
    {"textrecords", textRecords},
};

} // namespace

Parser parserNamed(const QString &name) {
    for (const auto &[parserName, parser] : parsers)
        if (name == QLatin1String(parserName))
            return parser;
    return nullptr;
}

QStringList parserNames() {
    QStringList names;
    for (const auto &entry : parsers)
        names << QLatin1String(entry.first);
    return names;
}

} // namespace fuzz

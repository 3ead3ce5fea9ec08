#include "platform/ado/textsession.h"

#include "platform/ado/connectionstring.h"
#include "platform/ado/error.h"
#include "platform/ado/memoryrowset.h"
#include "platform/ado/sqliteprovider.h"
#include "platform/ado/sqlitesession.h"
#include "platform/ado/sqlitetypes.h"
#include "platform/ado/textfile.h"
#include "platform/ado/textreader.h"
#include "platform/ado/textrecords.h"
#include "platform/ado/textwriter.h"
#include "platform/sys/profile.h"
#include "platform/vb/err.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopedValueRollback>

#include <cstring>
#include <limits>
#include <set>
#include <string_view>

#include <sqlite3.h>

namespace ado::text {

namespace {

const QString Source = QStringLiteral("Text");
constexpr std::int32_t ErrNotValidPath = std::int32_t(0x80004005u);
const char *const NoChangeText = "Updating data in a linked table is not supported by this ISAM.";
const char *const ReadOnlyText = "Cannot update. Database or object is read-only.";
const char *const StatementSavepoint = "text_statement";

QString literal(const QString &text) {
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

std::mutex progressMutex;
TextSession::ReadProgress &progressListener() {
    static TextSession::ReadProgress listener;
    return listener;
}

void tellProgress(const QString &path, std::int64_t read, std::int64_t size) {
    TextSession::ReadProgress listener;
    {
        std::lock_guard lock(progressMutex);
        listener = progressListener();
    }
    if (listener)
        listener(path, read, size);
}

// A value the engine would round on its way into a text column (a decimal
// with digits a double does not hold) goes as the text of its digits.
vb::Variant exactForText(const vb::Variant &value) {
    if (value.varType() != vb::vbDecimal)
        return value;
    const vb::Decimal d = value.decimal();
    if (d.scale == 0 && d.mantissa >= std::numeric_limits<std::int64_t>::min() &&
        d.mantissa <= std::numeric_limits<std::int64_t>::max())
        return value;
    return d.toString();
}

// Rows of a text table can be appended to, never changed in place: the
// recordset learns it from the rowset before the user edits anything. An
// insert is a statement of the session's, whose lines are written as its
// statements' are.
class AppendOnlyRowset : public Rowset {
public:
    AppendOnlyRowset(RowsetPtr inner, bool readOnly, std::weak_ptr<TextSession *> session)
        : m_inner(std::move(inner)), m_readOnly(readOnly), m_session(std::move(session)) {}
    const std::vector<ColumnInfo> &columns() const override { return m_inner->columns(); }
    KeyKind keyKind() const override { return m_inner->keyKind(); }
    int updatability() const override {
        return m_readOnly ? 0 : (m_inner->updatability() & DBPROPVAL_UP_INSERT);
    }
    QString baseTable() const override { return m_inner->baseTable(); }
    bool nextRow(Row &row, RowKey *key) override { return m_inner->nextRow(row, key); }
    bool nextKeys(std::size_t max, KeyBatch &keys) override { return m_inner->nextKeys(max, keys); }
    void close() override { m_inner->close(); }
    bool readRow(const RowKey &key, Row &row) override { return m_inner->readRow(key, row); }
    void updateRow(const RowKey &key, const std::vector<int> &columns, const Row &values) override {
        m_inner->updateRow(key, columns, values);
    }
    RowKey keyAfterUpdate(const RowKey &key, const std::vector<int> &columns,
                          const Row &values) const override {
        return m_inner->keyAfterUpdate(key, columns, values);
    }
    RowKey insertRow(const std::vector<int> &columns, const Row &values) override {
        Row exact;
        exact.reserve(values.size());
        for (const vb::Variant &v : values)
            exact.push_back(exactForText(v));
        const std::shared_ptr<TextSession *> session = m_session.lock();
        if (!session)
            return m_inner->insertRow(columns, exact);
        RowKey key;
        (*session)->runStatement([&] { key = m_inner->insertRow(columns, exact); });
        return key;
    }
    void deleteRow(const RowKey &key) override { m_inner->deleteRow(key); }

private:
    RowsetPtr m_inner;
    bool m_readOnly;
    std::weak_ptr<TextSession *> m_session;
};

// Runs a statement of the session's own on the engine.
void run(Session &engine, const QString &sql) {
    CommandRequest request;
    std::int64_t ignored = 0;
    request.text = sql;
    engine.execute(request, ignored);
}

// A whole number of the engine as the data layer holds one.
vb::Variant wholeOfEngine(sqlite3_int64 v) {
    if (v >= std::numeric_limits<std::int32_t>::min() &&
        v <= std::numeric_limits<std::int32_t>::max())
        return std::int32_t(v);
    vb::Decimal d;
    d.mantissa = v;
    return d;
}

// A stored value of the engine as the value of a text column: whole
// numbers on all their digits, and a date text that a date would not write
// back as it stands kept as the text.
vb::Variant valueOfEngine(sqlite3_value *value, ValueKind kind) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return vb::Null;
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_value_int64(value);
        if (kind == ValueKind::Boolean)
            return v != 0;
        if (kind == ValueKind::Date)
            return vb::Date{double(v)};
        return wholeOfEngine(v);
    }
    case SQLITE_FLOAT:
        if (kind == ValueKind::Date)
            return vb::Date{sqlite3_value_double(value)};
        return sqlite3_value_double(value);
    default: {
        const auto *p = static_cast<const char16_t *>(sqlite3_value_text16(value));
        const QString text = QString::fromUtf16(p, sqlite3_value_bytes16(value) / 2);
        vb::Date d;
        if (kind == ValueKind::Date && sqlite::exactDateOfText(text, d) && vb::isValidDate(d))
            return d;
        return text;
    }
    }
}

// Orders the digits of exact numbers kept as texts as the numbers they
// are; what is no number comes after them, in the order of its bytes.
struct DecimalDigits {
    bool number = false;
    bool negative = false;
    std::string_view whole;    // without leading zeros
    std::string_view fraction; // without trailing zeros
};

DecimalDigits decimalDigits(const char *p, int n) {
    DecimalDigits d;
    int i = 0;
    if (i < n && (p[i] == '-' || p[i] == '+'))
        d.negative = p[i++] == '-';
    const int wholeStart = i;
    while (i < n && p[i] >= '0' && p[i] <= '9')
        ++i;
    int wholeEnd = i;
    int fractionStart = i, fractionEnd = i;
    if (i < n && p[i] == '.') {
        fractionStart = ++i;
        while (i < n && p[i] >= '0' && p[i] <= '9')
            ++i;
        fractionEnd = i;
    }
    if (i != n || (wholeEnd == wholeStart && fractionEnd == fractionStart))
        return d;
    int lead = wholeStart;
    while (lead < wholeEnd && p[lead] == '0')
        ++lead;
    while (fractionEnd > fractionStart && p[fractionEnd - 1] == '0')
        --fractionEnd;
    d.number = true;
    d.whole = std::string_view(p + lead, size_t(wholeEnd - lead));
    d.fraction = std::string_view(p + fractionStart, size_t(fractionEnd - fractionStart));
    if (d.whole.empty() && d.fraction.empty())
        d.negative = false; // -0 is 0
    return d;
}

int compareMagnitude(const DecimalDigits &a, const DecimalDigits &b) {
    if (a.whole.size() != b.whole.size())
        return a.whole.size() < b.whole.size() ? -1 : 1;
    if (const int c = a.whole.compare(b.whole))
        return c < 0 ? -1 : 1;
    const int c = a.fraction.compare(b.fraction);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int compareDecimalTexts(void *, int n1, const void *p1, int n2, const void *p2) {
    const DecimalDigits a = decimalDigits(static_cast<const char *>(p1), n1);
    const DecimalDigits b = decimalDigits(static_cast<const char *>(p2), n2);
    if (a.number != b.number)
        return a.number ? -1 : 1;
    if (!a.number) {
        const int c = std::memcmp(p1, p2, size_t(std::min(n1, n2)));
        return c != 0 ? c : n1 - n2;
    }
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    const int c = compareMagnitude(a, b);
    return a.negative ? -c : c;
}

const char *const DecimalCollation = "text_decimal";

// Whether a command's text names a table, quoted any way.
bool commandNames(const QString &text, const QString &table) {
    if (text.contains(table, Qt::CaseInsensitive))
        return true;
    QString quoted = table;
    if (text.contains(quoted.replace(u'"', QStringLiteral("\"\"")), Qt::CaseInsensitive))
        return true;
    quoted = table;
    return text.contains(quoted.replace(u']', QStringLiteral("]]")), Qt::CaseInsensitive);
}

// The type of a new table's column in its section, by the type it was
// declared with.
struct SectionType {
    QString type;
    int width = 0;
    bool binary = false;
};

SectionType sectionTypeOf(const QString &declared, DataTypeEnum byValues) {
    SectionType s;
    sqlite::DeclaredType t = sqlite::parseDeclaredType(declared);
    if (t.type == adVariant)
        t.type = byValues;
    switch (t.type) {
    case adBoolean:
        s.type = QStringLiteral("Bit");
        break;
    case adUnsignedTinyInt:
        s.type = QStringLiteral("Byte");
        break;
    case adTinyInt:
    case adSmallInt:
        s.type = QStringLiteral("Short");
        break;
    case adInteger:
    case adUnsignedSmallInt:
        s.type = QStringLiteral("Long");
        break;
    case adBigInt:
    case adUnsignedInt:
        s.type = QStringLiteral("BigInt");
        break;
    case adUnsignedBigInt:
        s.type = QStringLiteral("Decimal(20,0)");
        break;
    case adCurrency:
        s.type = QStringLiteral("Currency");
        break;
    case adSingle:
        s.type = QStringLiteral("Single");
        break;
    case adDouble:
        s.type = QStringLiteral("Double");
        break;
    case adNumeric:
    case adDecimal:
    case adVarNumeric: {
        // The digits as declared (the engine's own reading stops at 38).
        static const QRegularExpression digits(
            QStringLiteral("\\(\\s*(\\d{1,3})\\s*(?:,\\s*(\\d{1,3})\\s*)?\\)"));
        const QRegularExpressionMatch m = digits.match(declared);
        s.type = m.hasMatch() ? QStringLiteral("Decimal(%1,%2)")
                                    .arg(m.captured(1).toInt())
                                    .arg(m.captured(2).isEmpty() ? 0 : m.captured(2).toInt())
                              : QStringLiteral("Decimal");
        if (!isKnownType(s.type))
            s.type = QStringLiteral("Decimal");
        break;
    }
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
    case adDate:
        s.type = QStringLiteral("DateTime");
        break;
    case adGUID:
        // Its text, braces and all.
        s.type = QStringLiteral("Text");
        s.width = 38;
        break;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        s.binary = true;
        break;
    default:
        s.type = t.isLong ? QStringLiteral("Memo") : QStringLiteral("Text");
        s.width = t.isLong ? 0 : t.size;
    }
    return s;
}

// A schema rowset without the engine's own tables (sqlite_sequence of an
// AUTOINCREMENT column...): they are no files of the folder.
RowsetPtr withoutEngineTables(RowsetPtr rows) {
    if (!rows)
        return rows;
    const std::vector<ColumnInfo> &columns = rows->columns();
    std::vector<int> named;
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == QLatin1String("TABLE_NAME") ||
            columns[i].name == QLatin1String("PK_TABLE_NAME") ||
            columns[i].name == QLatin1String("FK_TABLE_NAME"))
            named.push_back(int(i));
    if (named.empty())
        return rows;
    auto kept = std::make_shared<MemoryRowset>(columns);
    Row row;
    while (rows->nextRow(row, nullptr)) {
        bool engine = false;
        for (const int i : named)
            engine = engine || (row[size_t(i)].isString() &&
                                row[size_t(i)].stringRef().startsWith(QLatin1String("sqlite_"),
                                                                      Qt::CaseInsensitive));
        if (!engine)
            kept->appendRow(row);
    }
    return kept;
}

} // namespace

bool isTextFormat(const QString &extendedProperties) {
    const QString first = extendedProperties.section(QLatin1Char(';'), 0, 0).trimmed();
    return first.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0;
}

TextSession::Limits &TextSession::limits() {
    static Limits l;
    return l;
}

void TextSession::setReadProgress(ReadProgress listener) {
    std::lock_guard lock(progressMutex);
    progressListener() = std::move(listener);
}

QString TextSession::tableOfFile(const QString &fileName) {
    QString name = fileName;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name[dot] = QLatin1Char('#');
    return name;
}

QString TextSession::fileOfTable(const QString &table) {
    QString name = table;
    const qsizetype hash = name.lastIndexOf(QLatin1Char('#'));
    if (hash >= 0)
        name[hash] = QLatin1Char('.');
    else
        name += QStringLiteral(".txt");
    return name;
}

std::unique_ptr<Session> TextSession::open(const ConnectionString &options, int mode) {
    const QString given = options.value(QStringLiteral("Data Source"));
    const QFileInfo info(given);
    if (given.isEmpty() || !info.isDir())
        raiseProviderError(ErrNotValidPath,
                           QStringLiteral("'%1' is not a valid path. Make sure that the path name "
                                          "is spelled correctly and that it names a folder.")
                               .arg(given),
                           Source);
    // The permission bits count even for a user whom the system would let
    // through, as for database files.
    const QFileDevice::Permissions readable =
        QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!info.isReadable() || !(info.permissions() & readable))
        raiseProviderError(ErrNotValidPath,
                           QStringLiteral("The folder '%1' cannot be read.").arg(given), Source);
    bool readOnly = (mode & adModeReadWrite) == adModeRead || !info.isWritable();
    // The rows live in an engine of their own, in memory, for the life of
    // the connection.
    ConnectionString memory;
    memory.set(QStringLiteral("Data Source"), QStringLiteral(":memory:"));
    std::unique_ptr<Session> engine = SqliteProvider().open(memory, adModeReadWrite);
    std::unique_ptr<sqlite::SqliteSession> sqliteEngine(
        static_cast<sqlite::SqliteSession *>(engine.release()));
    QString folder = info.absoluteFilePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    std::unique_ptr<TextSession> session(
        new TextSession(folder, readOnly, options.value(QStringLiteral("Extended Properties")),
                        std::move(sqliteEngine)));
    session->sync({});
    return session;
}

TextSession::TextSession(QString folder, bool readOnly, QString extendedProperties,
                         std::unique_ptr<sqlite::SqliteSession> engine)
    : m_folder(std::move(folder)), m_readOnly(readOnly),
      m_extendedProperties(std::move(extendedProperties)), m_engine(std::move(engine)),
      m_self(std::make_shared<TextSession *>(this)) {
    sqlite3_create_function16(m_engine->handle(), u"text_append", -1, SQLITE_UTF8, this,
                              &TextSession::appendFunction, nullptr, nullptr);
    sqlite3_create_collation_v2(m_engine->handle(), DecimalCollation, SQLITE_UTF8, nullptr,
                                &compareDecimalTexts, nullptr);
    sqlite3_create_function(
        m_engine->handle(), "text_reading", 0, SQLITE_UTF8, this,
        [](sqlite3_context *context, int, sqlite3_value **) {
            sqlite3_result_int(
                context, static_cast<TextSession *>(sqlite3_user_data(context))->m_readingRows);
        },
        nullptr, nullptr);
}

TextSession::~TextSession() = default;

void TextSession::close() {
    m_engine->close();
}

std::vector<ProviderProperty> TextSession::properties() const {
    std::vector<ProviderProperty> all = m_engine->properties();
    for (ProviderProperty &p : all) {
        if (p.name == QLatin1String("DBMS Name"))
            p.value = Source;
        else if (p.name == QLatin1String("Data Source") ||
                 p.name == QLatin1String("Data Source Name"))
            p.value = m_folder;
        else if (p.name == QLatin1String("Extended Properties"))
            p.value = m_extendedProperties;
        else if (p.name == QLatin1String("Read-Only Data Source"))
            p.value = m_readOnly;
    }
    all.push_back({QStringLiteral("Skipped Files"), skippedFiles()});
    return all;
}

QString TextSession::skippedFiles() const {
    QStringList why;
    for (const auto &[key, table] : m_tables)
        if (table.skipped)
            why << table.broken;
    return why.join(QLatin1Char('\n'));
}

void TextSession::setProperty(const QString &name, const vb::Variant &value) {
    m_engine->setProperty(name, value);
}

QStringList TextSession::tableFiles() const {
    const QDir dir(m_folder);
    QStringList files = dir.entryList({QStringLiteral("*.txt"), QStringLiteral("*.csv"),
                                       QStringLiteral("*.tab"), QStringLiteral("*.asc")},
                                      QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    // Files of other names count once schema.ini describes them.
    const QString ini = schemaIniPath(m_folder);
    if (QFileInfo::exists(ini)) {
        const QStringList sections = sys::ProfileFile(ini).sections();
        for (const QString &s : sections)
            if (!files.contains(s, Qt::CaseInsensitive) && QFileInfo(dir.filePath(s)).isFile())
                files << s;
    }
    return files;
}

QStringList TextSession::engineTables() const {
    QStringList names;
    // The engine's own tables (sqlite_sequence of an AUTOINCREMENT column,
    // sqlite_stat1...) are none of the folder's.
    sqlite::Statement s = m_engine->prepare(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite\\_%' ESCAPE '\\'"));
    while (sqlite3_step(s.get()) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0)));
    return names;
}

void TextSession::sync(const QString &commandText) {
    const QFileInfo ini(schemaIniPath(m_folder));
    const QDateTime iniModified = ini.exists() ? ini.lastModified() : QDateTime();
    const bool layoutsChanged = iniModified != m_schemaIniModified;
    m_schemaIniModified = iniModified;

    std::set<QString> seen;
    for (const QString &file : tableFiles()) {
        const QString name = tableOfFile(file);
        const QString key = name.toLower();
        seen.insert(key);
        const QFileInfo info(m_folder + file);
        const auto [it, added] = m_tables.try_emplace(key);
        Table &table = it->second;
        // A table whose lines or file wait for a commit is not read again
        // meanwhile: it would lose them. The commit writes them after
        // whatever the file holds by then.
        if (table.createdAtLevel > 0 || table.droppedAtLevel > 0 || !table.pending.empty())
            continue;
        const bool changed = added || layoutsChanged || table.size != info.size() ||
                             table.modified != info.lastModified();
        table.fileName = file;
        if (changed)
            load(table, name);
    }
    // Files that went away take their tables with them; a new table whose
    // file waits for the commit has none yet.
    for (auto it = m_tables.begin(); it != m_tables.end();) {
        Table &table = it->second;
        if (seen.count(it->first) || table.createdAtLevel > 0 || !table.pending.empty()) {
            ++it;
            continue;
        }
        if (table.broken.isEmpty())
            run(*m_engine, QStringLiteral("DROP TABLE IF EXISTS ") +
                               sqlite::SqliteSession::quote(tableOfFile(table.fileName)));
        it = m_tables.erase(it);
    }
    // A command on a table whose file could not be read tells why.
    for (const auto &[key, table] : m_tables)
        if (!table.broken.isEmpty() &&
            commandText.contains(tableOfFile(table.fileName), Qt::CaseInsensitive))
            raiseProviderError(hr::E_FAIL, table.broken, Source);
}

void TextSession::load(Table &table, const QString &name, bool latin1) {
    const QString path = m_folder + table.fileName;
    const QFileInfo info(path);
    table.latin1 = latin1;
    table.size = info.size();
    table.modified = info.lastModified();
    table.broken.clear();
    table.skipped = false;
    table.rowsRead = false;
    table.readAtLevel = m_level;
    // A file the engine cannot hold is left out with the reason, which the
    // commands naming its table and the list of skipped files tell: the
    // other files of the folder open all the same.
    auto skip = [&](const QString &why, bool skipped = true) {
        table.broken = why;
        table.skipped = skipped;
        vb::resumeNext([&] {
            run(*m_engine,
                QStringLiteral("DROP TABLE IF EXISTS ") + sqlite::SqliteSession::quote(name));
        });
        vb::Err().Clear();
    };
    if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
        skip(QStringLiteral("The file '%1' was skipped: a name beginning with sqlite_ is kept "
                            "for the engine's own tables.")
                 .arg(path));
        return;
    }
    QString message;
    const std::optional<TextLayout> section = readTextLayout(m_folder, table.fileName, &message);
    if (!section) {
        skip(message);
        return;
    }
    // The columns come from the section and from the first records: as
    // many as the section asks to scan, and at least the sample's bytes.
    // A file that is no UTF-8 is read again as Latin-1.
    for (bool latin1 : {false, true}) {
        if (latin1 && table.latin1)
            break;
        if (latin1)
            table.latin1 = true;
        TextReader reader(path, section->characterSet, table.latin1, limits().pieceBytes);
        if (!reader.open()) {
            skip(QStringLiteral("The file '%1' cannot be read.").arg(path));
            return;
        }
        TextLayout layout = *section;
        std::optional<RecordSplitter> splitter;
        std::vector<QStringList> records;
        QString first;
        const size_t wanted = (layout.header ? 1 : 0) +
                              (layout.maxScanRows > 0 ? size_t(layout.maxScanRows)
                                                      : std::numeric_limits<size_t>::max() / 2);
        bool atEnd = false;
        for (;;) {
            QString piece;
            atEnd = !reader.next(piece);
            if (reader.failed()) {
                skip(QStringLiteral("The file '%1' cannot be read.").arg(path));
                return;
            }
            if (!splitter) {
                first = piece;
                guessFormat(first, layout);
                splitter.emplace(layout, limits().maxFieldChars);
            }
            if (!splitter->feed(piece, atEnd, records)) {
                skip(QStringLiteral("The file '%1' was skipped: the record of its line %2 holds a "
                                    "field of more than %3 characters, more than a cell takes.")
                         .arg(path)
                         .arg(splitter->tooLongAt())
                         .arg(limits().maxFieldChars));
                return;
            }
            if (atEnd || reader.notUtf8() || records.size() >= wanted ||
                (reader.bytesRead() >= limits().sampleBytes && !records.empty()))
                break;
        }
        if (reader.notUtf8() && !table.latin1)
            continue;
        table.lineEnd = reader.lineEnd();
        completeColumns(layout, records);
        readAlignments(first, layout);
        table.layout = layout;
        if (layout.columns.empty()) {
            // A file with no fields yet (an empty new file) is a table
            // without columns, which the engine cannot hold: it shows once
            // it has some.
            skip(QStringLiteral("The file '%1' holds no columns.").arg(path), false);
            return;
        }
        try {
            makeEngineTable(name, table);
        } catch (const vb::VbError &e) {
            skip(QStringLiteral("The file '%1' was skipped: %2").arg(path, e.description()));
            return;
        }
        // A small file is read whole now; a large one when a command first
        // names it.
        if (!atEnd && reader.size() > limits().readWithFolderBytes)
            return;
        try {
            readRows(table, name);
        } catch (const ProviderError &e) {
            if (e.number() == hr::DB_E_CANCELED)
                throw;
            table.broken = e.description();
            table.skipped = true;
        }
        return;
    }
}

void TextSession::readRows(Table &table, const QString &name) {
    const QString path = m_folder + table.fileName;
    sqlite3 *db = m_engine->handle();
    const QScopedValueRollback reading(m_readingRows, true);
    QString insert = QStringLiteral("INSERT INTO ") + sqlite::SqliteSession::quote(name) +
                     QStringLiteral(" VALUES (");
    for (size_t i = 0; i < table.layout.columns.size(); ++i)
        insert += i > 0 ? QStringLiteral(", ?") : QStringLiteral("?");
    insert += QLatin1Char(')');
    const bool large = QFileInfo(path).size() > limits().readWithFolderBytes;

    for (;;) {
        TextReader reader(path, table.layout.characterSet, table.latin1, limits().pieceBytes);
        if (!reader.open()) {
            table.broken = QStringLiteral("The file '%1' cannot be read.").arg(path);
            raiseProviderError(hr::E_FAIL, table.broken, Source);
        }
        RecordSplitter splitter(table.layout, limits().maxFieldChars);
        bool header = table.layout.header;
        std::int64_t told = 0;
        sqlite3_exec(db, "SAVEPOINT text_load", nullptr, nullptr, nullptr);
        auto undo = [&] {
            sqlite3_exec(db, "ROLLBACK TO text_load; RELEASE text_load", nullptr, nullptr, nullptr);
        };
        bool restart = false;
        try {
            sqlite::Statement s = m_engine->prepare(insert);
            std::vector<QStringList> records;
            bool atEnd = false;
            while (!atEnd) {
                throwIfCancelled();
                QString piece;
                atEnd = !reader.next(piece);
                if (reader.failed())
                    raiseProviderError(hr::E_FAIL,
                                       QStringLiteral("The file '%1' cannot be read.").arg(path),
                                       Source);
                if (reader.notUtf8() && !table.latin1) {
                    restart = true;
                    break;
                }
                if (!splitter.feed(piece, atEnd, records)) {
                    table.broken =
                        QStringLiteral("The file '%1' cannot be read: the record of its line %2 "
                                       "holds a field of more than %3 characters, more than a "
                                       "cell takes.")
                            .arg(path)
                            .arg(splitter.tooLongAt())
                            .arg(limits().maxFieldChars);
                    table.skipped = true;
                    raiseProviderError(hr::E_FAIL, table.broken, Source);
                }
                for (const QStringList &record : records) {
                    if (header) {
                        header = false;
                        continue;
                    }
                    sqlite3_reset(s.get());
                    for (size_t i = 0; i < table.layout.columns.size(); ++i) {
                        const QString field =
                            qsizetype(i) < record.size() ? record[qsizetype(i)] : QString();
                        sqlite::bindValue(
                            s.get(), int(i) + 1,
                            valueOfField(field, table.layout.columns[i], table.layout));
                    }
                    if (sqlite3_step(s.get()) != SQLITE_DONE)
                        raiseProviderError(hr::E_FAIL,
                                           QStringLiteral("The file '%1' cannot be read: %2")
                                               .arg(path, QString::fromUtf8(sqlite3_errmsg(db))),
                                           Source);
                }
                records.clear();
                if (large && reader.bytesRead() > told) {
                    told = reader.bytesRead();
                    tellProgress(path, told, reader.size());
                }
            }
        } catch (...) {
            undo();
            throw;
        }
        if (restart) {
            // Read again from the start as Latin-1, its columns too.
            undo();
            load(table, name, true);
            if (!table.rowsRead && table.broken.isEmpty())
                readRows(table, name);
            return;
        }
        sqlite3_exec(db, "RELEASE text_load", nullptr, nullptr, nullptr);
        table.rowsRead = true;
        table.readAtLevel = m_level;
        return;
    }
}

void TextSession::readRowsNamedIn(const QString &commandText) {
    if (commandText.isEmpty())
        return;
    // A view may read any table: one named reads them all.
    bool all = false;
    {
        sqlite::Statement s =
            m_engine->prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view'"));
        while (!all && sqlite3_step(s.get()) == SQLITE_ROW)
            all = commandNames(commandText, QString::fromUtf8(reinterpret_cast<const char *>(
                                                sqlite3_column_text(s.get(), 0))));
    }
    for (auto &[key, table] : m_tables) {
        if (table.rowsRead || !table.broken.isEmpty() || table.createdAtLevel > 0 ||
            table.droppedAtLevel > 0)
            continue;
        const QString name = tableOfFile(table.fileName);
        if (all || commandNames(commandText, name))
            readRows(table, name);
    }
}

void TextSession::makeEngineTable(const QString &name, const Table &table) {
    QString create =
        QStringLiteral("CREATE TABLE ") + sqlite::SqliteSession::quote(name) + QStringLiteral(" (");
    for (size_t i = 0; i < table.layout.columns.size(); ++i) {
        const TextColumn &c = table.layout.columns[i];
        if (i > 0)
            create += QStringLiteral(", ");
        create += sqlite::SqliteSession::quote(c.name) + QLatin1Char(' ') + declaredTypeOf(c);
        if (kindOfType(c.type) == ValueKind::Decimal)
            create += QStringLiteral(" COLLATE ") + QLatin1String(DecimalCollation);
    }
    create += QLatin1Char(')');
    run(*m_engine, QStringLiteral("DROP TABLE IF EXISTS ") + sqlite::SqliteSession::quote(name));
    run(*m_engine, create);
    createTriggers(name, table);
}

void TextSession::createTriggers(const QString &name, const Table &table) {
    const QString quoted = sqlite::SqliteSession::quote(name);
    QString sql;
    const QString refuse = QStringLiteral("SELECT RAISE(ABORT, %1); END;");
    sql += QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE ON %2 BEGIN ")
               .arg(sqlite::SqliteSession::quote(name + QStringLiteral("$update")), quoted) +
           refuse.arg(literal(QString::fromLatin1(NoChangeText)));
    sql += QStringLiteral("CREATE TRIGGER %1 BEFORE DELETE ON %2 BEGIN ")
               .arg(sqlite::SqliteSession::quote(name + QStringLiteral("$delete")), quoted) +
           refuse.arg(literal(QString::fromLatin1(NoChangeText)));
    if (m_readOnly) {
        // The rows read from its file go in all the same.
        sql +=
            QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 WHEN NOT text_reading() BEGIN ")
                .arg(sqlite::SqliteSession::quote(name + QStringLiteral("$insert")), quoted) +
            refuse.arg(literal(QString::fromLatin1(ReadOnlyText)));
    } else {
        QString call = QStringLiteral("SELECT text_append(") + literal(name);
        for (const TextColumn &c : table.layout.columns)
            call += QStringLiteral(", NEW.") + sqlite::SqliteSession::quote(c.name);
        sql += QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN ")
                   .arg(sqlite::SqliteSession::quote(name + QStringLiteral("$insert")), quoted) +
               call + QStringLiteral("); END;");
    }
    run(*m_engine, sql);
}

void TextSession::appendFunction(sqlite3_context *context, int argc, sqlite3_value **argv) {
    static_cast<TextSession *>(sqlite3_user_data(context))->appendRow(context, argc, argv);
}

void TextSession::appendRow(sqlite3_context *context, int argc, sqlite3_value **argv) {
    // The rows read from a file are its own lines already.
    if (m_readingRows) {
        sqlite3_result_null(context);
        return;
    }
    const auto *p = static_cast<const char16_t *>(sqlite3_value_text16(argv[0]));
    const QString name = QString::fromUtf16(p, sqlite3_value_bytes16(argv[0]) / 2);
    auto it = m_tables.find(name.toLower());
    if (it == m_tables.end()) {
        sqlite3_result_error(context, "The table has no file.", -1);
        return;
    }
    Table &table = it->second;
    const TextLayout &layout = table.layout;
    QStringList fields;
    try {
        for (int i = 1; i < argc && size_t(i - 1) < layout.columns.size(); ++i) {
            const TextColumn &column = layout.columns[size_t(i - 1)];
            // Bytes have no text a file could keep and give back.
            if (sqlite3_value_type(argv[i]) == SQLITE_BLOB) {
                const QString why = QStringLiteral("A text file cannot hold the binary value of "
                                                   "the column %1.")
                                        .arg(column.name);
                sqlite3_result_error16(context, why.utf16(), int(why.size() * 2));
                return;
            }
            fields << fieldOfValue(valueOfEngine(argv[i], kindOfType(column.type)), column, layout);
        }
    } catch (const vb::VbError &e) {
        sqlite3_result_error16(context, e.description().utf16(), int(e.description().size() * 2));
        return;
    }
    // A fixed-length line holds each value in its width, and never a line
    // break, which would end the record where it stands.
    if (layout.format == TextLayout::Format::FixedLength) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const TextColumn &column = layout.columns[size_t(i)];
            QString why;
            if (fields[i].contains(QLatin1Char('\n')) || fields[i].contains(QLatin1Char('\r')))
                why = QStringLiteral("The value of the column %1 holds a line break, which a "
                                     "fixed-length file cannot hold.")
                          .arg(column.name);
            else if (fields[i].size() > column.width)
                why = QStringLiteral("The value of the column %1 is wider than its %2 "
                                     "characters.")
                          .arg(column.name)
                          .arg(column.width);
            if (!why.isEmpty()) {
                sqlite3_result_error16(context, why.utf16(), int(why.size() * 2));
                return;
            }
        }
    }
    QString line;
    if (!joinRecord(fields, layout, line)) {
        sqlite3_result_error(context, "A value is wider than its fixed-length column.", -1);
        return;
    }
    // The line waits for its statement, or its transaction, to end.
    table.pending.emplace_back(queueLevel(), line);
    sqlite3_result_null(context);
}

void TextSession::writeLines(Table &table, bool beside) {
    if (table.pending.empty())
        return;
    const QString path = m_folder + table.fileName;
    const QFileInfo before(path);
    const bool ours = before.size() == table.size && before.lastModified() == table.modified;
    // The new lines start on a line of their own, also when the file's last
    // line has no line end.
    QString text;
    if (before.size() > 0) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.seek(before.size() - 1)) {
            const QByteArray last = file.read(1);
            if (last != "\n" && last != "\r")
                text += table.lineEnd;
        }
    }
    for (const auto &[level, line] : table.pending)
        text += line + table.lineEnd;
    const QByteArray bytes = encodeText(text, table.layout.characterSet);
    const QString why = beside ? appendBeside(path, bytes) : appendInPlace(path, bytes);
    if (!why.isEmpty())
        raiseProviderError(hr::E_FAIL,
                           QStringLiteral("The file '%1' cannot be written: %2").arg(path, why),
                           Source);
    table.pending.clear();
    // Lines another program added meanwhile are read with the next command.
    const QFileInfo after(path);
    table.size = ours ? after.size() : -1;
    table.modified = after.lastModified();
}

void TextSession::writeNewTable(Table &table) {
    const QString iniPath = schemaIniPath(m_folder);
    const QString path = m_folder + table.fileName;
    QStringList header;
    for (const TextColumn &c : table.layout.columns)
        header << c.name;
    QString text;
    joinRecord(header, table.layout, text);
    text += table.lineEnd;
    for (const auto &[level, line] : table.pending)
        text += line + table.lineEnd;
    // The section first: a section whose file is missing describes nothing,
    // a file without its section would be read with guessed types.
    const bool iniExisted = QFileInfo::exists(iniPath);
    sys::ProfileFile ini(iniPath);
    ini.removeSection(table.fileName);
    ini.setValue(table.fileName, QStringLiteral("ColNameHeader"), QStringLiteral("True"));
    ini.setValue(table.fileName, QStringLiteral("Format"), formatText(table.layout));
    for (size_t i = 0; i < table.layout.columns.size(); ++i)
        ini.setValue(table.fileName, QStringLiteral("Col%1").arg(i + 1),
                     columnValueText(table.layout.columns[i]));
    try {
        ini.save();
    } catch (const vb::VbError &e) {
        if (!iniExisted)
            QFile::remove(iniPath);
        raiseProviderError(
            hr::E_FAIL,
            QStringLiteral("The file '%1' cannot be made: %2").arg(path, e.description()), Source);
    }
    m_schemaIniModified = QFileInfo(iniPath).lastModified();
    const QString why = createFile(path, encodeText(text, table.layout.characterSet));
    if (!why.isEmpty()) {
        vb::resumeNext([&] {
            if (!iniExisted) {
                QFile::remove(iniPath);
                return;
            }
            sys::ProfileFile undo(iniPath);
            undo.removeSection(table.fileName);
            undo.save();
        });
        vb::Err().Clear();
        m_schemaIniModified = QFileInfo(iniPath).lastModified();
        raiseProviderError(
            hr::E_FAIL, QStringLiteral("The file '%1' cannot be made: %2").arg(path, why), Source);
    }
    table.pending.clear();
    table.createdAtLevel = 0;
    const QFileInfo info(path);
    table.size = info.size();
    table.modified = info.lastModified();
}

void TextSession::removeTableFile(const Table &table) {
    QFile::remove(m_folder + table.fileName);
    const QString iniPath = schemaIniPath(m_folder);
    if (!QFileInfo::exists(iniPath))
        return;
    vb::resumeNext([&] {
        sys::ProfileFile ini(iniPath);
        if (ini.containsSection(table.fileName)) {
            ini.removeSection(table.fileName);
            ini.save();
        }
    });
    vb::Err().Clear();
    m_schemaIniModified = QFileInfo(iniPath).lastModified();
}

void TextSession::writeQueued(bool beside) {
    // New files and lines first; what was dropped goes once they are
    // written. A failure stops there: what is written stays, and is read
    // again from its file, the rest waits.
    QStringList written;
    try {
        for (auto &[key, table] : m_tables) {
            if (table.droppedAtLevel > 0)
                continue;
            if (table.createdAtLevel > 0)
                writeNewTable(table);
            else if (!table.pending.empty())
                writeLines(table, beside);
            else
                continue;
            written << table.fileName;
        }
    } catch (const ProviderError &e) {
        for (const QString &file : written) {
            const auto it = m_tables.find(tableOfFile(file).toLower());
            if (it != m_tables.end())
                it->second.size = -1;
        }
        if (written.isEmpty())
            throw;
        raiseProviderError(hr::E_FAIL,
                           e.description() + QStringLiteral(" (The files %1 were written before.)")
                                                 .arg(written.join(QStringLiteral(", "))),
                           Source);
    }
    for (auto it = m_tables.begin(); it != m_tables.end();) {
        if (it->second.droppedAtLevel > 0) {
            removeTableFile(it->second);
            it = m_tables.erase(it);
        } else {
            ++it;
        }
    }
}

void TextSession::forgetQueued(int level) {
    for (auto it = m_tables.begin(); it != m_tables.end();) {
        Table &table = it->second;
        std::erase_if(table.pending, [level](const auto &p) { return p.first >= level; });
        if (table.droppedAtLevel >= level)
            table.droppedAtLevel = 0;
        // Read while the level was open: the engine forgot that read.
        if (table.readAtLevel >= level) {
            table.readAtLevel = 0;
            table.size = -1;
        }
        if (table.createdAtLevel >= level)
            it = m_tables.erase(it);
        else
            ++it;
    }
}

void TextSession::runStatement(const std::function<void()> &work) {
    if (m_inStatement || m_level > 0) {
        // Inside a transaction (or a statement): a failed statement takes
        // back the lines it queued, the engine its rows.
        std::map<QString, size_t> queued;
        for (const auto &[key, table] : m_tables)
            queued[key] = table.pending.size();
        try {
            work();
        } catch (...) {
            for (auto &[key, table] : m_tables) {
                const auto it = queued.find(key);
                table.pending.resize(
                    it == queued.end() ? 0 : std::min(it->second, table.pending.size()));
            }
            throw;
        }
        return;
    }
    sqlite3 *db = m_engine->handle();
    sqlite3_exec(db, (QByteArray("SAVEPOINT ") + StatementSavepoint).constData(), nullptr, nullptr,
                 nullptr);
    const QScopedValueRollback inStatement(m_inStatement, true);
    try {
        work();
        writeQueued(false);
    } catch (...) {
        forgetQueued(1);
        sqlite3_exec(
            db,
            (QByteArray("ROLLBACK TO ") + StatementSavepoint + "; RELEASE " + StatementSavepoint)
                .constData(),
            nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_exec(db, (QByteArray("RELEASE ") + StatementSavepoint).constData(), nullptr, nullptr,
                 nullptr);
    for (auto &[key, table] : m_tables)
        if (table.readAtLevel > 0)
            table.readAtLevel = 0;
}

DataTypeEnum TextSession::typeOfValues(const QString &table, const QString &column) const {
    // Whole numbers (of 32 or 64 bits), numbers a Double holds exactly,
    // bytes; anything else, or no value at all, is text.
    const QString quoted = sqlite::SqliteSession::quote(column);
    sqlite::Statement s = m_engine->prepare(
        QStringLiteral("SELECT typeof(%1), MIN(%1), MAX(%1), COUNT(*) FROM %2 WHERE %1 IS NOT "
                       "NULL GROUP BY typeof(%1)")
            .arg(quoted, sqlite::SqliteSession::quote(table)));
    bool integers = false, reals = false, others = false, small = true, exact = true;
    constexpr sqlite3_int64 exactLimit = sqlite3_int64(1) << 53;
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        const QByteArray kind(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0)));
        if (kind == "blob")
            return adLongVarBinary;
        if (kind == "integer") {
            integers = true;
            const sqlite3_int64 lo = sqlite3_column_int64(s.get(), 1);
            const sqlite3_int64 hi = sqlite3_column_int64(s.get(), 2);
            small = lo >= std::numeric_limits<std::int32_t>::min() &&
                    hi <= std::numeric_limits<std::int32_t>::max();
            exact = lo >= -exactLimit && hi <= exactLimit;
        } else if (kind == "real") {
            reals = true;
        } else {
            others = true;
        }
    }
    if (others || (!integers && !reals))
        return adVariant;
    if (integers && !reals)
        return small ? adInteger : adBigInt;
    return exact ? adDouble : adVariant;
}

void TextSession::adoptSchemaChanges() {
    if (m_readOnly)
        return;
    const QStringList tables = engineTables();
    QStringList lower;
    for (const QString &t : tables)
        lower << t.toLower();
    // A table made by CREATE TABLE becomes a file with its column names in
    // the first line and a schema.ini section describing it; inside a
    // transaction both wait for the commit.
    for (const QString &name : tables) {
        if (m_tables.count(name.toLower()))
            continue;
        // What a text file cannot be is refused before anything is made:
        // the new table goes again, and the reason is raised.
        auto refuse = [&](const QString &why) {
            run(*m_engine, QStringLiteral("DROP TABLE ") + sqlite::SqliteSession::quote(name));
            raiseProviderError(hr::E_FAIL, why, Source);
        };
        // Its file is known by the table's name for as long as the table
        // is: a name without the extension would be the file's table under
        // another name from the next command on.
        if (name.lastIndexOf(QLatin1Char('#')) <= 0)
            refuse(QStringLiteral("A table of a folder of text files is named after its file, "
                                  "with # for the dot: %1#txt, for instance, is the file %1.txt.")
                       .arg(name));
        Table table;
        table.fileName = fileOfTable(name);
        sqlite::Statement s = m_engine->prepare(QStringLiteral("SELECT name, type FROM "
                                                               "pragma_table_info(%1)")
                                                    .arg(literal(name)));
        TextLayout &layout = table.layout;
        layout.formatGiven = true;
        QString binary; // the first column of bytes
        while (sqlite3_step(s.get()) == SQLITE_ROW) {
            TextColumn c;
            c.name =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0)));
            const QString declared =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 1)));
            const bool typed = sqlite::parseDeclaredType(declared).type != adVariant;
            const SectionType t =
                sectionTypeOf(declared, typed ? adVariant : typeOfValues(name, c.name));
            if (t.binary && binary.isEmpty())
                binary = c.name;
            c.type = t.type;
            c.width = t.width;
            layout.columns.push_back(c);
        }
        sqlite3_reset(s.get());
        if (!binary.isEmpty())
            refuse(QStringLiteral("A text file cannot hold the binary values of the column %1.")
                       .arg(binary));
        if (QFileInfo::exists(m_folder + table.fileName))
            refuse(QStringLiteral("The file '%1' cannot be made: it exists already.")
                       .arg(m_folder + table.fileName));
        // CREATE TABLE ... AS SELECT brings rows along: they are kept aside
        // while the table is made again from its layout, and then added as
        // any record is, each a line of the file.
        const QString kept = QStringLiteral("temp.text_new_rows");
        run(*m_engine, QStringLiteral("DROP TABLE IF EXISTS ") + kept);
        run(*m_engine, QStringLiteral("CREATE TABLE ") + kept +
                           QStringLiteral(" AS SELECT * FROM ") +
                           sqlite::SqliteSession::quote(name));
        bool hasRows = false;
        {
            sqlite::Statement any = m_engine->prepare(QStringLiteral("SELECT 1 FROM ") + kept +
                                                      QStringLiteral(" LIMIT 1"));
            hasRows = sqlite3_step(any.get()) == SQLITE_ROW;
        }
        if (!hasRows)
            run(*m_engine, QStringLiteral("DROP TABLE ") + kept);
        // The table holds what its file will hold and nothing more: an
        // AutoNumber, a key or a default of the statement would number or
        // fill rows that the file would not keep. An AutoNumber is a plain
        // number from here on.
        table.rowsRead = true;
        table.createdAtLevel = queueLevel();
        const QString key = name.toLower();
        Table &added = m_tables.emplace(key, std::move(table)).first->second;
        try {
            makeEngineTable(name, added);
            if (hasRows) {
                run(*m_engine, QStringLiteral("INSERT INTO ") + sqlite::SqliteSession::quote(name) +
                                   QStringLiteral(" SELECT * FROM ") + kept);
                run(*m_engine, QStringLiteral("DROP TABLE ") + kept);
            }
        } catch (const vb::VbError &) {
            // A row the file cannot hold undoes the whole statement: no
            // table, no file, no section is left of it.
            vb::resumeNext([&] {
                run(*m_engine, QStringLiteral("DROP TABLE IF EXISTS ") + kept);
                run(*m_engine,
                    QStringLiteral("DROP TABLE IF EXISTS ") + sqlite::SqliteSession::quote(name));
            });
            vb::Err().Clear();
            m_tables.erase(key);
            throw;
        }
    }
    // A table dropped by DROP TABLE takes its file and section with it, once
    // its statement or transaction commits.
    for (auto it = m_tables.begin(); it != m_tables.end();) {
        Table &table = it->second;
        if (lower.contains(it->first) || !table.broken.isEmpty() || table.droppedAtLevel > 0) {
            ++it;
            continue;
        }
        if (table.createdAtLevel > 0) {
            it = m_tables.erase(it);
            continue;
        }
        table.droppedAtLevel = queueLevel();
        table.pending.clear();
        ++it;
    }
}

RowsetPtr TextSession::execute(const CommandRequest &command, std::int64_t &recordsAffected) {
    sync(command.text);
    readRowsNamedIn(command.text);
    CommandRequest request = command;
    for (vb::Variant &p : request.parameters)
        p = exactForText(p);
    RowsetPtr rows;
    runStatement([&] {
        rows = m_engine->execute(request, recordsAffected);
        adoptSchemaChanges();
    });
    if (!rows)
        return rows;
    return std::make_shared<AppendOnlyRowset>(std::move(rows), m_readOnly, m_self);
}

RowsetPtr TextSession::openRowset(const CommandRequest &command) {
    sync(command.text);
    readRowsNamedIn(command.text);
    RowsetPtr rows = m_engine->openRowset(command);
    if (!rows)
        return rows;
    return std::make_shared<AppendOnlyRowset>(std::move(rows), m_readOnly, m_self);
}

std::int64_t TextSession::recordsAffectedByLastOpen() const {
    return m_engine->recordsAffectedByLastOpen();
}

std::vector<ParameterInfo> TextSession::describeParameters(const CommandRequest &command) {
    sync(command.text);
    return m_engine->describeParameters(command);
}

void TextSession::beginTransaction(int level) {
    m_engine->beginTransaction(level);
    m_level = level;
}

void TextSession::commitTransaction(int level) {
    // The files first: one that cannot be written leaves the transaction
    // open, for the caller to roll back, with the system's reason.
    if (level <= 1)
        writeQueued(true);
    m_engine->commitTransaction(level);
    m_level = level - 1;
    for (auto &[key, table] : m_tables) {
        for (auto &[lineLevel, line] : table.pending)
            lineLevel = std::min(lineLevel, std::max(level - 1, 1));
        if (table.readAtLevel >= level)
            table.readAtLevel = level - 1;
        if (table.createdAtLevel >= level)
            table.createdAtLevel = level - 1;
        if (table.droppedAtLevel >= level)
            table.droppedAtLevel = level - 1;
    }
}

void TextSession::rollbackTransaction(int level) {
    m_level = level - 1;
    // Nothing of the level reached a file: its lines, new files and drops
    // are forgotten, and tables read while it was open are read again.
    forgetQueued(level);
    m_engine->rollbackTransaction(level);
}

RowsetPtr TextSession::schema(int schema, const std::vector<vb::Variant> &restrictions) {
    sync({});
    return withoutEngineTables(m_engine->schema(schema, restrictions));
}

void TextSession::beginCancellable() {
    {
        std::lock_guard lock(m_cancelMutex);
        m_cancelled = false;
        m_cancellable = true;
    }
    m_engine->beginCancellable();
}

void TextSession::endCancellable() {
    {
        std::lock_guard lock(m_cancelMutex);
        m_cancellable = false;
        m_cancelled = false;
    }
    m_engine->endCancellable();
}

void TextSession::cancel() {
    {
        std::lock_guard lock(m_cancelMutex);
        if (m_cancellable)
            m_cancelled = true;
    }
    m_engine->cancel();
}

void TextSession::throwIfCancelled() {
    if (m_cancelled.load(std::memory_order_relaxed))
        raiseProviderError(hr::DB_E_CANCELED, QStringLiteral("Operation cancelled"), Source);
}

} // namespace ado::text

#include "platform/ado/textsession.h"

#include "platform/ado/connectionstring.h"
#include "platform/ado/error.h"
#include "platform/ado/sqliteprovider.h"
#include "platform/ado/sqlitesession.h"
#include "platform/ado/sqlitetypes.h"
#include "platform/ado/textfile.h"
#include "platform/sys/profile.h"
#include "platform/vb/err.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

#include <sqlite3.h>

namespace ado::text {

namespace {

const QString Source = QStringLiteral("Text");
constexpr std::int32_t ErrNotValidPath = std::int32_t(0x80004005u);
const char *const NoChangeText = "Updating data in a linked table is not supported by this ISAM.";
const char *const ReadOnlyText = "Cannot update. Database or object is read-only.";

QString literal(const QString &text) {
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Rows of a text table can be appended to, never changed in place: the
// recordset learns it from the rowset before the user edits anything.
class AppendOnlyRowset : public Rowset {
public:
    AppendOnlyRowset(RowsetPtr inner, bool readOnly)
        : m_inner(std::move(inner)), m_readOnly(readOnly) {}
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
        return m_inner->insertRow(columns, values);
    }
    void deleteRow(const RowKey &key) override { m_inner->deleteRow(key); }

private:
    RowsetPtr m_inner;
    bool m_readOnly;
};

// Runs a statement of the session's own on the engine.
void run(Session &engine, const QString &sql) {
    CommandRequest request;
    std::int64_t ignored = 0;
    request.text = sql;
    engine.execute(request, ignored);
}

RowsetPtr appendOnly(RowsetPtr rowset, bool readOnly) {
    if (!rowset)
        return rowset;
    return std::make_shared<AppendOnlyRowset>(std::move(rowset), readOnly);
}

// A stored value of the engine as the value of a text column.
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
        return double(v);
    }
    case SQLITE_FLOAT:
        if (kind == ValueKind::Date)
            return vb::Date{sqlite3_value_double(value)};
        return sqlite3_value_double(value);
    default: {
        const auto *p = static_cast<const char16_t *>(sqlite3_value_text16(value));
        const QString text = QString::fromUtf16(p, sqlite3_value_bytes16(value) / 2);
        vb::Date d;
        if (kind == ValueKind::Date && sqlite::dateOfIsoText(text, d))
            return d;
        return text;
    }
    }
}

QString lineEndOf(const QByteArray &bytes) {
    const qsizetype lf = bytes.indexOf('\n');
    if (lf > 0 && bytes.at(lf - 1) == '\r')
        return QStringLiteral("\r\n");
    return QStringLiteral("\n");
}

} // namespace

bool isTextFormat(const QString &extendedProperties) {
    const QString first = extendedProperties.section(QLatin1Char(';'), 0, 0).trimmed();
    return first.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0;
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
      m_extendedProperties(std::move(extendedProperties)), m_engine(std::move(engine)) {
    sqlite3_create_function16(m_engine->handle(), u"text_append", -1, SQLITE_UTF8, this,
                              &TextSession::appendFunction, nullptr, nullptr);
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

    std::map<QString, Table> seen;
    for (const QString &file : tableFiles()) {
        const QString name = tableOfFile(file);
        const QString key = name.toLower();
        const QFileInfo info(m_folder + file);
        auto it = m_tables.find(key);
        Table table = it != m_tables.end() ? it->second : Table{};
        const bool changed = it == m_tables.end() || layoutsChanged || table.size != info.size() ||
                             table.modified != info.lastModified();
        table.fileName = file;
        if (changed)
            load(table, name);
        seen.emplace(key, std::move(table));
    }
    // Files that went away take their tables with them.
    for (const auto &[key, table] : m_tables)
        if (!seen.count(key) && table.broken.isEmpty())
            run(*m_engine, QStringLiteral("DROP TABLE IF EXISTS ") +
                               sqlite::SqliteSession::quote(tableOfFile(table.fileName)));
    m_tables = std::move(seen);
    // A command on a table whose file could not be read tells why.
    for (const auto &[key, table] : m_tables)
        if (!table.broken.isEmpty() &&
            commandText.contains(tableOfFile(table.fileName), Qt::CaseInsensitive))
            raiseProviderError(hr::E_FAIL, table.broken, Source);
}

void TextSession::load(Table &table, const QString &name) {
    const QString path = m_folder + table.fileName;
    const QFileInfo info(path);
    table.size = info.size();
    table.modified = info.lastModified();
    table.broken.clear();
    table.skipped = false;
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
    std::optional<TextLayout> layout = readTextLayout(m_folder, table.fileName, &message);
    QFile file(path);
    if (!layout || !file.open(QIODevice::ReadOnly)) {
        skip(layout ? QStringLiteral("The file '%1' cannot be read.").arg(path) : message);
        return;
    }
    const QByteArray bytes = file.readAll();
    table.lineEnd = lineEndOf(bytes);
    const QString text = decodeText(bytes, layout->characterSet);
    guessFormat(text, *layout);
    std::vector<QStringList> records = splitRecords(text, *layout);
    completeColumns(*layout, records);
    table.layout = *layout;
    if (layout->columns.empty()) {
        // A file with no fields yet (an empty new file) is a table without
        // columns, which the engine cannot hold: it shows once it has some.
        skip(QStringLiteral("The file '%1' holds no columns.").arg(path), false);
        return;
    }

    QString create =
        QStringLiteral("CREATE TABLE ") + sqlite::SqliteSession::quote(name) + QStringLiteral(" (");
    QString insert = QStringLiteral("INSERT INTO ") + sqlite::SqliteSession::quote(name) +
                     QStringLiteral(" VALUES (");
    for (size_t i = 0; i < layout->columns.size(); ++i) {
        if (i > 0) {
            create += QStringLiteral(", ");
            insert += QStringLiteral(", ");
        }
        create += sqlite::SqliteSession::quote(layout->columns[i].name) + QLatin1Char(' ') +
                  declaredTypeOf(layout->columns[i]);
        insert += QLatin1Char('?');
    }
    create += QLatin1Char(')');
    insert += QLatin1Char(')');

    sqlite3 *db = m_engine->handle();
    try {
        run(*m_engine,
            QStringLiteral("DROP TABLE IF EXISTS ") + sqlite::SqliteSession::quote(name));
        run(*m_engine, create);
        sqlite3_exec(db, "SAVEPOINT text_load", nullptr, nullptr, nullptr);
        sqlite::Statement s = m_engine->prepare(insert);
        for (const QStringList &record : records) {
            sqlite3_reset(s.get());
            for (size_t i = 0; i < layout->columns.size(); ++i) {
                const QString field =
                    qsizetype(i) < record.size() ? record[qsizetype(i)] : QString();
                sqlite::bindValue(s.get(), int(i) + 1,
                                  valueOfField(field, layout->columns[i], *layout));
            }
            sqlite3_step(s.get());
        }
        sqlite3_exec(db, "RELEASE text_load", nullptr, nullptr, nullptr);
        createTriggers(name, table);
    } catch (const vb::VbError &e) {
        sqlite3_exec(db, "ROLLBACK TO text_load; RELEASE text_load", nullptr, nullptr, nullptr);
        skip(QStringLiteral("The file '%1' was skipped: %2").arg(path, e.description()));
    }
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
        sql += QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 BEGIN ")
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
    const QString path = m_folder + table.fileName;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        const QString message = QStringLiteral("The file '%1' cannot be written.").arg(path);
        sqlite3_result_error16(context, message.utf16(), int(message.size() * 2));
        return;
    }
    // The new line starts on a line of its own, also when the file's last
    // line has no line end.
    QString text;
    if (file.size() > 0) {
        file.seek(file.size() - 1);
        const QByteArray last = file.read(1);
        if (last != "\n" && last != "\r")
            text += table.lineEnd;
    }
    text += line + table.lineEnd;
    file.seek(file.size());
    const QByteArray bytes = encodeText(text, layout.characterSet);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString message = QStringLiteral("The file '%1' cannot be written.").arg(path);
        sqlite3_result_error16(context, message.utf16(), int(message.size() * 2));
        return;
    }
    file.close();
    const QFileInfo info(path);
    table.size = info.size();
    table.modified = info.lastModified();
    sqlite3_result_null(context);
}

DataTypeEnum TextSession::typeOfValues(const QString &table, const QString &column) const {
    // Whole numbers a Long holds, numbers a Double holds exactly, bytes;
    // anything else, or no value at all, is text.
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
    if (integers && !reals && small)
        return adInteger;
    return exact ? adDouble : adVariant;
}

void TextSession::adoptSchemaChanges() {
    if (m_readOnly)
        return;
    const QStringList tables = engineTables();
    QStringList lower;
    for (const QString &t : tables)
        lower << t.toLower();
    const QString iniPath = schemaIniPath(m_folder);
    // A table made by CREATE TABLE becomes a file with its column names in
    // the first line and a schema.ini section describing it.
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
        QStringList header;
        QString binary; // the first column of bytes
        while (sqlite3_step(s.get()) == SQLITE_ROW) {
            TextColumn c;
            c.name =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0)));
            sqlite::DeclaredType t = sqlite::parseDeclaredType(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 1))));
            if (t.type == adVariant)
                t.type = typeOfValues(name, c.name);
            switch (t.type) {
            case adBoolean:
                c.type = QStringLiteral("Bit");
                break;
            case adUnsignedTinyInt:
                c.type = QStringLiteral("Byte");
                break;
            case adSmallInt:
                c.type = QStringLiteral("Short");
                break;
            case adInteger:
            case adBigInt:
                c.type = QStringLiteral("Long");
                break;
            case adCurrency:
                c.type = QStringLiteral("Currency");
                break;
            case adSingle:
                c.type = QStringLiteral("Single");
                break;
            case adDouble:
            case adNumeric:
                c.type = QStringLiteral("Double");
                break;
            case adDBDate:
            case adDBTime:
            case adDBTimeStamp:
            case adDate:
                c.type = QStringLiteral("DateTime");
                break;
            case adBinary:
            case adVarBinary:
            case adLongVarBinary:
                if (binary.isEmpty())
                    binary = c.name;
                break;
            default:
                c.type = t.isLong ? QStringLiteral("Memo") : QStringLiteral("Text");
                c.width = t.isLong ? 0 : t.size;
            }
            layout.columns.push_back(c);
            header << c.name;
        }
        sqlite3_reset(s.get());
        if (!binary.isEmpty())
            refuse(QStringLiteral("A text file cannot hold the binary values of the column %1.")
                       .arg(binary));
        // CREATE TABLE ... AS SELECT brings rows along: they are kept aside
        // while the table is made again from its new file, and then added as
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
        QString line;
        joinRecord(header, layout, line);
        QFile file(m_folder + table.fileName);
        if (file.exists() || !file.open(QIODevice::WriteOnly) ||
            file.write(encodeText(line + table.lineEnd, {})) < 0) {
            run(*m_engine, QStringLiteral("DROP TABLE ") + sqlite::SqliteSession::quote(name));
            raiseProviderError(
                hr::E_FAIL,
                QStringLiteral("The file '%1' cannot be made.").arg(m_folder + table.fileName),
                Source);
        }
        file.close();
        sys::ProfileFile ini(iniPath);
        ini.removeSection(table.fileName);
        ini.setValue(table.fileName, QStringLiteral("ColNameHeader"), QStringLiteral("True"));
        ini.setValue(table.fileName, QStringLiteral("Format"), formatText(layout));
        for (size_t i = 0; i < layout.columns.size(); ++i)
            ini.setValue(table.fileName, QStringLiteral("Col%1").arg(i + 1),
                         columnValueText(layout.columns[i]));
        ini.save();
        m_schemaIniModified = QFileInfo(iniPath).lastModified();
        // The table is read back from its file, so that it holds what the
        // file holds and nothing more: an AutoNumber, a key or a default
        // of the statement would number or fill rows that the file would
        // not keep. An AutoNumber is a plain number from here on.
        load(table, name);
        const QString fileName = table.fileName;
        m_tables.emplace(name.toLower(), std::move(table));
        if (hasRows) {
            try {
                run(*m_engine, QStringLiteral("INSERT INTO ") + sqlite::SqliteSession::quote(name) +
                                   QStringLiteral(" SELECT * FROM ") + kept);
                run(*m_engine, QStringLiteral("DROP TABLE ") + kept);
            } catch (const vb::VbError &) {
                // A row the file cannot hold undoes the whole statement: no
                // table, no file, no section is left of it.
                vb::resumeNext([&] {
                    run(*m_engine, QStringLiteral("DROP TABLE IF EXISTS ") + kept);
                    run(*m_engine, QStringLiteral("DROP TABLE IF EXISTS ") +
                                       sqlite::SqliteSession::quote(name));
                });
                m_tables.erase(name.toLower());
                QFile::remove(m_folder + fileName);
                sys::ProfileFile undo(iniPath);
                undo.removeSection(fileName);
                undo.save();
                m_schemaIniModified = QFileInfo(iniPath).lastModified();
                throw;
            }
        }
    }
    // A table dropped by DROP TABLE takes its file and section with it.
    for (auto it = m_tables.begin(); it != m_tables.end();) {
        if (lower.contains(it->first) || !it->second.broken.isEmpty()) {
            ++it;
            continue;
        }
        QFile::remove(m_folder + it->second.fileName);
        if (QFileInfo::exists(iniPath)) {
            sys::ProfileFile ini(iniPath);
            if (ini.containsSection(it->second.fileName)) {
                ini.removeSection(it->second.fileName);
                ini.save();
                m_schemaIniModified = QFileInfo(iniPath).lastModified();
            }
        }
        it = m_tables.erase(it);
    }
}

RowsetPtr TextSession::execute(const CommandRequest &command, std::int64_t &recordsAffected) {
    sync(command.text);
    RowsetPtr rows = m_engine->execute(command, recordsAffected);
    adoptSchemaChanges();
    return appendOnly(std::move(rows), m_readOnly);
}

RowsetPtr TextSession::openRowset(const CommandRequest &command) {
    sync(command.text);
    return appendOnly(m_engine->openRowset(command), m_readOnly);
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
    std::map<QString, qint64> &sizes = m_sizesAtLevel[level];
    sizes.clear();
    for (const auto &[key, table] : m_tables)
        if (table.broken.isEmpty())
            sizes[key] = table.size;
}

void TextSession::commitTransaction(int level) {
    m_engine->commitTransaction(level);
    m_sizesAtLevel.erase(m_sizesAtLevel.lower_bound(level), m_sizesAtLevel.end());
}

void TextSession::rollbackTransaction(int level) {
    m_engine->rollbackTransaction(level);
    // The rows went from the engine; the lines appended for them go from
    // their files, so that a file holds what its table shows.
    const auto at = m_sizesAtLevel.find(level);
    if (at != m_sizesAtLevel.end()) {
        for (const auto &[key, size] : at->second) {
            auto it = m_tables.find(key);
            if (it == m_tables.end() || size < 0 || it->second.size <= size)
                continue;
            Table &table = it->second;
            QFile file(m_folder + table.fileName);
            // Only the lines this connection wrote: a file changed by
            // another program since is left as it is.
            const QFileInfo now(file.fileName());
            if (now.size() != table.size || now.lastModified() != table.modified)
                continue;
            if (file.resize(size)) {
                const QFileInfo info(file.fileName());
                table.size = info.size();
                table.modified = info.lastModified();
            }
        }
    }
    m_sizesAtLevel.erase(m_sizesAtLevel.lower_bound(level), m_sizesAtLevel.end());
    // Tables made inside the transaction went with it: their files too.
    adoptSchemaChanges();
}

RowsetPtr TextSession::schema(int schema, const std::vector<vb::Variant> &restrictions) {
    sync({});
    return m_engine->schema(schema, restrictions);
}

} // namespace ado::text

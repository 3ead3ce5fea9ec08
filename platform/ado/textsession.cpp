// A folder of text files as a database: opening it, reading its files into
// the engine (a large one when a command first needs it) and running the
// commands on them. What writes the files is in textsession_writes.cpp, what
// finds the folder or a file replaced in textsession_folder.cpp.
#include "platform/ado/textsession.h"
#include "platform/ado/textsession_p.h"
#include "platform/ado/textwriter.h"

#include "platform/ado/connectionstring.h"
#include "platform/ado/error.h"
#include "platform/ado/memoryrowset.h"
#include "platform/ado/sqliteprovider.h"
#include "platform/ado/sqlitesession.h"
#include "platform/ado/sqlitetypes.h"
#include "platform/ado/textfile.h"
#include "platform/ado/textreader.h"
#include "platform/ado/textrecords.h"
#include "platform/sys/profile.h"
#include "platform/vb/err.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <cstring>
#include <limits>
#include <set>
#include <string_view>

#include <sqlite3.h>
#include <sys/stat.h>

namespace ado::text {

using namespace session;

namespace {

const char *const NoChangeText = "Updating data in a linked table is not supported by this ISAM.";
const char *const ReadOnlyText = "Cannot update. Database or object is read-only.";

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

// A statement prepared on the engine, run through the session.
class TextPreparedStatement : public PreparedStatement {
public:
    TextPreparedStatement(std::unique_ptr<PreparedStatement> engine, QString sql,
                          std::weak_ptr<TextSession *> session)
        : m_engine(std::move(engine)), m_sql(std::move(sql)), m_session(std::move(session)) {}
    std::int64_t execute(std::span<const vb::Variant> values) override {
        const std::shared_ptr<TextSession *> session = m_session.lock();
        if (!session)
            return m_engine->execute(values);
        return (*session)->executePrepared(*m_engine, m_sql, values);
    }

private:
    std::unique_ptr<PreparedStatement> m_engine;
    QString m_sql;
    std::weak_ptr<TextSession *> m_session;
};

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

TextSession::ReadProgress TextSession::setReadProgress(ReadProgress listener) {
    std::lock_guard lock(progressMutex);
    return std::exchange(progressListener(), std::move(listener));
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

QString TextSession::outsideFolder(const QString &folder, const QString &fileName) {
    const QString refused =
        QStringLiteral("The file name '%1' is refused: a table of a folder of text files is a "
                       "file of that folder, named without a path.")
            .arg(fileName);
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..") ||
        fileName.contains(u'/') || fileName.contains(u'\\') || fileName.contains(QChar(0)))
        return refused;
    // A link may lead anywhere: the file it leads to must be in the folder.
    const QFileInfo info(QDir(folder).filePath(fileName));
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        const QString inside = QFileInfo(folder).canonicalFilePath() + u'/';
        if (!target.isEmpty() && !target.startsWith(inside))
            return QStringLiteral("The file '%1' is refused: it is a link to '%2', outside the "
                                  "folder of text files.")
                .arg(fileName, target);
    }
    return {};
}

std::unique_ptr<Session> TextSession::open(const ConnectionString &options, int mode) {
    const QString given = options.value(QStringLiteral("Data Source"));
    const QFileInfo info(given);
    if (given.isEmpty() || !info.isDir())
        raiseProviderError(ErrNotValidPath,
                           QStringLiteral("'%1' is not a valid path. Make sure that the path name "
                                          "is spelled correctly and that it names a folder.")
                               .arg(given),
                           errorSource());
    // The permission bits count even for a user whom the system would let
    // through, as for database files.
    const QFileDevice::Permissions readable =
        QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!info.isReadable() || !(info.permissions() & readable))
        raiseProviderError(ErrNotValidPath,
                           QStringLiteral("The folder '%1' cannot be read.").arg(given),
                           errorSource());
    bool readOnly = (mode & adModeReadWrite) == adModeRead || !info.isWritable();
    if (!readOnly)
        text::removeLeftovers(info.absoluteFilePath());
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
    struct stat opened {};
    if (::stat(QFile::encodeName(m_folder).constData(), &opened) == 0) {
        m_folderDevice = opened.st_dev;
        m_folderInode = opened.st_ino;
    }
    sqlite3_set_authorizer(m_engine->handle(), &TextSession::authorize, this);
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
            p.value = errorSource();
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
    why << unnamableFiles();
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
    // A folder replaced under the session is not read: its tables keep the
    // rows they had, until the user opens the folder that is there now.
    if (folderReplaced())
        return;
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
        // Lines another program appended are read alone; anything else
        // changed reads the file again.
        if (changed && (added || layoutsChanged || !readAppended(table, name, info)))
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
            raiseProviderError(hr::E_FAIL, table.broken, errorSource());
}

void TextSession::load(Table &table, const QString &name, bool latin1) {
    const QString path = m_folder + table.fileName;
    const QFileInfo info(path);
    rememberFile(table, path);
    // An emptied file keeps the form it had: its character set by its mark.
    const bool markBefore = std::exchange(table.markRead, false);
    const QString characterSetBefore = table.layout.characterSet;
    table.latin1 = latin1;
    table.size = info.size();
    table.modified = info.lastModified();
    table.broken.clear();
    table.skipped = false;
    table.rowsRead = false;
    table.readAtLevel = m_level;
    forgetReadTo(table);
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
    if (const QString why = outsideFolder(m_folder, table.fileName); !why.isEmpty()) {
        skip(why);
        return;
    }
    QString message;
    const std::optional<TextLayout> section = readTextLayout(
        m_folder, table.fileName, &message, limits().maxColumns, limits().maxFieldWidth);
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
        // Columns beyond what a table takes are refused before any is made.
        qsizetype fields = qsizetype(layout.columns.size());
        for (const QStringList &record : records)
            fields = std::max(fields, record.size());
        if (fields > limits().maxColumns) {
            skip(QStringLiteral("The file '%1' was skipped: its records hold %2 fields, more than "
                                "the %3 columns a table of text files takes.")
                     .arg(path, QString::number(fields), QString::number(limits().maxColumns)));
            return;
        }
        if (!m_readOnly && fields > limits().maxWritableColumns) {
            skip(QStringLiteral("The file '%1' was skipped: its records hold %2 fields, and a "
                                "folder opened for writing takes files of at most %3 columns. "
                                "Open the folder read-only to read it.")
                     .arg(path, QString::number(fields),
                          QString::number(limits().maxWritableColumns)));
            return;
        }
        // A file of no lines yet takes the line end it had before, else the
        // folder's; one without a given character set keeps the one its mark
        // gave.
        if (reader.lineEndKnown()) {
            table.lineEnd = reader.lineEnd();
            table.lineEndRead = true;
        } else if (!table.lineEndRead) {
            table.lineEnd = folderLineEnd();
        }
        if (layout.characterSet.isEmpty() && !reader.characterSetFound().isEmpty()) {
            layout.characterSet = reader.characterSetFound();
            table.markRead = true;
        } else if (layout.characterSet.isEmpty() && reader.size() == 0 && markBefore) {
            layout.characterSet = characterSetBefore;
            table.markRead = true;
        }
        completeColumns(layout, records);
        readAlignments(first, layout);
        readDateForms(records, layout);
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
    if (insertRecords(table, name, 0))
        return;
    // Read again from the start as Latin-1, its columns too.
    load(table, name, true);
    if (!table.rowsRead && table.broken.isEmpty())
        readRows(table, name);
}

bool TextSession::insertRecords(Table &table, const QString &name, std::int64_t from) {
    const QString path = m_folder + table.fileName;
    sqlite3 *db = m_engine->handle();
    const QScopedValueRollback reading(m_readingRows, true);
    QString insert = QStringLiteral("INSERT INTO ") + sqlite::SqliteSession::quote(name) +
                     QStringLiteral(" VALUES (");
    for (size_t i = 0; i < table.layout.columns.size(); ++i)
        insert += i > 0 ? QStringLiteral(", ?") : QStringLiteral("?");
    insert += QLatin1Char(')');

    TextReader reader(path, table.layout.characterSet, table.latin1, limits().pieceBytes);
    // What another program appends while the file is read is left for the
    // next command, which reads only that.
    reader.stopAtOpenedSize();
    if (!reader.open(from)) {
        table.broken = QStringLiteral("The file '%1' cannot be read.").arg(path);
        raiseProviderError(hr::E_FAIL, table.broken, errorSource());
    }
    const bool large = reader.size() - from > limits().readWithFolderBytes;
    RecordSplitter splitter(table.layout, limits().maxFieldChars);
    if (from > 0)
        splitter.startAtLine(table.nextLine);
    std::vector<ValueKind> kinds;
    for (const TextColumn &c : table.layout.columns)
        kinds.push_back(kindOfType(c.type));
    bool header = from == 0 && table.layout.header;
    bool between = true; // the text fed ends where a record ends
    std::int64_t told = 0;
    sqlite3_exec(db, "SAVEPOINT text_load", nullptr, nullptr, nullptr);
    auto undo = [&] {
        sqlite3_exec(db, "ROLLBACK TO text_load; RELEASE text_load", nullptr, nullptr, nullptr);
    };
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
                                   errorSource());
            if (reader.notUtf8() && !table.latin1) {
                undo();
                return false;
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
                raiseProviderError(hr::E_FAIL, table.broken, errorSource());
            }
            // The end of the file's last piece is what counts, before the
            // end of the text closes a record it cut.
            if (!atEnd || !piece.isEmpty())
                between = splitter.betweenRecords();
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
                        valueOfField(field, table.layout.columns[i], table.layout, kinds[i]));
                }
                if (sqlite3_step(s.get()) != SQLITE_DONE)
                    raiseProviderError(hr::E_FAIL,
                                       QStringLiteral("The file '%1' cannot be read: %2")
                                           .arg(path, QString::fromUtf8(sqlite3_errmsg(db))),
                                       errorSource());
            }
            records.clear();
            if (large && reader.bytesRead() > told) {
                told = reader.bytesRead();
                tellProgress(path, told, std::max(reader.size(), told));
            }
        }
    } catch (...) {
        undo();
        throw;
    }
    sqlite3_exec(db, "RELEASE text_load", nullptr, nullptr, nullptr);
    table.rowsRead = true;
    // Rows read inside a statement go with it when it fails.
    table.readAtLevel = m_inStatement && m_level == 0 ? queueLevel() : m_level;
    table.nextLine = splitter.line();
    // A header line not yet complete is no place to add records after.
    rememberReadTo(table, reader.bytesRead(), between && !header);
    return true;
}

namespace {

// How many bytes at the start of a file, and before the end of what was read
// of it, must be found again for lines after them to be read alone: a file
// rewritten by another program differs there.
constexpr qsizetype KeptBytes = 64 * 1024;

QByteArray bytesAt(const QString &path, std::int64_t at, qsizetype count) {
    QFile file(path);
    if (count <= 0 || !file.open(QIODevice::ReadOnly) || !file.seek(at))
        return {};
    return file.read(count);
}

} // namespace

void TextSession::forgetReadTo(Table &table) {
    table.readTo = -1;
    table.appendable = false;
    table.headBytes.clear();
    table.lastBytes.clear();
}

void TextSession::rememberReadTo(Table &table, std::int64_t readTo, bool appendable) {
    const QString path = m_folder + table.fileName;
    table.readTo = readTo;
    const qsizetype kept = qsizetype(std::min<std::int64_t>(KeptBytes, readTo));
    table.headBytes = bytesAt(path, 0, kept);
    table.lastBytes = bytesAt(path, readTo - kept, kept);
    table.appendable = appendable && readTo > 0 && table.headBytes.size() == kept &&
                       table.lastBytes.size() == kept;
}

bool TextSession::readAppended(Table &table, const QString &name, const QFileInfo &info) {
    if (!table.rowsRead || !table.broken.isEmpty() || !table.appendable || table.readTo <= 0)
        return false;
    // Grown, or found grown already by the read before: a file of the same
    // size with another time is read whole, as one written over may be.
    const std::int64_t size = info.size();
    if (size < table.readTo || (size == table.readTo && table.size == table.readTo))
        return false;
    const QString path = m_folder + table.fileName;
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0 ||
        std::uint64_t(file.st_dev) != table.device || std::uint64_t(file.st_ino) != table.inode)
        return false;
    if (bytesAt(path, 0, table.headBytes.size()) != table.headBytes ||
        bytesAt(path, table.readTo - table.lastBytes.size(), table.lastBytes.size()) !=
            table.lastBytes)
        return false;
    if (!insertRecords(table, name, table.readTo))
        return false;
    table.size = size;
    table.modified = info.lastModified();
    return true;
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

int TextSession::authorize(void *session, int action, const char *name, const char *table,
                           const char *, const char *) {
    auto *self = static_cast<TextSession *>(session);
    if (!self->m_userStatement)
        return SQLITE_OK;
    // DROP TABLE asks for the table first, then for its triggers and
    // indexes, which go with it.
    if (action == SQLITE_DROP_TABLE) {
        self->m_droppedTable = QString::fromUtf8(name);
        return SQLITE_OK;
    }
    if ((action == SQLITE_DROP_TRIGGER || action == SQLITE_DROP_INDEX) && table &&
        self->m_droppedTable == QString::fromUtf8(table))
        return SQLITE_OK;
    // Only tables live on in a folder, each a file: an index, a view or a
    // trigger would be gone with the connection, a changed table would no
    // longer be its file. Temporary ones are the connection's own.
    const char *what = nullptr;
    switch (action) {
    case SQLITE_CREATE_INDEX:
        if (name && std::strncmp(name, "sqlite_autoindex_", 17) == 0)
            return SQLITE_OK; // a key of a new table, which its file does not keep
        what = "An index";
        break;
    case SQLITE_CREATE_VIEW:
        what = "A view";
        break;
    case SQLITE_CREATE_TRIGGER:
        what = "A trigger";
        break;
    case SQLITE_CREATE_VTABLE:
        what = "A virtual table";
        break;
    case SQLITE_ALTER_TABLE:
        what = "ALTER TABLE";
        break;
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VTABLE:
        what = "Dropping an index, a view or a trigger";
        break;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        what = "ATTACH and DETACH";
        break;
    default:
        return SQLITE_OK;
    }
    self->m_refusal = QStringLiteral("%1 cannot be kept in a folder of text files: it holds "
                                     "tables only, each a file of its own, made by CREATE TABLE "
                                     "and removed by DROP TABLE.")
                          .arg(QLatin1String(what));
    return SQLITE_DENY;
}

template <typename Work> void TextSession::runUserStatement(Work &&work) {
    m_refusal.clear();
    m_droppedTable.clear();
    try {
        const QScopedValueRollback user(m_userStatement, true);
        work();
    } catch (const ProviderError &) {
        if (m_refusal.isEmpty())
            throw;
        vb::takeCurrentException();
        raiseProviderError(hr::E_FAIL, std::exchange(m_refusal, QString()), errorSource());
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
        runUserStatement([&] { rows = m_engine->execute(request, recordsAffected); });
        adoptSchemaChanges();
    });
    if (!rows)
        return rows;
    return std::make_shared<AppendOnlyRowset>(std::move(rows), m_readOnly, m_self);
}

std::unique_ptr<PreparedStatement> TextSession::prepareStatement(const QString &sql) {
    sync(sql);
    std::unique_ptr<PreparedStatement> engine;
    runUserStatement([&] { engine = m_engine->prepareStatement(sql); });
    return std::make_unique<TextPreparedStatement>(std::move(engine), sql, m_self);
}

std::int64_t TextSession::executePrepared(PreparedStatement &engineStatement, const QString &sql,
                                          std::span<const vb::Variant> values) {
    sync(sql);
    readRowsNamedIn(sql);
    std::vector<vb::Variant> exact(values.begin(), values.end());
    for (vb::Variant &v : exact)
        v = exactForText(v);
    std::int64_t affected = -1;
    runStatement([&] {
        affected = engineStatement.execute(exact);
        adoptSchemaChanges();
    });
    return affected;
}

RowsetPtr TextSession::openRowset(const CommandRequest &command) {
    sync(command.text);
    readRowsNamedIn(command.text);
    // A command opened as a recordset (as the SQL window opens every
    // command) is a statement as any other: the tables it makes or drops
    // become files or go with theirs, the rows it adds are written, and
    // what the folder cannot keep is refused.
    RowsetPtr rows;
    runStatement([&] {
        runUserStatement([&] { rows = m_engine->openRowset(command); });
        adoptSchemaChanges();
    });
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
        raiseProviderError(hr::DB_E_CANCELED, QStringLiteral("Operation cancelled"), errorSource());
}

} // namespace ado::text

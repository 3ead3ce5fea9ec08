// A text-file table's writes: the lines its rows become, queued by the
// statement or transaction that adds them and written when it commits; the
// files and sections of tables made and dropped; and the transactions that
// decide when.
#include "platform/ado/textsession.h"
#include "platform/ado/textsession_p.h"

#include "platform/ado/error.h"
#include "platform/ado/sqlitesession.h"
#include "platform/ado/sqlitetypes.h"
#include "platform/ado/textfile.h"
#include "platform/ado/textwriter.h"
#include "platform/sys/profile.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopedValueRollback>

#include <algorithm>
#include <limits>

#include <sqlite3.h>

namespace ado::text {

using namespace session;

namespace {

const char *const StatementSavepoint = "text_statement";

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
        return wholeNumberValue(v);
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
        // A day: written without a time.
        s.type = QStringLiteral("Date");
        break;
    case adDBTime:
        // A time, as the engine wrote it: a date would put a day before it.
        s.type = QStringLiteral("Time");
        break;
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

} // namespace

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
    // Lines go only to the file their table was read from.
    requireUnchanged(&table);
    QFileInfo before(path);
    bool ours = before.size() == table.size && before.lastModified() == table.modified;
    // Lines another program added since the file was read are read first,
    // alone, so that the engine holds what the file will hold.
    if (!ours && readAppended(table, tableOfFile(table.fileName), before)) {
        before.refresh();
        ours = before.size() == table.readTo;
    }
    // Where the engine's rows of the file end is where these lines go.
    const bool readToEnd = table.appendable && before.size() == table.readTo;
    // The new lines start on a line of their own, also when the file's last
    // line has no line end. A file emptied since (by another program) gets
    // its header line first, and the mark of its character set where it
    // had one, as a new file does.
    QString text;
    if (before.size() == 0 && table.layout.header) {
        QStringList header;
        for (const TextColumn &c : table.layout.columns)
            header << c.name;
        QString line;
        if (joinRecord(header, table.layout, line))
            text += line + table.lineEnd;
    }
    if (before.size() == 0 && table.markRead)
        text.prepend(QChar(0xFEFF));
    if (before.size() > 0) {
        // The last character, in the bytes the file's characters take.
        const QByteArray lf = encodeText(QStringLiteral("\n"), table.layout.characterSet);
        const QByteArray cr = encodeText(QStringLiteral("\r"), table.layout.characterSet);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && before.size() >= lf.size() &&
            file.seek(before.size() - lf.size())) {
            const QByteArray last = file.read(lf.size());
            if (last != lf && last != cr)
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
                           errorSource());
    table.pending.clear();
    rememberFile(table, path);
    // Lines another program added meanwhile are read with the next command:
    // alone when these lines are found right after the rows read.
    const QFileInfo after(path);
    table.size = ours ? after.size() : -1;
    table.modified = after.lastModified();
    if (readToEnd && after.size() == before.size() + bytes.size()) {
        table.nextLine += text.count(QLatin1Char('\n'));
        rememberReadTo(table, after.size(), true);
    } else {
        forgetReadTo(table);
    }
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
            QStringLiteral("The file '%1' cannot be made: %2").arg(path, e.description()),
            errorSource());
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
        raiseProviderError(hr::E_FAIL,
                           QStringLiteral("The file '%1' cannot be made: %2").arg(path, why),
                           errorSource());
    }
    table.pending.clear();
    table.createdAtLevel = 0;
    rememberFile(table, path);
    const QFileInfo info(path);
    table.size = info.size();
    table.modified = info.lastModified();
    // The engine holds the file's rows, all of them whole lines.
    table.nextLine = text.count(QLatin1Char('\n')) + 1;
    rememberReadTo(table, info.size(), true);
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
    // again from its file, the rest waits. Nothing goes to a folder that
    // is not the one opened.
    const bool anything = std::any_of(m_tables.begin(), m_tables.end(), [](const auto &entry) {
        const Table &t = entry.second;
        return t.droppedAtLevel > 0 || t.createdAtLevel > 0 || !t.pending.empty();
    });
    if (anything)
        requireUnchanged(nullptr);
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
            if (it != m_tables.end()) {
                it->second.size = -1;
                forgetReadTo(it->second);
            }
        }
        if (written.isEmpty())
            throw;
        raiseProviderError(hr::E_FAIL,
                           e.description() + QStringLiteral(" (The files %1 were written before.)")
                                                 .arg(written.join(QStringLiteral(", "))),
                           errorSource());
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
        // Lines stand in the order they were queued, so their levels never
        // fall along the list: those of the level are at its end.
        while (!table.pending.empty() && table.pending.back().first >= level)
            table.pending.pop_back();
        if (table.droppedAtLevel >= level)
            table.droppedAtLevel = 0;
        // Read while the level was open: the engine forgot that read.
        if (table.readAtLevel >= level) {
            table.readAtLevel = 0;
            table.size = -1;
            forgetReadTo(table);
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
            raiseProviderError(hr::E_FAIL, why, errorSource());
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
        if (const QString why = outsideFolder(m_folder, table.fileName); !why.isEmpty())
            refuse(why);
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
        if (layout.columns.size() > std::size_t(limits().maxWritableColumns))
            refuse(QStringLiteral("A new table of text files takes at most %1 columns.")
                       .arg(limits().maxWritableColumns));
        for (const TextColumn &c : layout.columns)
            if (c.width > limits().maxFieldWidth)
                refuse(QStringLiteral("The column %1 would be %2 characters wide, wider than the "
                                      "%3 a column of a text file may be.")
                           .arg(c.name, QString::number(c.width),
                                QString::number(limits().maxFieldWidth)));
        if (!binary.isEmpty())
            refuse(QStringLiteral("A text file cannot hold the binary values of the column %1.")
                       .arg(binary));
        readDateForms({}, layout);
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
        for (auto line = table.pending.rbegin();
             line != table.pending.rend() && line->first >= level; ++line)
            line->first = std::max(level - 1, 1);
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

} // namespace ado::text

#pragma once

#include "platform/ado/openedactions.h"
#include "platform/ado/preparedstatement.h"
#include "platform/ado/provider.h"
#include "platform/ado/textlayout.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

class QFileInfo;
struct sqlite3_context;
struct sqlite3_value;

namespace ado {
class ConnectionString;
namespace sqlite {
class SqliteSession;
}
} // namespace ado

namespace ado::text {

// True when a connection's extended properties name the text format ("Text",
// optionally followed by ";" and settings).
bool isTextFormat(const QString &extendedProperties);

// A folder of text files opened as a database: each file (*.txt, *.csv,
// *.tab, *.asc, or any file schema.ini has a section for) is a table, named
// after the file with its last "." written as "#" ("orders.csv" is the table
// orders#csv). The rows are read into an in-memory engine, so that every
// query the file database runs works on them; a file changed on disk, or a
// changed schema.ini, is read again before the next command. Rows can be
// appended (through a recordset or INSERT); rows in a text file cannot be
// changed or deleted in place. CREATE TABLE makes a new file with its
// schema.ini section, DROP TABLE removes both, whether the statement runs as
// a command or is opened as a recordset. What no file can keep (an index, a
// view, a trigger, ALTER TABLE, ATTACH) is refused with the reason; the
// connection's temporary objects are its own. A file without a character
// set in its section that starts with the mark of UTF-16 or UTF-32 is read
// and written in that form.
//
// Reading: a file's columns come from its section and from a bounded sample
// of its first records; a large file's rows are read only when a command
// first names its table, piece by piece, on the thread that runs the
// command (a background call, which Escape cancels), with its progress
// told to the readProgress listener.
//
// Writing: a file changes only when what changes it commits, whole or not
// at all (TextWriter), and only the file its table was read from: a folder
// or file replaced meanwhile counts as a lost connection (lost()). A file
// emptied by another program gets its header line (and mark) again with
// the first line added, in the line end it had, else the folder's. A statement outside a
// transaction adds its lines at the end of the file, cut off again if the disk fails part-way;
// inside a transaction the lines (and new and dropped files) wait for the commit, which writes each
// file beside its old one and renames it over it. A rollback, and a program killed before the
// commit, leave every file as it was, and a rollback never touches lines that another program
// added.
class TextSession : public Session, public StatementPreparer, public OpenedActionCounter {
public:
    static std::unique_ptr<Session> open(const ConnectionString &options, int mode);
    ~TextSession() override;

    void close() override;
    bool readOnly() const override { return m_readOnly; }
    std::vector<ProviderProperty> properties() const override;
    void setProperty(const QString &name, const vb::Variant &value) override;
    RowsetPtr execute(const CommandRequest &command, std::int64_t &recordsAffected) override;
    RowsetPtr openRowset(const CommandRequest &command) override;
    std::int64_t recordsAffectedByLastOpen() const override;
    // The folder at the path is another one now (moved, replaced, deleted),
    // or a file was found replaced or gone when lines were to be written to
    // it: reads give the rows as they were read, writes are refused, until
    // the session reads the folder there anew (reconnect).
    bool lost() const override;
    QString lostFile() const override;
    void reconnect() override;
    std::vector<ParameterInfo> describeParameters(const CommandRequest &command) override;
    void beginTransaction(int level) override;
    void commitTransaction(int level) override;
    void rollbackTransaction(int level) override;
    RowsetPtr schema(int schema, const std::vector<vb::Variant> &restrictions) override;
    void beginCancellable() override;
    void endCancellable() override;
    void cancel() override;
    // A statement prepared on the engine once, run as any command is (the
    // folder read again first, the lines written as its statement ends):
    // many rows a statement, where a copy sends them.
    std::unique_ptr<PreparedStatement> prepareStatement(const QString &sql) override;
    // Runs a statement the engine prepared, as execute() runs a command.
    std::int64_t executePrepared(PreparedStatement &engineStatement, const QString &sql,
                                 std::span<const vb::Variant> values);

    // The table name of a file name, and back.
    static QString tableOfFile(const QString &fileName);
    static QString fileOfTable(const QString &table);
    // Why a file name given by schema.ini, by a table's name or by a copy
    // names no file of the folder itself, or an empty text when it does: a
    // table is a plain file name in the folder, never a path, "." or "..",
    // nor a link to a file elsewhere. A folder of files from someone else
    // thus never reads, appends to or makes a file outside it.
    static QString outsideFolder(const QString &folder, const QString &fileName);

    // How much of a file is read at a time. Tests lower them to show what
    // happens past them without files of gigabytes.
    struct Limits {
        // The longest field a cell takes, in characters: a longer one is
        // refused with the file's name and line.
        std::int64_t maxFieldChars = std::int64_t(16) << 20;
        // Read of a file to learn its columns (more when its first records
        // are longer).
        std::int64_t sampleBytes = std::int64_t(1) << 20;
        // Files up to this size are read whole with the folder; larger ones
        // once a command needs their rows.
        std::int64_t readWithFolderBytes = std::int64_t(8) << 20;
        // Read at a time; between pieces the read tells its progress and
        // may be cancelled.
        std::int64_t pieceBytes = std::int64_t(1) << 20;
        // The most columns a file (its section or its records) may have,
        // and the widest column schema.ini may give, in characters: a file
        // beyond them is refused with the reason before anything is made
        // of it. A folder opened for writing appends a row through one call
        // of the engine, which takes at most 127 values (the table's name
        // and its columns): its files and new tables have fewer columns.
        int maxColumns = 1000;
        int maxWritableColumns = 126;
        int maxFieldWidth = 65535;
    };
    static Limits &limits();

    // Told, on the thread that reads, how far the rows of a file are read
    // (bytes of its size); the program shows it while the user waits.
    // Returns the listener it replaces.
    using ReadProgress =
        std::function<void(const QString &path, std::int64_t read, std::int64_t size)>;
    static ReadProgress setReadProgress(ReadProgress listener);

    // Runs work that may add rows (a statement, a recordset's insert) as
    // one statement: outside a transaction its lines, new files and dropped
    // files are written when it ends, all of them or none; a failure, of
    // the work or of a write (with the system's reason), leaves the engine
    // and the files as they were. Inside a transaction what it queued waits
    // for the commit, and a failed statement takes its lines back.
    void runStatement(const std::function<void()> &work);

private:
    struct Table {
        QString fileName; // in the folder
        qint64 size = -1; // -1: to be read again
        QDateTime modified;
        TextLayout layout;
        QString lineEnd = QStringLiteral("\n");
        bool lineEndRead = false; // lineEnd is the file's own, not the folder's
        bool markRead = false;    // the file began with the mark of its character set
        // The file read (or last written) by the session, which a write
        // expects to find at its name.
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        QString broken;        // why the file could not be read; empty when loaded
        bool skipped = false;  // broken, and not merely empty
        bool rowsRead = false; // the rows are in the engine
        // The engine holds the records of the file's bytes up to readTo
        // (-1: not known); when they end where a record ends (appendable),
        // lines another program adds after them are read alone, once the
        // bytes at the start and before readTo are found as they were read.
        std::int64_t readTo = -1;
        bool appendable = false;
        std::int64_t nextLine = 1; // the line of the file the next record begins on
        QByteArray headBytes;      // as read: the first bytes of the file
        QByteArray lastBytes;      // and those before readTo
        bool latin1 = false;       // the file is no UTF-8
        int readAtLevel = 0;       // read inside this transaction level (0: outside)
        int createdAtLevel = 0;    // made inside this level, no file yet
        int droppedAtLevel = 0;    // dropped inside this level, its file still there
        // Lines waiting to be written, with the level that wrote each.
        std::vector<std::pair<int, QString>> pending;
    };

    TextSession(QString folder, bool readOnly, QString extendedProperties,
                std::unique_ptr<sqlite::SqliteSession> engine);
    void sync(const QString &commandText);
    void load(Table &table, const QString &name, bool latin1 = false);
    void readRows(Table &table, const QString &name);
    // Reads the records of the file from the byte `from` on (0: all of it,
    // its header line left out) into the engine, in one piece or not at all.
    // False, with nothing read, when bytes that are no UTF-8 turn up in a
    // file read as UTF-8.
    bool insertRecords(Table &table, const QString &name, std::int64_t from);
    // Reads only the lines added to a file read before, when the file is
    // the one read and its bytes up to where it was read are still there
    // (found at its start and at that end); false when it must be read
    // whole. `info` is the file as found now.
    bool readAppended(Table &table, const QString &name, const QFileInfo &info);
    // Forgets where the file was read to: it is read whole the next time.
    static void forgetReadTo(Table &table);
    void rememberReadTo(Table &table, std::int64_t readTo, bool appendable);
    void readRowsNamedIn(const QString &commandText);
    void makeEngineTable(const QString &name, const Table &table);
    // The line end a file that has none yet gets: the folder's, as its
    // schema.ini or its other files have it.
    QString folderLineEnd() const;
    // Whether the folder at the path is the one opened.
    bool folderReplaced() const;
    // Refuses a write to a folder or file replaced since it was read.
    void requireUnchanged(Table *table);
    static void rememberFile(Table &table, const QString &path);
    // Why the files of a table's kind whose names are no UTF-8 are left out:
    // no name the program can give them opens them again.
    QStringList unnamableFiles() const;
    void createTriggers(const QString &name, const Table &table);
    void adoptSchemaChanges();
    void writeNewTable(Table &table);
    void removeTableFile(const Table &table);
    void writeLines(Table &table, bool beside);
    // Writes what the levels from `level` up queued (new files, lines,
    // dropped files): beside the old files at a commit, in place at the end
    // of a statement outside a transaction.
    void writeQueued(bool beside);
    // Forgets what the levels from `level` up queued.
    void forgetQueued(int level);
    // The level what is queued now belongs to: a statement outside a
    // transaction counts as one of its own.
    int queueLevel() const { return m_level > 0 ? m_level : 1; }
    // The type of a column of no declared type, by the values the table
    // holds in it; adVariant for text.
    DataTypeEnum typeOfValues(const QString &table, const QString &column) const;
    QStringList engineTables() const;
    QStringList tableFiles() const;
    QString skippedFiles() const;
    void appendRow(sqlite3_context *context, int argc, sqlite3_value **argv);
    static int authorize(void *session, int action, const char *name, const char *table,
                         const char *database, const char *trigger);
    // Runs the engine's part of a user's statement: what a folder of text
    // files cannot keep is refused with the reason.
    template <typename Work> void runUserStatement(Work &&work);
    static void appendFunction(sqlite3_context *context, int argc, sqlite3_value **argv);
    void throwIfCancelled();

    QString m_folder; // with its trailing separator
    std::uint64_t m_folderDevice = 0;
    std::uint64_t m_folderInode = 0;
    QString m_lostFile; // a file found replaced or gone when it was written
    bool m_readOnly;
    QString m_extendedProperties;
    std::unique_ptr<sqlite::SqliteSession> m_engine;
    std::map<QString, Table> m_tables; // by the table name in lower case
    QDateTime m_schemaIniModified;
    int m_level = 0;              // the transaction level open
    bool m_inStatement = false;   // runStatement runs
    bool m_readingRows = false;   // file rows go into the engine: nothing to write
    bool m_userStatement = false; // a statement of the user's is prepared
    QString m_refusal;            // why the engine was told to refuse it
    QString m_droppedTable;       // the table its DROP TABLE drops
    std::mutex m_cancelMutex;
    bool m_cancellable = false;
    std::atomic<bool> m_cancelled{false};
    // Rowsets that outlive the session find it gone through this.
    std::shared_ptr<TextSession *> m_self;
};

} // namespace ado::text

#pragma once

#include <QFile>
#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <optional>

namespace ado::text {

// Reads the text of a table's file piece by piece in the layout's character
// set, so that a file of any size is read in bounded memory. By default the
// bytes are UTF-8; a file that is no UTF-8 reads as Latin-1, which the
// reader learns only once it meets such bytes: notUtf8() then tells the
// caller to read again with latin1 set. A byte-order mark is dropped; a
// file of no given character set that starts with the mark of UTF-16 or
// UTF-32 is read in that form (characterSetFound names it).
class TextReader {
public:
    TextReader(const QString &path, const QString &characterSet, bool latin1 = false,
               std::int64_t pieceBytes = std::int64_t(1) << 20);
    // False when the file cannot be opened. From a byte past the start (where
    // a record of a file read before begins) no mark is looked for: the
    // character set is the one given.
    bool open(std::int64_t from = 0);
    // Reads no further than the size the file had when it was opened, or on
    // to the end of the line that size cuts: a file another program keeps
    // appending to is read once, not chased to an end it keeps moving.
    void stopAtOpenedSize() { m_stopAtSize = true; }
    // The next piece of text; false at the end of the file, and on a read
    // error (failed() then says so).
    bool next(QString &piece);
    bool failed() const { return m_failed; }
    bool notUtf8() const { return m_notUtf8; }
    // The bytes read, counted from the start of the file.
    std::int64_t bytesRead() const { return m_read; }
    std::int64_t size() const { return m_size; }
    // The line end of the file's first line ("\n" until one is read).
    QString lineEnd() const { return m_lineEnd; }
    bool lineEndKnown() const { return m_lineEndKnown; }
    // The character set its byte-order mark gave a file of none given, as
    // a schema.ini names it; empty otherwise.
    QString characterSetFound() const { return m_characterSetFound; }

private:
    QByteArray readBytes();

    QFile m_file;
    QString m_characterSet;
    bool m_latin1;
    std::int64_t m_pieceBytes;
    std::optional<QStringDecoder> m_decoder;
    bool m_first = true;
    bool m_lineEndKnown = false;
    bool m_lastWasCr = false;
    bool m_failed = false;
    bool m_notUtf8 = false;
    bool m_stopAtSize = false;
    bool m_atLineEnd = true; // the bytes read so far end with a line end (or none were read)
    QByteArray m_lf;         // a line feed in the file's bytes
    std::int64_t m_read = 0;
    std::int64_t m_size = 0;
    QString m_lineEnd = QStringLiteral("\n");
    QString m_characterSetFound;
};

} // namespace ado::text

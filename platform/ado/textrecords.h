#pragma once

#include "platform/ado/textlayout.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace ado::text {

// Splits the text of a file into records as it arrives, piece by piece, so
// that a file of any size is read without holding all of its text: for the
// delimited formats, fields split at the delimiter, where a field in double
// quotes may hold delimiters, line breaks and doubled quotes; for fixed
// length, fields cut by the columns' widths. Empty lines are no records.
//
// A field longer than maxFieldChars stops the splitting: no cell takes it,
// and holding it would only fill the memory (a file of one line of a
// gigabyte). tooLongAt() then tells the line where its record begins.
class RecordSplitter {
public:
    RecordSplitter(const TextLayout &layout, std::int64_t maxFieldChars);

    // Takes the next piece of the text (atEnd with the last one) and adds
    // the records it completes to records. False once a field is too long.
    bool feed(QStringView piece, bool atEnd, std::vector<QStringList> &records);
    bool tooLong() const { return m_tooLongLine > 0; }
    std::int64_t tooLongAt() const { return m_tooLongLine; }
    // The line the next record begins on, from 1.
    std::int64_t line() const { return m_recordLine; }
    // Splits text that follows the line before this one (lines added to a
    // file read before), so that a record's line is told as in the file.
    void startAtLine(std::int64_t line) { m_line = m_recordLine = line; }
    // Nothing of a record is held: the text fed so far ended where a record
    // ends (after a line end outside quotes), so that text added after it
    // begins a record of its own.
    bool betweenRecords() const;

private:
    bool feedFixed(QStringView text, bool atEnd, std::vector<QStringList> &records);
    bool feedDelimited(QStringView text, bool atEnd, std::vector<QStringList> &records);
    void endRecord(std::vector<QStringList> &records);
    bool fieldTooLong();

    TextLayout m_layout;
    std::int64_t m_maxFieldChars;
    QString m_carry; // the last character of a piece, when the next decides what it is
    QStringList m_fields;
    QString m_field;
    bool m_quoted = false;   // inside a quoted part
    bool m_lineEmpty = true; // nothing read yet of this record
    std::int64_t m_line = 1; // the line being read
    std::int64_t m_recordLine = 1;
    std::int64_t m_tooLongLine = 0;
};

} // namespace ado::text

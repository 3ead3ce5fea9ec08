/*
 * Reads the program's command line in two separate ways. One splits it into plain words and joins
 * quoted ones together again; the other picks out the file words and pairs each with a read-only
 * mark taken from the switches before it. For a text, CountCommandLineFiles runs first and adds a
 * leading blank, then GetCommandLineFile scans that same text afresh for each file. Ready-split
 * arguments need only a single pass.
 */
#include "tessary/shell/commandline.h"

namespace tessary::Start {

QStringList SplitCommandLine(const QString &text) {
    const QStringList pieces = text.split(u' ');
    QStringList words;
    QString slot;
    bool inQuotes = false;
    for (QString piece : pieces) {
        if (inQuotes) {
            if (piece.endsWith(u'"')) {
                piece.chop(1);
                inQuotes = false;
            }
            // Puts back the blank that split removed. Two blanks in a row give an empty piece, so
            // a quoted name with a double blank comes out with both.
            slot += u' ' + piece;
        } else if (piece.startsWith(u'"')) {
            piece.remove(0, 1);
            if (piece.endsWith(u'"'))
                piece.chop(1);
            else
                inQuotes = true;
            slot = piece;
        } else {
            slot = piece;
        }
        // An empty slot comes from doubled blanks or a bare pair of quotes and yields no word.
        // While a quote is open nothing is added, so an unclosed one never leaves its slot.
        if (!inQuotes && !slot.isEmpty()) {
            words << slot;
            slot.clear();
        }
    }
    if (words.isEmpty())
        words << QString();
    return words;
}

} // namespace tessary::Start

namespace tessary::Global {

namespace {

// The position of the next ch at or after from, or the end of the text.
qsizetype findOrEnd(const QString &text, QChar ch, qsizetype from) {
    const qsizetype at = text.indexOf(ch, from);
    return at < 0 ? text.size() : at;
}

} // namespace

std::int16_t CountCommandLineFiles(QString &text) {
    // Each word is found through the blank before it, so without this one the first word would be
    // missed.
    text.prepend(u' ');
    std::int16_t count = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        pos = text.indexOf(u' ', pos);
        if (pos < 0)
            break;
        while (pos < text.size() && text.at(pos) == u' ')
            ++pos;
        if (pos >= text.size())
            break;
        const QChar c = text.at(pos);
        if (c != u'-')
            ++count;
        if (c == u'"')
            pos = findOrEnd(text, u'"', pos + 1) + 1;
    }
    return count;
}

void GetCommandLineFile(const QString &text, std::int16_t index, std::int32_t &attr,
                        QString &file) {
    attr = 0;
    std::int16_t seen = 0;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        const QChar c = text.at(pos);
        if (c == u' ') {
            ++pos;
        } else if (c == u'-') {
            // The switch must stand right before the wanted file word: in "a.db -r b.db", index 2
            // gets attr 1, while index 1 returns at a.db before the switch is reached.
            if (seen + 1 == index && pos + 1 < n && text.at(pos + 1) == u'r')
                attr = 1;
            pos = findOrEnd(text, u' ', pos);
        } else if (c == u'"') {
            const qsizetype end = findOrEnd(text, u'"', pos + 1);
            if (seen + 1 == index) {
                file = text.mid(pos + 1, end - pos - 1);
                return;
            }
            ++seen;
            pos = end + 1;
        } else {
            const qsizetype end = findOrEnd(text, u' ', pos);
            if (seen + 1 == index) {
                file = text.mid(pos, end - pos);
                return;
            }
            ++seen;
            pos = end;
        }
    }
}

QList<CommandLineFile> CommandLineFiles(const QString &text) {
    QString counted = text;
    const std::int16_t count = CountCommandLineFiles(counted);
    QList<CommandLineFile> files;
    for (std::int16_t i = 1; i <= count; ++i) {
        CommandLineFile f;
        GetCommandLineFile(counted, i, f.attr, f.file);
        files << f;
    }
    return files;
}

QList<CommandLineFile> CommandLineFiles(const QStringList &arguments) {
    QList<CommandLineFile> files;
    std::int32_t attr = 0;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        if (argument.startsWith(u'-')) {
            if (argument.size() > 1 && argument.at(1) == u'r')
                attr = 1;
            continue;
        }
        files << CommandLineFile{argument, attr};
        // One file uses up the mark; until then it outlasts other switches, so "-r", "-x", "a.db",
        // "b.db" marks a.db alone.
        attr = 0;
    }
    return files;
}

} // namespace tessary::Global

/*
 * Turns an object's schema, name and type into a script file path, judges whether two scripts are
 * equal, and converts between a file's bytes and editable text. fileIn builds the path below a
 * folder such as folderFor returns, passing schema and caption through fileComponent. readText
 * splits bytes into text and a TextForm, and bytesOf joins them again; writeFile uses both, so
 * that an existing file's encoding and line ends outlive a rewrite. The functions keep no state
 * between calls; writeScript is the one shared variable.
 */
#include "tessary/model/scripts/scriptfiles.h"

#include "platform/sys/filewriter.h"
#include "platform/vb/err.h"
#include "tessary/model/general/texts.h"
#include "tessary/model/tree/nodetag.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace tessary::ScriptFiles {

// Empty until it is set, and calling an empty std::function throws std::bad_function_call.
ScriptWriter writeScript;

namespace {
QString escaped(QChar c) {
    return QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
}

QString withoutBlanks(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            out += c;
    }
    return out;
}
} // namespace

QString folderFor(const QString &connFile, const QString &scriptPath) {
    if (connFile.isEmpty())
        return {};
    const QFileInfo file(connFile);
    const QDir folder = file.absoluteDir();
    // filePath returns an absolute scriptPath unchanged, so only a relative one is taken from the
    // file's folder.
    if (!scriptPath.isEmpty())
        return QDir::cleanPath(folder.filePath(scriptPath));
    // completeBaseName cuts at the last dot only: "sales.eu.db" gives "sales.eu Scripts".
    return QDir::cleanPath(folder.filePath(file.completeBaseName() + QStringLiteral(" Scripts")));
}

QString fileComponent(const QString &name) {
    QString out;
    out.reserve(name.size());
    // A name such as ".." would step out of its folder, so it becomes "%2E%2E"; the dots in "v1.2"
    // stay.
    const bool dotsAlone = !name.isEmpty() && name.count(u'.') == name.size();
    for (const QChar c : name) {
        // "%" is escaped as well, or the names "a/b" and "a%2Fb" would share one file.
        if (c == u'/' || c == u'\\' || c == u'%' || c.unicode() < 0x20 || c.unicode() == 0x7f ||
            (dotsAlone && c == u'.'))
            out += escaped(c);
        else
            out += c;
    }
    return out;
}

QString fileIn(const QString &folder, const QString &schema, const QString &caption,
               const QString &extension) {
    if (folder.isEmpty() || caption.isEmpty())
        return {};
    QString path = QDir::cleanPath(folder);
    if (!schema.isEmpty())
        path += u'/' + fileComponent(schema);
    // With folder "/s", schema "dbo", caption "a/b" and extension "vw.sql" this gives
    // "/s/dbo/a%2Fb.vw.sql".
    path += u'/' + fileComponent(caption) + u'.' + extension;
    // Whatever the names hold, the file stays inside the folder.
    const QString inside = QDir::cleanPath(folder) + u'/';
    if (!QDir::cleanPath(path).startsWith(inside))
        return {};
    return path;
}

QString extensionOf(int objectType) {
    switch (objectType) {
    case otView:
        return QStringLiteral("vw.sql");
    case otSequence:
        return QStringLiteral("seq.sql");
    case otProcedure:
        return QStringLiteral("prc.sql");
    case otFunction:
        return QStringLiteral("fnc.sql");
    case otPackage:
        return QStringLiteral("pi.sql");
    case otPackageBody:
        return QStringLiteral("pb.sql");
    case otTrigger:
        return QStringLiteral("trg.sql");
    default:
        return QStringLiteral("sql");
    }
}

bool sameScript(const QString &a, const QString &b) {
    // A line comment ends at a carriage return: files written with bare line
    // feeds get one before each, so that a comment never swallows the rest.
    auto comparable = [](QString text) {
        // CR LF is folded to LF first, or the next step would turn it into CR CR LF.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\n', QStringLiteral("\r\n"));
        // Comments go before blanks, because the line breaks that end them are blanks too.
        return withoutBlanks(Global::StripSqlComments(text));
    };
    return comparable(a) == comparable(b);
}

ReadText readText(const QByteArray &bytes) {
    ReadText read;
    QByteArray body = bytes;
    static const QByteArray bom("\xEF\xBB\xBF");
    if (body.startsWith(bom)) {
        read.form.byteOrderMark = true;
        body.remove(0, bom.size());
    }
    // A mark of its own beyond the first one is text: it is written back.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    read.text = utf8.decode(body);
    // decode converts only when its result is assigned to the string, so the error is known only
    // here. Being stateless, the decoder also counts a sequence cut off at the end as an error.
    if (utf8.hasError()) {
        // Not UTF-8: a single-byte text, whose every byte reads back as it was.
        read.text = QString::fromLatin1(body);
        read.form.latin1 = true;
    }
    // The first break decides for the whole file: "a\r\nb" has cr 1 and lf 2, hence CR LF, while
    // "a\rb\nc" has lf 3, hence CR. Without a break the default of TextForm stays.
    const qsizetype lf = read.text.indexOf(u'\n');
    const qsizetype cr = read.text.indexOf(u'\r');
    if (cr >= 0 && (lf < 0 || cr < lf))
        read.form.lineEnd = lf == cr + 1 ? QStringLiteral("\r\n") : QStringLiteral("\r");
    else if (lf >= 0)
        read.form.lineEnd = QStringLiteral("\n");
    read.form.lastLineEnded =
        read.text.isEmpty() || read.text.endsWith(u'\n') || read.text.endsWith(u'\r');
    return read;
}

TextForm formOfFile(const QString &file, const TextForm &otherwise) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return otherwise;
    return readText(f.readAll()).form;
}

QByteArray bytesOf(const QString &text, const TextForm &form) {
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(u'\r', u'\n');
    // A line end is only added here, never taken away.
    if (form.lastLineEnded && !lines.isEmpty() && !lines.endsWith(u'\n'))
        lines += u'\n';
    if (form.lineEnd != QLatin1String("\n"))
        lines.replace(QLatin1String("\n"), form.lineEnd);
    // One character above 0xFF, such as U+20AC, sends the whole text to UTF-8, since toLatin1
    // would lose it.
    const bool latin1 = form.latin1 && std::all_of(lines.cbegin(), lines.cend(),
                                                   [](QChar c) { return c.unicode() <= 0xFF; });
    QByteArray bytes = latin1 ? lines.toLatin1() : lines.toUtf8();
    if (form.byteOrderMark)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

bool writeFile(const QString &file, const QString &text) {
    // The form must be read before the write below replaces the old content.
    const QByteArray bytes = bytesOf(text + u'\n', formOfFile(file));
    Global::CreateFolderPath(file);
    const QString reason = sys::writeWholeFile(file, bytes);
    if (reason.isEmpty())
        return true;
    // resumeNext catches the error at once, so the caller gets false and finds the reason in Err.
    vb::resumeNext(
        [&] { vb::raiseError(75, QStringLiteral("Can't write %1: %2").arg(file, reason)); });
    return false;
}

} // namespace tessary::ScriptFiles

/*
 * Translates numbered and named clipboard formats to MIME types and reads or writes the system
 * clipboard under them. Writing adds to what is there: the present contents are copied, one format
 * is set in the copy, and the copy replaces the whole. Registered names are kept in one list for
 * the process, and a format's number is derived from its place in that list, so such numbers
 * should not be stored beyond the run.
 */
#include "platform/forms/clipboard.h"

#include "platform/vb/err.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>

namespace forms {

namespace {

// Names are only appended, so a number once handed out keeps its meaning.
QStringList &registeredNames() {
    static QStringList names;
    return names;
}

// A copy of what the clipboard holds, to add a format to.
QMimeData *currentCopy() {
    // The data object now on the clipboard belongs to the clipboard and cannot be changed or
    // passed back, hence a new one. It has no parent; the caller must hand it on.
    auto *copy = new QMimeData;
    if (const QMimeData *now = QApplication::clipboard()->mimeData())
        for (const QString &type : now->formats())
            copy->setData(type, now->data(type));
    return copy;
}

} // namespace

ClipboardObject &Clipboard() {
    static ClipboardObject clipboard;
    return clipboard;
}

int ClipboardObject::RegisterFormat(const QString &name) {
    QStringList &names = registeredNames();
    // The first name gets 0xC000 and the second 0xC001. A name that differs only in case gets the
    // number it already has.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return 0xC000 + i;
    names.append(name);
    return 0xC000 + int(names.size()) - 1;
}

QString ClipboardObject::formatName(int format) {
    // Numbers below 0xC000 give a negative index and go on to the fixed formats. An empty result
    // means that the number is unknown.
    const int i = format - 0xC000;
    if (i >= 0 && i < registeredNames().size())
        return registeredNames()[i];
    switch (format) {
    case vbCFRTF:
        return QStringLiteral("Rich Text Format");
    case vbCFText:
        return QStringLiteral("Text");
    default:
        return QString();
    }
}

QString ClipboardObject::mimeType(const QString &name) {
    if (name.compare(u"HTML Format", Qt::CaseInsensitive) == 0)
        return QStringLiteral("text/html");
    if (name.compare(u"Rich Text Format", Qt::CaseInsensitive) == 0)
        return QStringLiteral("text/rtf");
    if (name.compare(u"Text", Qt::CaseInsensitive) == 0)
        return QStringLiteral("text/plain");
    if (name.contains(u'/')) // already a MIME type
        return name;
    // The name goes in as written, so for these formats reader and writer must use the same
    // spelling, including case.
    return QStringLiteral("application/x-corvane-format;name=\"%1\"").arg(name);
}

QString ClipboardObject::mimeType(int format) {
    switch (format) {
    case vbCFText:
        return QStringLiteral("text/plain");
    case vbCFRTF:
        return QStringLiteral("text/rtf");
    case vbCFFiles:
        return QStringLiteral("text/uri-list");
    case vbCFBitmap:
    case vbCFDIB:
        return QStringLiteral("application/x-qt-image");
    default:
        break;
    }
    // Registered formats take the way through their name: if "HTML Format" was registered first,
    // 0xC000 leads to that name and then to text/html.
    const QString name = formatName(format);
    if (name.isEmpty())
        vb::raiseError(5, QStringLiteral("Invalid procedure call or argument: unknown clipboard "
                                         "format %1")
                              .arg(format));
    return mimeType(name);
}

void ClipboardObject::Clear() {
    QApplication::clipboard()->clear();
}

void ClipboardObject::SetText(const QString &text, int format) {
    QMimeData *data = currentCopy();
    // Formats other than plain text are stored as UTF-8 bytes, which GetText decodes in the same
    // way.
    if (format == vbCFText)
        data->setText(text);
    else
        data->setData(mimeType(format), text.toUtf8());
    // The clipboard takes ownership of the data here, so it must not be deleted or used
    // afterwards.
    QApplication::clipboard()->setMimeData(data);
}

QString ClipboardObject::GetText(int format) const {
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data)
        return QString();
    if (format == vbCFText)
        return data->text();
    // A format that is not on the clipboard gives an empty string, but an unknown format number
    // raises 5 in mimeType.
    return QString::fromUtf8(data->data(mimeType(format)));
}

bool ClipboardObject::GetFormat(int format) const {
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data)
        return false;
    // Text, files and images are left to Qt's own tests; the other formats are looked up by their
    // exact MIME type.
    switch (format) {
    case vbCFText:
        return data->hasText();
    case vbCFFiles:
        return data->hasUrls();
    case vbCFBitmap:
    case vbCFDIB:
        return data->hasImage();
    default:
        return data->hasFormat(mimeType(format));
    }
}

void ClipboardObject::SetData(const QString &formatName, const QByteArray &bytes) {
    QMimeData *data = currentCopy();
    // Replaces an entry of the same type and leaves the other copied formats in place.
    data->setData(mimeType(formatName), bytes);
    QApplication::clipboard()->setMimeData(data);
}

QByteArray ClipboardObject::GetData(const QString &formatName) const {
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // An absent format and one without bytes both give an empty array; GetFormat tells them apart.
    return data ? data->data(mimeType(formatName)) : QByteArray();
}

bool ClipboardObject::GetFormat(const QString &formatName) const {
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasFormat(mimeType(formatName));
}

QStringList ClipboardObject::Files() const {
    QStringList files;
    // URLs that do not name a local file are dropped, so the list can be empty even when GetFormat
    // reports files.
    if (const QMimeData *data = QApplication::clipboard()->mimeData())
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                files.append(url.toLocalFile());
    return files;
}

} // namespace forms

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace forms {

enum ClipBoardConstants : int {
    vbCFText = 1,
    vbCFBitmap = 2,
    vbCFMetafile = 3,
    vbCFDIB = 8,
    vbCFPalette = 9,
    vbCFEMetafile = 14,
    vbCFFiles = 15,
    vbCFLink = -16640,
    vbCFRTF = -16639,
};

// The system clipboard as the run time offers it. Formats are the numbers
// above or formats registered by name; each maps to a MIME type: text to
// text/plain, RTF and "Rich Text Format" to text/rtf, "HTML Format" to
// text/html, files to text/uri-list, other names to a type of their own.
// SetText and SetData add a format to what the clipboard holds; Clear
// empties it first.
class ClipboardObject {
public:
    void Clear();
    void SetText(const QString &text, int format = vbCFText);
    QString GetText(int format = vbCFText) const;
    bool GetFormat(int format) const;
    void SetData(const QString &formatName, const QByteArray &data);
    QByteArray GetData(const QString &formatName) const;
    bool GetFormat(const QString &formatName) const;
    // Files of a vbCFFiles clipboard, as local paths.
    QStringList Files() const;

    // The number of a format registered by name (0xC000 and up; the same
    // number for the same name, without regard to case), and back.
    static int RegisterFormat(const QString &name);
    static QString formatName(int format);
    static QString mimeType(int format);
    static QString mimeType(const QString &formatName);
};

ClipboardObject &Clipboard();

} // namespace forms

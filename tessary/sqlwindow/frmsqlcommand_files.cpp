// Command variants (which clause, create or alter, precedes a design when
// it runs or is saved), opening and saving SQL script files, and the Edit
// menu of the SQL command window.
#include "tessary/sqlwindow/frmsqlcommand_p.h"

#include "platform/ado/textfile.h"
#include "platform/forms/promptservice.h"
#include "platform/sys/filewriter.h"
#include "platform/vb/err.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/general/outsidehelpers.h"
#include "tessary/model/general/texts.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/scripts/scriptfiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <algorithm>

namespace tessary {

namespace {

// One or more block or line comments at the start of the text, each after
// optional white space, and the white space after the last one.
const QString leadingCommentsPattern =
    QStringLiteral("^(\\s*(((/\\*(([^*]*\\*[^/]*)|([^*]*\\*))/))|(--[^\\r\\n$]*[\\r\\n])))+\\s*");
const QString scriptFilter = QStringLiteral("SQL Scripts (*.sql)|*.sql|All files (*.*)|*.*");

QString textOf(const QPlainTextEdit *edit) {
    QString text = edit->toPlainText();
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return text;
}

} // namespace

QString frmSqlCommandPrivate::VariantName(std::int32_t index) {
    static const char *const names[] = {"?", "Auto", "Alter", "Create"};
    return index >= 0 && index < 4 ? QString::fromLatin1(names[index]) : QString();
}

QString frmSqlCommandPrivate::LeadingComments() const {
    QString comments;
    vb::resumeNext(
        [&] { comments = Global::FirstRegExpMatch(textOf(txtSql), leadingCommentsPattern); });
    return comments;
}

std::int32_t frmSqlCommandPrivate::StartsAfterComments(const QString &text, const QString &words) {
    // A line comment ends at a line feed too: a file written with bare line
    // feeds has no carriage return to end it. The copy keeps the positions.
    QString copy = text;
    copy.replace(u'\n', u'\r');
    return Global::MatchWordsAt(Global::StripSqlComments(copy), words);
}

QString frmSqlCommandPrivate::CommandTextWithVariant() const {
    const QString comments = LeadingComments();
    const QString text = textOf(txtSql);
    QString clause;
    // An object the engine replaces by dropping it is created again.
    if (variantIndex == 1)
        clause = newObject || !dropTerm.isEmpty() ? prefixes[3] : prefixes[2];
    return comments + clause + text.mid(comments.size());
}

void frmSqlCommandPrivate::SetVariant(std::int32_t a) {
    const std::int32_t b = variantIndex;
    if (a != b) {
        const QString text = textOf(txtSql);
        const QString comments = LeadingComments();
        if (b == 1) {
            txtSql->setPlainText(comments + prefixes[a] + text.mid(comments.size()));
        } else {
            const std::int32_t after = b == 0 ? 0 : StartsAfterComments(text, prefixes[b]);
            if (after == 0) {
                forms::MsgBox(Global::FormatText(
                                  QStringLiteral("Can't change unknown variant to {0} variant."),
                                  {VariantName(a)}),
                              forms::vbCritical, q->windowTitle());
                a = 0;
            } else {
                txtSql->setPlainText(comments + prefixes[a] + text.mid(after - 1));
            }
        }
    }
    variantIndex = a;
    txtVariant->setVisible(a == 1);
    vb::resumeNext([&] { layout(); });
    for (int i = 1; i <= 3; ++i)
        actions.value(QStringLiteral("mnuDVX(%1)").arg(i))->setChecked(i == a);
    if (a == 0)
        actions.value(QStringLiteral("mnuDVX(0)"))->setChecked(true);
    menus.value(QStringLiteral("mnuDVariant"))
        ->setTitle(QStringLiteral("Variant: ") + VariantName(a));
    // The button names the clause the Auto variant runs the text with: an
    // object the engine replaces by dropping it is created again.
    QString caption = QStringLiteral("E&xecute");
    if (a == 1)
        caption +=
            newObject || !dropTerm.isEmpty() ? QStringLiteral(" Create") : QStringLiteral(" Alter");
    cmdOk->setText(caption);
    actions.value(QStringLiteral("mnuDExecute"))->setText(caption);
}

QString frmSqlCommandPrivate::DefaultExtension() const {
    QString extension = QStringLiteral("sql");
    if (objectLinked)
        vb::resumeNext([&] { extension = node.Table().Extension(); });
    vb::Err().Clear();
    return extension;
}

void frmSqlCommandPrivate::startOpenDialog(forms::FileDialogRequest &request) const {
    // A design starts at its object's script file, any other window in its
    // connection's script folder, else at the file it holds.
    vb::resumeNext([&] {
        if (objectLinked)
            request.fileName = node.Table().ScriptFileName();
        else
            request.initialDir = connection.ScriptPath();
    });
    vb::Err().Clear();
    if (request.fileName.isEmpty() && request.initialDir.isEmpty() &&
        QFileInfo(fileName).isAbsolute())
        request.fileName = fileName;
}

void frmSqlCommandPrivate::OpenFile() {
    if (dirty && forms::MsgBox(QStringLiteral("Do you want to discard the changes?"),
                               forms::vbQuestion | forms::vbYesNo,
                               mode == 0 ? callerTitle : q->windowTitle()) != forms::vbYes)
        return;
    forms::FileDialogRequest request;
    startOpenDialog(request);
    request.filter = scriptFilter;
    request.flags = forms::OFN_FILEMUSTEXIST;
    request.owner = q;
    const std::optional<forms::FileDialogResult> chosen = forms::GetOpenFileName(request);
    if (!chosen)
        return;
    QString path = chosen->fileName;
    if (const qsizetype nul = path.indexOf(QChar(0)); nul >= 0)
        path.truncate(nul);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        forms::MsgBox(QStringLiteral("Can't read %1: %2").arg(path, file.errorString()),
                      forms::vbCritical, q->windowTitle());
        return;
    }
    // Only a file of text of a script's size: a device or a pipe would be
    // read without end, a huge file held and laid out at length.
    if (!QFileInfo(path).isFile() || file.size() > ScriptFiles::MaxBytes) {
        // A size near the limit in bytes, which a rounded one would hide.
        const qint64 size = file.size();
        const QString sizeText = !QFileInfo(path).isFile() ? QStringLiteral("no plain file")
                                 : size < 2 * ScriptFiles::MaxBytes
                                     ? QStringLiteral("%1 bytes").arg(size)
                                     : QStringLiteral("%1 MB").arg(size >> 20);
        forms::MsgBox(QStringLiteral("%1 is not opened: a script opened here is a file of at most "
                                     "%2 MB (%3 bytes), and this one is %4.")
                          .arg(path, QString::number(ScriptFiles::MaxBytes >> 20),
                               QString::number(ScriptFiles::MaxBytes), sizeText),
                      forms::vbCritical, q->windowTitle());
        return;
    }
    const QByteArray bytes = file.read(ScriptFiles::MaxBytes);
    if (bytes.contains('\0')) {
        // Not a text the editor can hold: the text shown stays as it is.
        forms::MsgBox(QStringLiteral("%1 is not a text file.").arg(path), forms::vbCritical,
                      q->windowTitle());
        return;
    }
    // UTF-8 when the bytes are that; else the single-byte code page of
    // older scripts. The form is kept to write the file back as it was.
    ScriptFiles::ReadText read = ScriptFiles::readText(bytes);
    QString text = read.text;
    fileName = path;
    fileForm = read.form;
    textFromFile = true;

    // A create clause is cut, to be put back by the Auto variant: as it
    // stood in the file when the file is saved, by the object's state when
    // the text runs.
    fileClause.clear();
    const std::int32_t after = prefixes[3].isEmpty() ? 0 : StartsAfterComments(text, prefixes[3]);
    if (after > 0) {
        const QString comments = Global::FirstRegExpMatch(text, leadingCommentsPattern);
        fileClause = text.mid(comments.size(), after - 1 - comments.size());
        text = text.left(comments.size()) + text.mid(after - 1);
    }
    txtSql->setPlainText(text);
    // The text is already in the form of its variant: nothing to put in or
    // take out.
    variantIndex = after > 0 ? 1 : 0;
    SetVariant(variantIndex);
    objectLinked = false;
    actions.value(QStringLiteral("mnuDSave"))->setEnabled(true);
    q->setDirty(false);
}

bool frmSqlCommandPrivate::SaveFile(bool saveAs) {
    QString path = fileName;
    // A window on a database object saves to the object's script file.
    if (objectLinked) {
        vb::resumeNext([&] { path = node.Table().ScriptFileName(); });
        vb::Err().Clear();
        if (path.isEmpty())
            saveAs = true;
    }
    if (saveAs) {
        forms::FileDialogRequest request;
        request.fileName = path.isEmpty() ? fileName : path;
        request.filter = scriptFilter;
        request.flags = forms::OFN_OVERWRITEPROMPT | forms::OFN_CREATEPROMPT;
        request.owner = q;
        const std::optional<forms::FileDialogResult> chosen = forms::GetSaveFileName(request);
        if (!chosen)
            return false;
        path = chosen->fileName;
        if (const qsizetype nul = path.indexOf(QChar(0)); nul >= 0)
            path.truncate(nul);
        if (!path.contains(QLatin1Char('.')))
            path += QLatin1Char('.') + DefaultExtension();
    }
    // A text read from a file ends as the file ended; any other gets a line
    // end after it.
    QString content = textOf(txtSql);
    if (!textFromFile)
        content += QStringLiteral("\r\n");
    if (variantIndex == 1) {
        if (fileClause.isEmpty()) {
            content = prefixes[3] + content;
        } else {
            // The clause goes back where the file had it, as it was written.
            const QString comments = LeadingComments();
            content = comments + fileClause + content.mid(comments.size());
        }
    }
    // A file keeps its own form: the one there, else the one the text was
    // read in.
    ScriptFiles::TextForm form = ScriptFiles::formOfFile(path, fileForm);
    // A file in the single-byte code page cannot hold a character beyond
    // it: written as UTF-8 only when the user says so.
    if (form.latin1) {
        const auto beyond = std::find_if(content.cbegin(), content.cend(),
                                         [](QChar c) { return c.unicode() > 0xFF; });
        if (beyond != content.cend()) {
            if (forms::MsgBox(QStringLiteral("%1 is written in the single-byte code page "
                                             "(Latin-1), which has no \"%2\" of the text.\n\n"
                                             "OK writes the file as UTF-8 from now on; Cancel "
                                             "leaves the file as it is.")
                                  .arg(QDir::toNativeSeparators(path), QString(*beyond)),
                              forms::vbOKCancel | forms::vbExclamation,
                              q->windowTitle()) != forms::vbOK)
                return false;
            form.latin1 = false;
        }
    }
    const QByteArray bytes = ScriptFiles::bytesOf(content, form);
    Global::CreateFolderPath(path);
    if (const QString why = sys::writeWholeFile(path, bytes); !why.isEmpty()) {
        vb::resumeNext(
            [&] { vb::raiseError(75, QStringLiteral("Can't write %1: %2").arg(path, why)); });
        Global::ShowErrorMessage(q->windowTitle());
        return false;
    }
    fileName = path;
    fileForm = form;
    actions.value(QStringLiteral("mnuDSave"))->setEnabled(true);
    if (!objectLinked)
        q->setDirty(false);
    return true;
}

void frmSqlCommandPrivate::editMenuShown() {
    const bool selection = txtSql->textCursor().hasSelection();
    for (const char *name : {"mnuECut", "mnuECopy", "mnuEDelete"})
        actions.value(QString::fromLatin1(name))->setEnabled(selection);
    actions.value(QStringLiteral("mnuEPaste"))->setEnabled(true);
}

} // namespace tessary

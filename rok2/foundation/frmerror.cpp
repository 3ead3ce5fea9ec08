/*
 * Reports a run-time error and a list of ADO errors in one modal dialog, a page per error, and
 * returns the user's answer as a number. Pop drives it: it collects the pages, sets the summary,
 * shows page 1, labels the buttons and runs the dialog. Pages count from 1. The detail fields
 * always exist but lie below the lower edge until the window is made taller, and a summary moves
 * them down to make room for the error's own words. A flag shared by the whole process lets one
 * report be on screen at a time.
 */
#include "rok2/foundation/frmerror.h"

#include "platform/forms/clipboard.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/screen.h"
#include "platform/forms/twips.h"
#include "platform/sys/help.h"
#include "rok2/foundation/baslocale.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>

#include <cmath>
#include <limits>

namespace rok2 {

namespace {

// Set by Pop while its dialog is up; a nested Pop sees it and returns 0 at once. It is a plain
// bool without locking, so reports belong on one thread.
bool busyFlag = false;

// Help pages are shipped as HTML beside the help file, for both kinds of
// help file; a file without pages is reported as help that cannot be shown.
void showHelpPages(const frmError::HelpRequest &request) {
    // The failure leaves as an exception, which showHelp catches: silently for a .hlp file, with a
    // message box for other files.
    if (!sys::ShowHelpContext(request.file, request.context))
        vb::raiseError(53, vb::standardErrorText(53) + QStringLiteral(": ") + request.file);
}

// Returns a reference to the one stored opener, so setHelpOpener can replace it by assignment. It
// starts as showHelpPages on first use.
frmError::HelpOpener &helpOpener() {
    static frmError::HelpOpener opener = showHelpPages;
    return opener;
}

// The layout in twips: left, top, width, height.
struct Box {
    int left, top, width, height;
};
constexpr int ClientWidth = 7065;
// The closed window must end above 2640, where the first detail labels begin, or they would show
// at the lower edge. Both this height and the 2625 that toggleDetails computes keep to that.
constexpr int ClientHeight = 2610;
constexpr int DetailsGap = 90;
constexpr Box IconBox{120, 120, 480, 480};
constexpr Box DescriptionBox{720, 120, 4935, 2415};
// The engine's own words, first of the details when a summary is shown.
constexpr int MessageLabelTop = 2640;
constexpr Box MessageBox{120, 2880, 5535, 615};
// How far the details move down when a summary is shown. The first labels go from 2640 to 3540,
// just clear of the message box, which ends at 2880 + 615 = 3495.
constexpr int MessageRow = 900;
constexpr int CmdLeft = 5880;
constexpr int CmdTops[3] = {120, 600, 1080};
constexpr int CmdWidth = 1095;
constexpr int CmdHeight = 375;
constexpr Box HelpBox{CmdLeft, 1680, CmdWidth, CmdHeight};
constexpr Box MoreBox{CmdLeft, 2160, CmdWidth, CmdHeight};
constexpr Box NumberBox{120, 2880, 2295, 315};
constexpr Box SourceBox{2520, 2880, 3135, 315};
constexpr Box PrevBox{5880, 2880, 495, 375};
constexpr Box NextBox{6480, 2880, 495, 375};
constexpr Box NativeBox{120, 3480, 2295, 315};
constexpr Box SqlBox{2520, 3480, 3135, 315};
constexpr Box CopyBox{CmdLeft, 3360, CmdWidth, CmdHeight};
constexpr int LabelHeight = 210;

void place(QWidget *widget, const Box &box) {
    widget->setGeometry(forms::twipsToPixelsX(box.left), forms::twipsToPixelsY(box.top),
                        forms::twipsToPixelsX(box.width), forms::twipsToPixelsY(box.height));
}

QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top,
              int width) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    place(l, {left, top, width, LabelHeight});
    return l;
}

QLineEdit *textBox(QWidget *parent, const char *name, const Box &box) {
    auto *t = new QLineEdit(parent);
    t->setObjectName(QLatin1String(name));
    t->setReadOnly(true);
    place(t, box);
    return t;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const Box &box) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    place(b, box);
    return b;
}

// The number a text begins with, read the way the run time's Val reads it:
// blanks skipped, digits with one decimal point and an exponent, up to the
// first character that cannot continue it; 0 when there is none.
double leadingNumber(const QString &text) {
    QString digits;
    bool point = false, exponent = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Blanks are skipped inside the number too, so "1 2" reads as 12.
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            continue;
        // isDigit also accepts digits of other scripts; the code limit keeps to ASCII 0 to 9.
        if (c.isDigit() && c.unicode() < 128) {
            // A sign counts only at the very start or right after the exponent letter; anywhere
            // else it ends the number.
            digits += c;
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) &&
                   (digits.isEmpty() || digits.endsWith(QLatin1Char('e')))) {
            digits += c;
        } else if (c == QLatin1Char('.') && !point && !exponent) {
            point = true;
            digits += c;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E') || c == QLatin1Char('d') ||
                    c == QLatin1Char('D')) &&
                   !exponent && !digits.isEmpty()) {
            exponent = true;
            digits += QLatin1Char('e');
        } else {
            break;
        }
    }
    while (!digits.isEmpty() && !digits.back().isDigit() && digits.back() != QLatin1Char('.'))
        digits.chop(1);
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return ok ? value : 0.0;
}

// Oracle's provider names no help file; its messages have one by number.
void applyOracleHelp(frmError::Page &page) {
    // Applies only when the provider's name matches exactly, no help file is set and the text
    // starts with "ORA-". "ORA-00942: table" is read from after the dash, stops at the colon and
    // gives help context 942 in ORA.HLP.
    static const QString oracleProvider = QStringLiteral("Microsoft OLE DB Provider for Oracle");
    if (page.Source != oracleProvider || !page.HelpFile.isEmpty() ||
        !page.Description.startsWith(QLatin1String("ORA-")))
        return;
    const double value = std::nearbyint(leadingNumber(page.Description.mid(4)));
    // Checked before the cast, since converting a double outside the range of int32 is undefined
    // behaviour.
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return; // the conversion would overflow: the context stays as it is
    page.HelpContext = std::int32_t(value);
    // With number 0 the help file stays empty, and ShowPage then disables the Help button.
    if (page.HelpContext != 0)
        page.HelpFile = QStringLiteral("ORA.HLP");
}

} // namespace

// An empty opener restores the built-in one, so the stored function can always be called.
void frmError::setHelpOpener(HelpOpener opener) {
    helpOpener() = opener ? std::move(opener) : HelpOpener(showHelpPages);
}

bool frmError::busy() {
    return busyFlag;
}

// Builds every control once, each a child of the dialog and so deleted with it. Error texts come
// later through setPages and ShowPage.
frmError::frmError(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmError"));
    setModal(true);

    m_txtDescription = new QPlainTextEdit(this);
    m_txtDescription->setObjectName(QStringLiteral("txtDescription"));
    m_txtDescription->setReadOnly(true);
    m_txtDescription->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_txtDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    place(m_txtDescription, DescriptionBox);

    // Every report is an error: the error icon says so before the words do.
    m_imgIcon = new QLabel(this);
    m_imgIcon->setObjectName(QStringLiteral("imgIcon"));
    place(m_imgIcon, IconBox);
    m_imgIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The icon takes the smaller side of the label, so the label must have been placed before
    // this.
    m_imgIcon->setPixmap(style()
                             ->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this)
                             .pixmap(std::min(m_imgIcon->width(), m_imgIcon->height())));

    m_lblMessage = label(this, "lblMessage", QStringLiteral("Message"), MessageBox.left,
                         MessageLabelTop, MessageBox.width);
    m_txtMessage = new QPlainTextEdit(this);
    m_txtMessage->setObjectName(QStringLiteral("txtMessage"));
    m_txtMessage->setReadOnly(true);
    place(m_txtMessage, MessageBox);
    m_lblMessage->hide();
    m_txtMessage->hide();

    const int answerTexts[3] = {2304, 2305, 2306};
    for (int i = 0; i < 3; ++i) {
        const QByteArray name = "cmdCmd" + QByteArray::number(i + 1);
        m_cmdCmd[std::size_t(i)] =
            button(this, name.constData(), basLocale::LoadLocalString(answerTexts[i]),
                   {CmdLeft, CmdTops[i], CmdWidth, CmdHeight});
        // The three buttons carry Index 1 to 3 and answer 3, 4 and 5. The lambda copies `i`,
        // because the loop variable is gone by the time of a click.
        m_cmdCmd[std::size_t(i)]->setProperty("Index", i + 1);
        connect(m_cmdCmd[std::size_t(i)], &QPushButton::clicked, this,
                [this, i] { answerWith(3 + i); });
    }
    m_cmdHelp = button(this, "cmdHelp", basLocale::LoadLocalString(2307), HelpBox);
    // The ">>" at the end is more than decoration: detailsShown reads the open or closed state
    // from it.
    m_cmdMore =
        button(this, "cmdMore", basLocale::LoadLocalString(2308) + QStringLiteral(" >>"), MoreBox);

    m_label1 = label(this, "Label1", QStringLiteral("Number"), 120, 2640, NumberBox.width);
    m_txtNumber = textBox(this, "txtNumber", NumberBox);
    m_label3 = label(this, "Label3", QStringLiteral("Source"), 2520, 2640, SourceBox.width);
    m_txtSource = textBox(this, "txtSource", SourceBox);
    m_cmdPrev = button(this, "cmdPrev", QStringLiteral("<"), PrevBox);
    m_cmdNext = button(this, "cmdNext", QStringLiteral(">"), NextBox);
    m_lblNative = label(this, "lblNative", QStringLiteral("Native"), 120, 3270, NativeBox.width);
    m_txtNative = textBox(this, "txtNative", NativeBox);
    m_lblSql = label(this, "lblSql", QStringLiteral("SQL"), 2520, 3270, SqlBox.width);
    m_txtSql = textBox(this, "txtSql", SqlBox);
    m_cmdCopy = button(this, "cmdCopy", basLocale::LoadLocalString(2309), CopyBox);

    // Every text box has the button face as its background.
    for (QWidget *box : std::initializer_list<QWidget *>{
             m_txtDescription, m_txtMessage, m_txtNumber, m_txtSource, m_txtNative, m_txtSql}) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        box->setPalette(palette);
    }

    connect(m_cmdHelp, &QPushButton::clicked, this, &frmError::showHelp);
    connect(m_cmdMore, &QPushButton::clicked, this, &frmError::toggleDetails);
    // Neither arrow checks its range, since ShowPage ignores a page number outside the list.
    connect(m_cmdPrev, &QPushButton::clicked, this, [this] { ShowPage(m_current - 1); });
    connect(m_cmdNext, &QPushButton::clicked, this, [this] { ShowPage(m_current + 1); });
    connect(m_cmdCopy, &QPushButton::clicked, this, &frmError::copyReport);

    // As loaded, the details lie below the lower edge.
    setFixedWidth(forms::twipsToPixelsX(ClientWidth));
    setFixedHeight(forms::twipsToPixelsY(ClientHeight));
}

frmError::~frmError() = default;

int frmError::detailsShift() const {
    return m_summary.isEmpty() ? 0 : MessageRow;
}

// Works from the fixed layout constants, not from where the controls are now, so repeated calls
// never add up the shift. The message label and box are visible only while there is a summary.
void frmError::placeDetails() {
    const int shift = detailsShift();
    // Takes the box by value, so the shift changes a copy.
    auto down = [shift](Box box) {
        box.top += shift;
        return box;
    };
    place(m_label1, {120, 2640 + shift, NumberBox.width, LabelHeight});
    place(m_txtNumber, down(NumberBox));
    place(m_label3, {2520, 2640 + shift, SourceBox.width, LabelHeight});
    place(m_txtSource, down(SourceBox));
    place(m_cmdPrev, down(PrevBox));
    place(m_cmdNext, down(NextBox));
    place(m_lblNative, {120, 3270 + shift, NativeBox.width, LabelHeight});
    place(m_txtNative, down(NativeBox));
    place(m_lblSql, {2520, 3270 + shift, SqlBox.width, LabelHeight});
    place(m_txtSql, down(SqlBox));
    place(m_cmdCopy, down(CopyBox));
    m_lblMessage->setVisible(shift != 0);
    m_txtMessage->setVisible(shift != 0);
}

// Open details need a new window height because the shift may have changed. A page already on
// display is drawn again, since the summary decides which box holds the page's description.
void frmError::setSummary(const QString &summary) {
    m_summary = summary;
    placeDetails();
    if (detailsShown())
        setClientHeight(SqlBox.top + SqlBox.height + DetailsGap + detailsShift());
    if (m_current >= 1)
        ShowPage(m_current);
}

// Replaces the pages without touching the display or the current page number, so ShowPage has to
// follow. Run-time errors are left out of the Oracle lookup.
void frmError::setPages(std::vector<Page> pages) {
    m_pages = std::move(pages);
    for (Page &page : m_pages)
        if (page.SQL != RuntimeErrorMarker)
            applyOracleHelp(page);
}

// The run-time error, if its number is not 0, becomes the first page, followed by the ADO errors
// in their own order. Values are copied into the pages, so the dialog does not depend on the error
// objects afterwards.
void frmError::setPages(const vb::ErrObject &error, const ado::ErrorsPtr &errors) {
    std::vector<Page> pages;
    if (error.Number() != 0) {
        Page page;
        page.Description = error.Description();
        page.Number = error.Number();
        page.Native = error.LastDllError();
        page.Source = error.Source();
        // The marker in the SQL field is what later tells a run-time page from an ADO page.
        page.SQL = RuntimeErrorMarker;
        page.HelpContext = error.HelpContext();
        page.HelpFile = error.HelpFile();
        pages.push_back(std::move(page));
    }
    if (errors) {
        for (const ado::ErrorPtr &e : *errors) {
            Page page;
            // An empty entry still gets a page, with default values, so the page count matches the
            // collection.
            if (e) {
                page.Description = e->Description();
                page.Number = e->Number();
                page.Native = e->NativeError();
                page.Source = e->Source();
                page.SQL = e->SQLState();
                page.HelpContext = e->HelpContext();
                page.HelpFile = e->HelpFile();
            }
            pages.push_back(std::move(page));
        }
    }
    setPages(std::move(pages));
}

// 0 leaves a single OK button, 2 shows all three, and any other value shows the first two. The
// first button's text is set again in the second case because "OK" may have replaced it.
void frmError::setButtons(std::int32_t buttons) {
    if (buttons != 0) {
        m_cmdCmd[0]->setText(basLocale::LoadLocalString(2304));
        m_cmdCmd[1]->setVisible(true);
        m_cmdCmd[2]->setVisible(buttons == 2);
    } else {
        m_cmdCmd[0]->setText(QStringLiteral("OK"));
        m_cmdCmd[1]->setVisible(false);
        m_cmdCmd[2]->setVisible(false);
    }
}

// A number outside 1 to pageCount() changes nothing, which also covers an empty list.
void frmError::ShowPage(int p) {
    if (p < 1 || p > pageCount())
        return;
    m_current = p;
    m_cmdPrev->setEnabled(p > 1);
    m_cmdNext->setEnabled(p < pageCount());

    const Page &pg = page(p);
    // Lines broken by bare line feeds show as lines.
    QString description = pg.Description;
    // Pairs must be replaced before single carriage returns; the other way round, "a\r\nb" would
    // become "a\n\nb" and show an extra blank line.
    description.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    description.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // With a summary, the page's own words are a detail.
    m_txtDescription->setPlainText(m_summary.isEmpty() ? description : m_summary);
    m_txtMessage->setPlainText(m_summary.isEmpty() ? QString() : description);
    m_txtSource->setText(pg.Source);
    m_txtSql->setText(pg.SQL);
    m_txtNumber->setText(formatNumber(pg.Number));
    m_txtNative->setText(formatNumber(pg.Native));
    // Long values show from their start.
    for (QLineEdit *box : {m_txtSource, m_txtSql, m_txtNumber, m_txtNative})
        box->setCursorPosition(0);
    m_cmdHelp->setEnabled(!pg.HelpFile.isEmpty());

    // A run-time page has no SQL state, so that field is hidden, and its native number is labelled
    // as the DLL error it was read from.
    const bool runtime = pg.SQL == RuntimeErrorMarker;
    m_txtSql->setVisible(!runtime);
    m_lblSql->setVisible(!runtime);
    m_lblNative->setText(runtime ? QStringLiteral("Dll") : QStringLiteral("Native"));
}

bool frmError::detailsShown() const {
    return !m_cmdMore->text().endsWith(QLatin1String(">>"));
}

// Decimal, then hexadecimal. The cast to unsigned shows a negative number as its 32-bit pattern:
// -2147467259 gives "-2147467259 (0x80004005)", and 13 gives "13 (0xD)".
QString frmError::formatNumber(std::int32_t value) {
    return QString::number(value) + QStringLiteral(" (0x") +
           QString::number(std::uint32_t(value), 16).toUpper() + QLatin1Char(')');
}

// Covers all pages, not just the one on screen, and takes the descriptions as they were stored,
// without the line-break changes ShowPage makes.
QString frmError::reportText(const QDateTime &at) const {
    const QString crlf = QStringLiteral("\r\n");
    QString report = QStringLiteral("Error information ") +
                     at.toString(QStringLiteral("yyyy-MM-dd hh:mm")) + crlf + crlf;
    if (!m_summary.isEmpty())
        report += QStringLiteral("Summary") + crlf + QLatin1Char('\t') + m_summary + crlf;
    for (int i = 1; i <= pageCount(); ++i) {
        const Page &pg = page(i);
        report += crlf + QStringLiteral("# ") + QString::number(i) + crlf;
        const std::pair<const char *, QString> fields[] = {{"Description", pg.Description},
                                                           {"Number", formatNumber(pg.Number)},
                                                           {"Native", formatNumber(pg.Native)},
                                                           {"Source", pg.Source},
                                                           {"SQL", pg.SQL}};
        for (const auto &[name, value] : fields)
            report += crlf + QLatin1String(name) + crlf + QLatin1Char('\t') + value;
    }
    return report + crlf;
}

// Returns 0 when another report is already up, 5 when there is nothing to report, and otherwise
// the dialog's answer. A null `error` means the run time's current error; null `errors` means no
// ADO errors.
std::int32_t frmError::Pop(std::int32_t buttons, const QString &caption, const vb::ErrObject *error,
                           const ado::ErrorsPtr &errors, const QString &summary) {
    if (busyFlag)
        return 0;
    const vb::ErrObject &runtime = error ? *error : vb::Err();
    const int adoCount = errors ? errors->Count() : 0;
    if (adoCount + (runtime.Number() != 0 ? 1 : 0) == 0)
        return 5;

    // A modal window comes first as owner, so that the report opens above it. With no active
    // window either, the dialog has no owner.
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    frmError dialog(owner);
    dialog.setPages(runtime, errors);
    dialog.setSummary(summary);
    // Whatever happens while it is on screen, the next report must not find
    // the dialog still busy.
    busyFlag = true;
    const auto notBusy = qScopeGuard([] { busyFlag = false; });
    dialog.ShowPage(1);
    dialog.setWindowTitle(caption);
    dialog.setButtons(buttons);
    // A wait pointer set by the interrupted work would otherwise stay over the dialog. The earlier
    // pointer is not put back afterwards.
    forms::Screen().setMousePointer(forms::vbDefault);
    try {
        forms::showModal(&dialog);
    } catch (...) {
        // A dialog that could not be shown answers what its close box gives.
    }
    return dialog.answer();
}

// The answer is stored before hiding, because Pop reads it once the modal showing has ended.
void frmError::answerWith(std::int32_t answer) {
    m_answer = answer;
    hide();
}

void frmError::closeEvent(QCloseEvent *event) {
    // The close box, the window menu and Alt+F4 answer "leave" and only
    // hide the dialog; a close the program asks for goes ahead.
    if (event->spontaneous()) {
        // An ignored close event leaves the window open, so answerWith does the hiding. The answer
        // 3 is the same as the first button's.
        event->ignore();
        answerWith(3);
        return;
    }
    QDialog::closeEvent(event);
}

void frmError::keyPressEvent(QKeyEvent *event) {
    // No button answers Escape.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepting the key here keeps it from QDialog, which would reject the dialog on Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The height is fixed, so it alone decides whether the details can be seen; the user cannot drag
// them into view.
void frmError::setClientHeight(int twips) {
    setFixedHeight(forms::twipsToPixelsY(twips));
}

void frmError::toggleDetails() {
    const QString more = basLocale::LoadLocalString(2308);
    if (!detailsShown()) {
        // Opens down to the SQL box, the lowest field, plus a gap: 3480 + 315 + 90 = 3885 twips,
        // or 4785 with a summary.
        setClientHeight(SqlBox.top + SqlBox.height + DetailsGap + detailsShift());
        m_cmdMore->setText(QStringLiteral("<< ") + more);
    } else {
        setClientHeight(MoreBox.top + MoreBox.height + DetailsGap);
        m_cmdMore->setText(more + QStringLiteral(" >>"));
    }
}

void frmError::showHelp() {
    if (m_current < 1 || m_current > pageCount())
        return;
    const Page &pg = page(m_current);
    HelpRequest request;
    request.file = pg.HelpFile;
    request.context = pg.HelpContext;
    // The name is searched for ".hlp" in any case, so the ORA.HLP set for Oracle errors comes this
    // way.
    if (pg.HelpFile.contains(QLatin1String(".hlp"), Qt::CaseInsensitive)) {
        request.kind = HelpRequest::WinHelp;
        request.command = HELP_CONTEXT;
        try {
            helpOpener()(request);
        } catch (...) {
            // The old help viewer fails silently.
        }
        return;
    }
    request.kind = HelpRequest::HtmlHelp;
    request.command = HH_HELP_CONTEXT;
    // Cleared first so that the message below can only describe this attempt. The page on screen
    // keeps its own copy of the reported error.
    vb::Err().Clear();
    try {
        helpOpener()(request);
    } catch (...) {
        vb::takeCurrentException();
        forms::MsgBox(vb::Err().Description(), forms::vbOKOnly,
                      QStringLiteral("HTML Help not available"));
        // Keeps the failed help call from staying behind as the program's current error.
        vb::Err().Clear();
    }
}

// The time in the report is that of copying, not of the error.
void frmError::copyReport() {
    forms::Clipboard().Clear();
    forms::Clipboard().SetText(reportText(QDateTime::currentDateTime()));
}

} // namespace rok2

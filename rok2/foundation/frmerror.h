#pragma once

#include "platform/ado/error.h"
#include "platform/vb/err.h"

#include <QDateTime>
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace rok2 {

// The library's modal error dialog: a run-time error and the provider errors
// of a connection as pages, one error a page, with the answer buttons the
// caller offers, details, help and a text report for the clipboard.
//
// Only the error reporter opens it, through Pop(); a fresh dialog is made for
// every report and deleted at its end.
class frmError : public QDialog {
    Q_OBJECT
public:
    // One error as a page shows it.
    struct Page {
        QString Description;
        std::int32_t Number = 0;
        std::int32_t Native = 0;
        QString Source;
        QString SQL;
        std::int32_t HelpContext = 0;
        QString HelpFile;
        bool operator==(const Page &) const = default;
    };

    // The marker in the SQL field of the run-time error's page.
    static inline const QString RuntimeErrorMarker = QStringLiteral("(VBA)");

    // A request to show help, as the help button makes it.
    struct HelpRequest {
        enum Kind { WinHelp, HtmlHelp };
        Kind kind = HtmlHelp;
        QString file;
        std::int32_t command = 0; // HELP_CONTEXT (1) or HH_HELP_CONTEXT (0x0F)
        std::int32_t context = 0;
    };
    static constexpr std::int32_t HELP_CONTEXT = 0x1;
    static constexpr std::int32_t HH_HELP_CONTEXT = 0x0F;
    // Shows help; raises a run-time error when it cannot. The default opener
    // shows the help file's HTML pages in the help window; an empty opener
    // puts the default back.
    using HelpOpener = std::function<void(const HelpRequest &)>;
    static void setHelpOpener(HelpOpener opener);

    // Shows the dialog for `error` (nullptr: the pending run-time error) and
    // the provider errors (may be null) and returns the answer: 3, 4 or 5 by
    // the buttons (the close box gives 3); 5 without showing anything when
    // there is no error at all; 0 without showing anything while another
    // report is on screen. buttons: 0 OK, 1 Abort and Retry, 2 Abort, Retry
    // and Ignore. A summary, when given, is what the dialog says; the errors'
    // own words then stand in its details.
    static std::int32_t Pop(std::int32_t buttons, const QString &caption,
                            const vb::ErrObject *error, const ado::ErrorsPtr &errors,
                            const QString &summary = {});
    // True while a report is on screen.
    static bool busy();

    // Loads the dialog: captions from the string table, details hidden.
    explicit frmError(QWidget *owner = nullptr);
    ~frmError() override;

    // Builds the pages: the run-time error's first when its number is not 0,
    // then one per provider error in the collection's order.
    void setPages(const vb::ErrObject &error, const ado::ErrorsPtr &errors);
    void setPages(std::vector<Page> pages);
    // What the dialog says in place of each error's description, which then
    // shows among the details; empty: the description itself.
    void setSummary(const QString &summary);
    QString summary() const { return m_summary; }
    // Sets the buttons for a button code.
    void setButtons(std::int32_t buttons);
    void ShowPage(int page);

    int pageCount() const { return int(m_pages.size()); }
    int currentPage() const { return m_current; }
    const Page &page(int index) const { return m_pages.at(std::size_t(index - 1)); }
    std::int32_t answer() const { return m_answer; }
    bool detailsShown() const;

    // The text report of every page, headed with the given time.
    QString reportText(const QDateTime &at) const;

    // "13 (0xD)": the value and its 32-bit hexadecimal form.
    static QString formatNumber(std::int32_t value);

    QPlainTextEdit *txtDescription() const { return m_txtDescription; }
    QLabel *imgIcon() const { return m_imgIcon; }
    QPlainTextEdit *txtMessage() const { return m_txtMessage; }
    QPushButton *cmdCmd(int index) const { return m_cmdCmd.at(std::size_t(index - 1)); }
    QPushButton *cmdHelp() const { return m_cmdHelp; }
    QPushButton *cmdMore() const { return m_cmdMore; }
    QPushButton *cmdPrev() const { return m_cmdPrev; }
    QPushButton *cmdNext() const { return m_cmdNext; }
    QPushButton *cmdCopy() const { return m_cmdCopy; }
    QLineEdit *txtNumber() const { return m_txtNumber; }
    QLineEdit *txtSource() const { return m_txtSource; }
    QLineEdit *txtNative() const { return m_txtNative; }
    QLineEdit *txtSql() const { return m_txtSql; }
    QLabel *lblNative() const { return m_lblNative; }
    QLabel *lblSql() const { return m_lblSql; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void answerWith(std::int32_t answer);
    void toggleDetails();
    void showHelp();
    void copyReport();
    void setClientHeight(int twips);
    void placeDetails();
    // How far the details below the engine's message move down: its row
    // when a summary is shown, else nothing.
    int detailsShift() const;

    std::vector<Page> m_pages;
    QString m_summary;
    int m_current = 0;
    std::int32_t m_answer = 3;

    QPlainTextEdit *m_txtDescription;
    QLabel *m_imgIcon;
    QLabel *m_lblMessage;
    QPlainTextEdit *m_txtMessage;
    std::array<QPushButton *, 3> m_cmdCmd;
    QPushButton *m_cmdHelp;
    QPushButton *m_cmdMore;
    QLabel *m_label1;
    QLineEdit *m_txtNumber;
    QLabel *m_label3;
    QLineEdit *m_txtSource;
    QPushButton *m_cmdPrev;
    QPushButton *m_cmdNext;
    QLabel *m_lblNative;
    QLineEdit *m_txtNative;
    QLabel *m_lblSql;
    QLineEdit *m_txtSql;
    QPushButton *m_cmdCopy;
};

} // namespace rok2

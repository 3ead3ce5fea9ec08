#pragma once

#include <QDialog>
#include <QPointer>

#include <array>
#include <memory>

class QPushButton;

namespace rok2 {
class tbt;
}

namespace CorvaneVm2 {

class dvw;
class WordToolbar;
class txt;

// The data table's find dialog: a criterion in the syntax of recordset Find,
// written by hand or with the word toolbar, and four buttons that move the
// table's recordset to the first, previous, next or last matching record.
// One per data table, kept for the table's whole life, so the criterion
// stays from one opening to the next; closing by the user only hides it.
class frmFind : public QDialog {
    Q_OBJECT
public:
    explicit frmFind(QWidget *parent = nullptr);
    ~frmFind() override;

    // Binds the dialog to the table and shows it modally; returns when the
    // dialog is hidden or unloaded.
    void ShowFor(dvw *table);
    // Empties the criterion, shown or hidden.
    void ClearCriterion();
    // Unloads the dialog for good (the table ends).
    void Unload();

    // The table served while shown; null otherwise.
    dvw *BoundTable() const { return mDvw; }
    txt &txtFind() const { return *m_txtFind; }
    rok2::tbt &tbtDelete() const { return *m_tbtDelete; }
    // 0 first, 1 previous, 2 next, 3 last.
    rok2::tbt &cmdFind(int direction) const { return *m_cmdFind.at(std::size_t(direction)); }
    QPushButton &cmdClose() const { return *m_cmdClose; }
    rok2::tbt &tbtGrip() const { return *m_tbtGrip; }
    QWidget &pic1() const { return *m_pic1; }
    WordToolbar &Words() const { return *m_words; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Load();
    void Search(int direction);
    void Close();
    void ResizeControls();

    QPointer<dvw> mDvw;
    QWidget *m_pic1;
    std::shared_ptr<txt> m_txtFind;
    std::shared_ptr<rok2::tbt> m_tbtDelete;
    std::array<std::shared_ptr<rok2::tbt>, 4> m_cmdFind;
    QPushButton *m_cmdClose;
    std::shared_ptr<rok2::tbt> m_tbtGrip;
    std::unique_ptr<WordToolbar> m_words;
    bool m_unloading = false;
};

} // namespace CorvaneVm2

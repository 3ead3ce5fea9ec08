#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

namespace vb {
struct ErrInfo;
}

class QPushButton;

namespace rok2 {
class tbt;
}

namespace CorvaneVm2 {

class dvw;
class WordToolbar;
class txt;

// The data table's dialog for its Filter and OrderBy: both texts in boxes of
// their own, the word toolbar for writing them, and OK, which hands both to
// the table and requeries it. The texts go over exactly as written; what
// they mean is the table's business.
class frmFilterOrder : public QDialog {
    Q_OBJECT
public:
    explicit frmFilterOrder(QWidget *parent = nullptr);
    ~frmFilterOrder() override;

    // Loads the table's filter and order (its SqlOrderBy when it has no
    // order of its own) and shows the dialog modally; returns when it is
    // hidden or unloaded. An unloaded dialog is loaded again first. OK hides
    // the dialog and returns, and the table opens with the new texts while
    // the rest of the program goes on (nothing is held modal by a long
    // sort); an open that fails or is cancelled says so once it has ended
    // and brings the dialog back with the texts, to be corrected or tried
    // again.
    void ShowFor(dvw *table);
    // Unloads the dialog for good (the table ends).
    void Unload();
    bool IsLoaded() const { return m_loaded; }

    dvw *BoundTable() const { return mDvw; }
    txt &txtFilter() const { return *m_txtFilter; }
    txt &txtOrder() const { return *m_txtOrder; }
    rok2::tbt &tbtFilter() const { return *m_tbtFilter; }
    rok2::tbt &tbtOrder() const { return *m_tbtOrder; }
    QPushButton &cmdOk() const { return *m_cmdOk; }
    QPushButton &cmdCancel() const { return *m_cmdCancel; }
    rok2::tbt &tbtGrip() const { return *m_tbtGrip; }
    QWidget &pic1() const { return *m_pic1; }
    WordToolbar &Words() const { return *m_words; }

    // Esc cancels, as the Cancel button does: nothing is handed over.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Load();
    void Apply();
    // Shows the dialog modally, and applies the texts once it is hidden by
    // OK.
    void showAndApply();
    // Hands the texts to the table and opens it with them; the end follows
    // in applied.
    void ApplyToTable();
    // The open with the texts has ended: the dialog goes, or says the
    // failure and comes back with the texts.
    void applied(dvw *table, const vb::ErrInfo &failure);
    void Cancel();
    void EmptyBox(txt &box);
    txt *FocusedBox() const;
    // Raises the boxes' focus handling as the focus moves between them and
    // the other controls of the dialog.
    void focusMoved(QWidget *now);
    void ResizeControls();

    QPointer<dvw> mDvw;
    QWidget *m_pic1;
    std::shared_ptr<txt> m_txtFilter;
    std::shared_ptr<txt> m_txtOrder;
    txt *m_focusedBox = nullptr;
    std::shared_ptr<rok2::tbt> m_tbtFilter;
    std::shared_ptr<rok2::tbt> m_tbtOrder;
    QPushButton *m_cmdOk;
    QPushButton *m_cmdCancel;
    std::shared_ptr<rok2::tbt> m_tbtGrip;
    std::unique_ptr<WordToolbar> m_words;
    bool m_loaded = false;
    bool m_unloading = false;
    bool m_applying = false;
};

} // namespace CorvaneVm2

#pragma once

#include "platform/vb/variant.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QListWidget;
class QScrollBar;

namespace ado {
class Field;
class Recordset;
} // namespace ado

namespace CorvaneVm2 {

class dvw;

// The drop-down list of a foreign-key cell: a borderless window under the
// cell that lists the foreign records by their display text, at most eight
// lines at a time, with a scroll bar of its own. It never loads the foreign
// table: it walks a read-only clone and keeps only the lines it shows, with
// their bookmarks and keys. Choosing a line writes its key into the owner's
// active column and closes the list; Escape, F4, a press outside the list and
// a loss of focus to another window close it without writing.
//
// Closing only hides the window; the owner keeps it for the next opening.
class frmLstPopup : public QWidget {
public:
    explicit frmLstPopup(QWidget *parent = nullptr);
    ~frmLstPopup() override;

    std::int16_t VisibleLines() const { return m_visibleLines; }
    // Sets the height to n lines and the scroll bar's range to the records.
    void setVisibleLines(std::int16_t n);

    // Fills the list from the foreign recordset, starting at the record whose
    // key field equals `current`, and shows it under the owner's active cell.
    void Init(dvw *owner, const std::shared_ptr<ado::Recordset> &foreign,
              const vb::Variant &current, const QString &displayField, const QString &keyField);
    // Hides the list and removes its focus hook; writes nothing.
    void Done();
    dvw *Owner() const { return m_owner; }

    // Releases the list recordset (the owner ends).
    void Unload();

    // The key of each line, top to bottom.
    const std::vector<vb::Variant> &Keys() const { return m_keys; }
    // The scroll position the list last followed or set.
    std::int16_t ScrollPos() const { return m_scrollPos; }
    // Moves the lines by `step` records (negative: up).
    void ScrollLines(std::int32_t step);

    QListWidget *lst1 = nullptr;
    QScrollBar *vsc = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    void setLine(int line);
    void widenFor(const QString &text);
    QString lineText() const;
    void scrollBarChanged(int value);
    void chosen(int row);
    void focusLost();
    void watchPresses(bool on);

    QPointer<dvw> m_owner;
    std::int16_t m_visibleLines = 0;
    std::shared_ptr<ado::Recordset> m_list;
    std::shared_ptr<ado::Field> m_display;
    std::shared_ptr<ado::Field> m_key;
    std::vector<vb::Variant> m_bookmarks;
    std::vector<vb::Variant> m_keys;
    std::int16_t m_scrollPos = 1;
    vb::Variant m_start;
    std::int32_t m_end = 0;
    // Set while the lines change by code: selection changes then choose nothing.
    bool m_filling = false;
    bool m_watching = false;
    bool m_keyPreview = false;
};

} // namespace CorvaneVm2

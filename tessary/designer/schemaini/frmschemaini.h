#pragma once

#include <QWidget>

#include <memory>

namespace tessary {

class CTable;
class grd;
class frmSchemaIniPrivate;

// The layout editor of one table of a text-file folder: the section of the
// folder's Schema.ini named after the table's file, shown as the file
// format with its delimiter, the header-row, character-set and decimal
// boxes, and one grid row per column (name, type, width). Apply writes what
// the user changed, and only that, and requeries the table's window so that
// the provider reads the new layout.
class frmSchemaIni : public QWidget {
public:
    explicit frmSchemaIni(QWidget *parent = nullptr);
    ~frmSchemaIni() override;

    // Reads the table's section and shows the window, in the main window
    // when there is one. False, after telling the user why, when the
    // section cannot be read: the window is then not shown.
    bool Pop(const CTable &table);

    // The file and the section the window edits.
    QString fileName() const;
    QString sectionName() const;
    grd *grd1() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class frmSchemaIniPrivate;
    std::unique_ptr<frmSchemaIniPrivate> d;
};

// Table > Schema.ini: the editor on the table selected in the tree. Gives
// the window, or null when nothing was shown.
frmSchemaIni *EditSchemaIni();

} // namespace tessary

#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace forms {
struct FileDialogResult;
}

namespace tessary {

// One kind of file the program opens or makes.
struct FileType {
    QString Description; // the text of the dialog's type box
    QString Patterns;    // file patterns separated by ";"
    QString Isam; // the format's name, kept in the recent-files list; "" for the plain database
    bool SupportsLongNames = true;
    bool OneTablePerFile = false; // such a format opens a folder
    bool CreateDBOnExport = false;
};

struct CFileTypesPrivate;

// The file types of the program: list 0 the types that can be opened, list 1
// the types in which a new database file can be made. Builds the filters of
// the open and save dialogs and maps a dialog's result back to a type.
// A caller builds its filter, shows the dialog and reads the result before
// the next caller builds another filter.
class CFileTypes {
public:
    static constexpr int OpenList = 0;
    static constexpr int CreateList = 1;
    static constexpr int NoList = -1;

    CFileTypes();
    ~CFileTypes();
    CFileTypes(const CFileTypes &) = delete;
    CFileTypes &operator=(const CFileTypes &) = delete;

    const QList<FileType> &types(int list) const;

    // The filter of a file dialog (entries joined by NUL, ended by one more
    // NUL): "Database files" with every pattern when fAll, the connection
    // entry when fConn, then the types of list JetFilter (or none for -1).
    // A strUnknownType ("*.ext") forces fAll, names the first entry
    // "<<Please select DB type>>" and is added to every entry's patterns.
    QString GetFilterListString(bool fAll, bool fConn, int JetFilter,
                                const QString &strUnknownType = {});
    // Remembers the type chosen in a dialog built from the last filter; a
    // file name without extension gets the type's first extension. False
    // when no type fits.
    bool ReadDialogResult(forms::FileDialogResult &ofn);
    // The remembered type; raises 5 when none is remembered.
    FileType SelectedFileType() const;
    // The 1-based filter entry to preselect for a type name ("conn": the
    // connection entry), or -1.
    int FindFileType(const QString &typeName) const;

private:
    std::unique_ptr<CFileTypesPrivate> d;
};

// The program's one file-types object, made on first use.
CFileTypes &FileTypes();

} // namespace tessary

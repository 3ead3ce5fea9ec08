/*
 * Keeps the lists of file types that can be opened or created, turns them into file dialog filters
 * and works out which type a dialog's answer means. The plain database comes first in each list,
 * followed by the installable formats. GetFilterListString records which list it used and how many
 * entries stand before the types; ReadDialogResult and FindFileType use these numbers to convert
 * between filter positions and list positions. ReadDialogResult in turn stores the selection that
 * SelectedFileType returns, so the calls depend on that order.
 */
#include "tessary/shell/filetypes.h"
#include "tessary/shell/filetypes_p.h"

#include "platform/ado/installableformats.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/err.h"

namespace tessary {

namespace {

// The file database of this system is SQLite; a new file is made in the
// current format only.
const FileType openableDatabase{.Description =
                                    QStringLiteral("SQLite database (*.sqlite;*.sqlite3;*.db)"),
                                .Patterns = QStringLiteral("*.sqlite;*.sqlite3;*.db"),
                                .Isam = QString(),
                                .SupportsLongNames = true,
                                .OneTablePerFile = false,
                                .CreateDBOnExport = false};
const FileType creatableDatabase{.Description = QStringLiteral("SQLite 3 database (*.sqlite)"),
                                 .Patterns = QStringLiteral("*.sqlite"),
                                 .Isam = QString(),
                                 .SupportsLongNames = true,
                                 .OneTablePerFile = false,
                                 .CreateDBOnExport = false};

const QString connectionDescription = QStringLiteral("Connection (*.conn)");
const QString connectionPatterns = QStringLiteral("*.conn");
const QString allDescription = QStringLiteral("Database files");
const QString unknownDescription = QStringLiteral("<<Please select DB type>>");

struct FilterEntry {
    QString description;
    QString patterns;
};

// "*" any run of characters, "?" one character; case matters.
bool wildcardMatch(QStringView text, QStringView pattern) {
    if (pattern.isEmpty())
        return text.isEmpty();
    // Tries the rest of the pattern on each tail of the text, the empty one included. For "a.db"
    // and "*.db", the tail "a.db" fails against ".db" and the next tail, ".db", matches.
    if (pattern.front() == u'*') {
        for (qsizetype skip = 0; skip <= text.size(); ++skip) {
            if (wildcardMatch(text.mid(skip), pattern.mid(1)))
                return true;
        }
        return false;
    }
    if (text.isEmpty())
        return false;
    if (pattern.front() != u'?' && pattern.front() != text.front())
        return false;
    return wildcardMatch(text.mid(1), pattern.mid(1));
}

} // namespace

CFileTypes::CFileTypes() : d(std::make_unique<CFileTypesPrivate>()) {
    d->lists[OpenList] = {openableDatabase};
    d->lists[CreateList] = {creatableDatabase};
    // Then the other kinds the file database reads, each in the list of what
    // it can do: its import filter offers it for opening, its export filter
    // for making new files. The patterns stand between the filter's first
    // parentheses; a filter without them is not offered.
    for (const ado::InstallableFormat &format : ado::installableFormats()) {
        for (int list : {OpenList, CreateList}) {
            const QString filter = list == OpenList ? format.importFilter : format.exportFilter;
            const qsizetype open = filter.indexOf(u'(');
            // For "Text (*.txt;*.csv)" the parentheses stand at 5 and 17, so the patterns are the
            // 11 characters from position 6. Empty parentheses are skipped like missing ones.
            const qsizetype close = open < 0 ? -1 : filter.indexOf(u')', open);
            if (close < 0 || close == open + 1)
                continue;
            d->lists[std::size_t(list)].append(
                FileType{.Description = filter,
                         .Patterns = filter.mid(open + 1, close - open - 1),
                         .Isam = format.name,
                         .SupportsLongNames = format.supportsLongNames,
                         .OneTablePerFile = format.oneTablePerFile,
                         .CreateDBOnExport = format.createDbOnExport});
        }
    }
}

// Defined here because the unique_ptr needs the complete CFileTypesPrivate to delete it, and the
// header only declares that type.
CFileTypes::~CFileTypes() = default;

// The list must be OpenList or CreateList: NoList is -1 and would turn into a huge index. The
// reference points into this object and is not a copy.
const QList<FileType> &CFileTypes::types(int list) const {
    return d->lists.at(std::size_t(list));
}

QString CFileTypes::GetFilterListString(bool fAll, bool fConn, int JetFilter,
                                        const QString &strUnknownType) {
    const bool all = fAll || !strUnknownType.isEmpty();
    QList<FilterEntry> entries;
    d->connectionEntry = -1;
    if (fConn) {
        d->connectionEntry = int(entries.size());
        entries.append({connectionDescription, connectionPatterns});
    }
    // Any number other than the two lists counts as NoList: no types are added, and
    // ReadDialogResult will then return false.
    d->filterList = JetFilter == OpenList || JetFilter == CreateList ? JetFilter : NoList;
    if (d->filterList != NoList) {
        for (const FileType &type : d->lists[std::size_t(d->filterList)])
            entries.append({type.Description, type.Patterns});
    }
    // Counts the entries ahead of the first type. With both fAll and fConn it ends at 2: the
    // database-files entry is 0, the connection entry moves from 0 to 1, and the types start at 2.
    d->typesOffset = fConn ? 1 : 0;
    if (all) {
        QStringList patterns;
        // The patterns are gathered before the combined entry is put in front, so it does not
        // include itself.
        for (const FilterEntry &entry : entries) {
            if (!entry.patterns.isEmpty())
                patterns << entry.patterns;
        }
        entries.prepend({allDescription, patterns.join(u';')});
        ++d->typesOffset;
        if (d->connectionEntry >= 0)
            ++d->connectionEntry;
    }
    if (!strUnknownType.isEmpty()) {
        // An unknown type forces the combined entry, so a first element exists. Its gathered
        // patterns are dropped, which leaves it showing only files of the unknown type.
        entries.first() = {unknownDescription, QString()};
        for (FilterEntry &entry : entries)
            entry.patterns += u';' + strUnknownType;
    }
    QString filter;
    for (const FilterEntry &entry : entries)
        filter += entry.description + QChar(0) + entry.patterns + QChar(0);
    return filter + QChar(0);
}

bool CFileTypes::ReadDialogResult(forms::FileDialogResult &ofn) {
    d->selected = -1;
    const qsizetype nul = ofn.fileName.indexOf(QChar(0));
    if (nul >= 0)
        ofn.fileName.truncate(nul);
    if (d->filterList == NoList)
        return false;
    const QList<FileType> &list = d->lists[std::size_t(d->filterList)];
    // The dialog counts its entries from 1. With an offset of 2, filter entry 4 is list position
    // 1, while entries 1 and 2 are not types and lead to the search by name below.
    const int chosen = ofn.filterIndex - 1 - d->typesOffset;
    if (ofn.filterIndex > d->typesOffset && chosen < list.size()) {
        d->selected = chosen;
        if (ofn.extensionOffset != 0)
            return true;
        // For "*.sqlite;*.sqlite3;*.db" the first pattern gives "sqlite", so "/x/new" becomes
        // "/x/new.sqlite" and extensionOffset becomes 7, the position just after the dot.
        const QString firstPattern = list.at(chosen).Patterns.section(u';', 0, 0);
        const qsizetype dot = firstPattern.indexOf(u'.');
        if (dot >= 0) {
            const QString extension = firstPattern.mid(dot + 1);
            ofn.fileName += u'.' + extension;
            ofn.extensionOffset = int(ofn.fileName.size() - extension.size());
        }
        return true;
    }
    // The chosen entry names no single type, so the file name decides and the first matching type
    // wins, the plain database before the others. The name is lower-cased and wildcardMatch
    // respects case, so a pattern needs lower-case letters to match.
    const QString name = ofn.fileName.toLower();
    for (int i = 0; i < list.size(); ++i) {
        for (const QString &pattern : list.at(i).Patterns.split(u';', Qt::SkipEmptyParts)) {
            if (wildcardMatch(name, pattern)) {
                d->selected = i;
                return true;
            }
        }
    }
    return false;
}

FileType CFileTypes::SelectedFileType() const {
    // The selection is a position in the list of the latest filter, so it is meaningful only after
    // ReadDialogResult has run for that filter.
    if (d->filterList == NoList || d->selected < 0)
        vb::raiseError(5);
    return d->lists[std::size_t(d->filterList)].at(d->selected);
}

int CFileTypes::FindFileType(const QString &typeName) const {
    if (typeName == QStringLiteral("conn"))
        return d->connectionEntry > 0 ? d->connectionEntry + 1 : -1;
    if (d->filterList == NoList)
        return -1;
    const QList<FileType> &list = d->lists[std::size_t(d->filterList)];
    for (int i = 0; i < list.size(); ++i) {
        // The reverse of the sum in ReadDialogResult: with an offset of 2, list position 1 is
        // filter entry 4.
        if (list.at(i).Isam == typeName)
            return i + 1 + d->typesOffset;
    }
    return -1;
}

CFileTypes &FileTypes() {
    // Built at the first call and kept until the program ends, so the installable formats are read
    // only once for it.
    static CFileTypes instance;
    return instance;
}

} // namespace tessary

/*
 * Chooses the tree image of an object by ruling cases out: no script images for the type, no
 * script file name, or no such file in the folder listing each give the type's plain image. A file
 * that is found gives a state image, or nothing in compare mode.
 */
#include "tessary/model/schema/folderimages.h"

#include "tessary/model/general/viewmodes.h"
#include "tessary/model/scripts/scriptfiles.h"
#include "tessary/model/tree/nodetag.h"

#include <QDir>
#include <QFileInfo>

namespace tessary {

std::optional<int> FolderImages::image(int objectType, const QString &schema, const QString &name) {
    if (!Global::HasScriptImages(objectType))
        return Global::ObjectImage(objectType);
    if (!m_scriptFolder)
        m_scriptFolder = m_connection.ScriptPath();
    const QString file =
        ScriptFiles::fileIn(*m_scriptFolder, schema, name, ScriptFiles::extensionOf(objectType));
    if (file.isEmpty())
        return Global::ObjectImage(objectType);
    const qsizetype slash = file.lastIndexOf(u'/');
    const QHash<QString, bool> &files = filesIn(file.left(slash));
    const auto found = files.constFind(file.mid(slash + 1));
    if (found == files.constEnd())
        return Global::ObjectImage(objectType);
    if (Global::IsCompareScriptFiles())
        return std::nullopt;
    // The stored flag is true for a read-only file, which selects state 1; a writable one selects
    // 0.
    return Global::ObjectImage(objectType, *found ? 1 : 0);
}

const QHash<QString, bool> &FolderImages::filesIn(const QString &folder) {
    auto known = m_files.constFind(folder);
    if (known != m_files.constEnd())
        return *known;
    QHash<QString, bool> files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &info : entries)
        files.insert(info.fileName(), !(info.permissions() & QFile::WriteOwner));
    // A missing folder is kept as an empty listing. The reference points into m_files, so use it
    // before another folder is inserted.
    return *m_files.insert(folder, std::move(files));
}

} // namespace tessary

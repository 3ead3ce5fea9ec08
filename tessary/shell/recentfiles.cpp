/*
 * Keeps the recent-files list in memory and copies it to and from numbered settings keys. load
 * sets the capacity that add and save go by. add and remove change only the list in memory, so a
 * change outlasts the program only once save has run.
 */
#include "tessary/shell/recentfiles.h"

#include "tessary/shell/shellsettings.h"

namespace tessary {

namespace {

const QString countKey = QStringLiteral("RecentCount");
const QString pathKey = QStringLiteral("Recent");
const QString attrKey = QStringLiteral("RecentAttr");

} // namespace

void RecentFiles::load() {
    bool number = false;
    const int count = ShellSettings::read(countKey, QStringLiteral("8")).trimmed().toInt(&number);
    // A negative count ends as 0 just like text that is no number, and add then does nothing: "12"
    // gives 12, "-3" and "abc" give 0.
    m_capacity = number ? std::max(count, 0) : 0;
    ShellSettings::write(countKey, QString::number(m_capacity));
    m_entries.clear();
    for (int n = 0; n < m_capacity; ++n) {
        const QString path = ShellSettings::read(pathKey + QString::number(n));
        if (path.isEmpty())
            break;
        m_entries.append(
            {path, ShellSettings::read(attrKey + QString::number(n), QStringLiteral("0"))});
    }
}

void RecentFiles::save() const {
    // Gathers the entry writes into one store, made at the first remove below or else when the
    // batch ends.
    const ShellSettings::Batch batch;
    for (int n = 0; n < m_entries.size(); ++n) {
        ShellSettings::write(pathKey + QString::number(n), m_entries.at(n).path);
        ShellSettings::write(attrKey + QString::number(n), m_entries.at(n).tag);
    }
    // With 3 entries and a capacity of 8 this checks Recent3 to Recent7, stopping at the first
    // empty one as load does.
    for (int n = int(m_entries.size()); n < m_capacity; ++n) {
        if (ShellSettings::read(pathKey + QString::number(n)).isEmpty())
            break;
        ShellSettings::remove(pathKey + QString::number(n));
        ShellSettings::remove(attrKey + QString::number(n));
    }
}

void RecentFiles::add(const QString &path, int attr, const QString &fileType) {
    if (m_capacity <= 0)
        return;
    const Entry entry{path, QString::number(attr) + fileType};
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).path == path) {
            // Taking the old entry out before the prepend keeps a full list from dropping its last
            // entry needlessly.
            m_entries.removeAt(i);
            break;
        }
    m_entries.prepend(entry);
    while (m_entries.size() > m_capacity)
        m_entries.removeLast();
}

void RecentFiles::remove(const QString &path) {
    m_entries.removeIf([&](const Entry &e) { return e.path == path; });
}

int RecentFiles::attrOf(const QString &tag) {
    return !tag.isEmpty() && tag.at(0).isDigit() ? tag.at(0).digitValue() : -1;
}

QString RecentFiles::fileTypeOf(const QString &tag) {
    return tag.mid(1);
}

} // namespace tessary

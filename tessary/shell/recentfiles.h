#pragma once

#include <QList>
#include <QString>

namespace tessary {

// The recent-files list: newest first, at most capacity() entries, each a
// path and a tag (the read-only digit followed by the file type: "0",
// "1Text", "0conn"). Stored in the settings as "Recent<n>" and "RecentAttr<n>".
class RecentFiles {
public:
    struct Entry {
        QString path;
        QString tag;
        bool operator==(const Entry &) const = default;
    };

    // Reads "RecentCount" (8 when missing, 0 when no number; written back)
    // and the entries up to the first empty path.
    void load();
    // Writes every entry; the keys of entries no longer on the list go, so
    // that none comes back at the next start.
    void save() const;

    // Puts a file on top (an entry of the same path, case counting, moves
    // there); a full list drops its last entry.
    void add(const QString &path, int attr, const QString &fileType);
    // Takes the entry of a path off the list; the entries below move up.
    void remove(const QString &path);

    const QList<Entry> &entries() const { return m_entries; }
    int capacity() const { return m_capacity; }

    // The parts of a tag: the attribute (-1 when the first character is no
    // digit) and the file type after it.
    static int attrOf(const QString &tag);
    static QString fileTypeOf(const QString &tag);

private:
    QList<Entry> m_entries;
    int m_capacity = 8;
};

} // namespace tessary

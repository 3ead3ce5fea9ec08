/*
 * Keeps named values in a vector, in the order they were first written, so that lookups scan it
 * and the stored array has the same order. Reads, writes and duplicate checks share one search
 * that ignores case. Values pass through encodeValue on the way out and decodeValue on the way in,
 * and loading fills a second bag first, so that a bad entry costs nothing already held.
 */
#include "platform/forms/propertybag.h"

#include "platform/forms/storedvalue.h"
#include "platform/vb/err.h"

namespace forms {

std::vector<PropertyBag::Entry>::const_iterator PropertyBag::find(const QString &name) const {
    return std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) {
        return e.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

vb::Variant PropertyBag::ReadProperty(const QString &name, const vb::Variant &defaultValue) const {
    auto it = find(name);
    return it == m_entries.end() ? defaultValue : it->value;
}

void PropertyBag::WriteProperty(const QString &name, const vb::Variant &value,
                                const vb::Variant &defaultValue) {
    // Refuse what cannot be stored now, not when the file is written.
    encodeValue(value);
    // find gives a const iterator, so its distance from the start is used to get one that can
    // change the entry; a missing key gives the vector's size and so end().
    auto it = m_entries.begin() + (find(name) - m_entries.cbegin());
    const bool isDefault = !defaultValue.isMissing() && value == defaultValue;
    if (isDefault) {
        if (it != m_entries.end())
            m_entries.erase(it);
        return;
    }
    // Replacing a value keeps the entry's place and its first spelling: writing "TOP" over "Top"
    // leaves the name "Top".
    if (it != m_entries.end())
        it->value = value;
    else
        m_entries.push_back({name, value});
}

bool PropertyBag::contains(const QString &name) const {
    return find(name) != m_entries.end();
}

QStringList PropertyBag::names() const {
    QStringList list;
    for (const Entry &e : m_entries)
        list.append(e.name);
    return list;
}

QJsonArray PropertyBag::toJson() const {
    QJsonArray stored;
    for (const Entry &e : m_entries)
        stored.append(QJsonArray{e.name, encodeValue(e.value)});
    return stored;
}

void PropertyBag::fromJson(const QJsonArray &stored, const QString &where) {
    PropertyBag read;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QString at = QStringLiteral("%1[%2]").arg(where).arg(i);
        const QJsonArray pair = stored[i].toArray();
        if (pair.size() != 2 || !pair[0].isString())
            vb::raiseError(321, QStringLiteral("Invalid file format: %1: a [name, value] pair "
                                               "was expected")
                                    .arg(at));
        const QString name = pair[0].toString();
        // contains ignores case, so "Top" and "top" in one array count as the same key.
        if (read.contains(name))
            vb::raiseError(
                321,
                QStringLiteral("Invalid file format: %1: \"%2\" is stored twice").arg(at, name));
        read.m_entries.push_back({name, decodeValue(pair[1], at + u'.' + name)});
    }
    m_entries = std::move(read.m_entries);
}

} // namespace forms

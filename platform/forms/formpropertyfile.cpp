/*
 * Converts the stored controls of a form to a JSON document and back. Reading checks from the
 * outside in: file access, JSON syntax, format name and version, then the entries one by one; a
 * fault raises at once, so a caller never gets a partial list. Writing builds the whole document
 * in memory before handing it over. Both directions use the same key names, so a change of layout
 * has to be made in both.
 */
#include "platform/forms/formpropertyfile.h"

#include "platform/sys/filewriter.h"
#include "platform/vb/err.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace forms {

namespace {

const QString FormatName = QStringLiteral("Corvane form properties");

// Does not return, so the checks that call it need no else branch.
[[noreturn]] void malformed(const QString &path, const QString &what) {
    vb::raiseError(321, QStringLiteral("Invalid file format: %1: %2").arg(path, what));
}

QString lineAndColumn(const QByteArray &bytes, qsizetype offset) {
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset && i < bytes.size(); ++i)
        if (bytes[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return QStringLiteral("line %1, column %2").arg(line).arg(offset - lineStart + 1);
}

} // namespace

std::vector<StoredControl> FormPropertyFile::read(const QString &path) {
    QFile file(path);
    // Asked separately, so that a missing file gives 53 and not the access error 75.
    if (!file.exists())
        vb::raiseError(53, QStringLiteral("File not found: %1").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        vb::raiseError(
            75, QStringLiteral("Path/File access error: %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        malformed(path, QStringLiteral("%1 (%2)").arg(lineAndColumn(bytes, error.offset),
                                                      error.errorString()));
    // For a document that is not an object this yields an empty one, so it may be read before the
    // check.
    const QJsonObject root = doc.object();
    if (!doc.isObject() || root.value(QStringLiteral("format")).toString() != FormatName)
        malformed(path, QStringLiteral("not a form property file"));
    // A version that is absent or not a whole number becomes -1 and is refused like one that is
    // too new.
    const int version = root.value(QStringLiteral("version")).toInt(-1);
    if (version < 1 || version > Version)
        malformed(path, QStringLiteral("version %1 is not supported")
                            .arg(root.value(QStringLiteral("version")).toVariant().toString()));
    const QJsonValue list = root.value(QStringLiteral("controls"));
    if (!list.isArray())
        malformed(path, QStringLiteral("the list of controls is missing"));

    std::vector<StoredControl> controls;
    const QJsonArray array = list.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString where = QStringLiteral("%1: controls[%2]").arg(path).arg(i);
        const QJsonObject o = array[i].toObject();
        StoredControl c;
        c.name = o.value(QStringLiteral("name")).toString();
        c.progId = o.value(QStringLiteral("progId")).toString();
        c.container = o.value(QStringLiteral("container")).toString();
        // An entry that is not an object, or whose name is not a string, also ends up with an
        // empty name.
        if (!array[i].isObject() || c.name.isEmpty())
            malformed(path, QStringLiteral("controls[%1] has no name").arg(i));
        // Names differing just in case, such as Text1 and text1, count as the same control.
        for (const StoredControl &other : controls)
            if (other.name.compare(c.name, Qt::CaseInsensitive) == 0)
                malformed(path, QStringLiteral("the control \"%1\" is stored twice").arg(c.name));
        const QJsonValue extender = o.value(QStringLiteral("extender"));
        const QJsonValue properties = o.value(QStringLiteral("properties"));
        // A bag may be left out and is then read as an empty array; one present with another type,
        // null included, is refused.
        if (!(extender.isArray() || extender.isUndefined()) ||
            !(properties.isArray() || properties.isUndefined()))
            malformed(path, QStringLiteral("controls[%1] has a malformed bag").arg(i));
        c.extender.fromJson(extender.toArray(), where + QStringLiteral(".extender"));
        c.properties.fromJson(properties.toArray(), where + QStringLiteral(".properties"));
        controls.push_back(std::move(c));
    }
    return controls;
}

void FormPropertyFile::write(const QString &path, const std::vector<StoredControl> &controls) {
    QJsonArray list;
    for (const StoredControl &c : controls) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), c.name);
        o.insert(QStringLiteral("progId"), c.progId);
        // Left out for a control directly on the form; read turns the absent key back into an
        // empty string.
        if (!c.container.isEmpty())
            o.insert(QStringLiteral("container"), c.container);
        o.insert(QStringLiteral("extender"), c.extender.toJson());
        o.insert(QStringLiteral("properties"), c.properties.toJson());
        list.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), FormatName);
    root.insert(QStringLiteral("version"), Version);
    root.insert(QStringLiteral("controls"), list);

    // The result is the reason for a failure, and empty on success.
    const QString why =
        sys::writeWholeFile(path, QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!why.isEmpty())
        vb::raiseError(75, QStringLiteral("Path/File access error: %1: %2").arg(path, why));
}

} // namespace forms

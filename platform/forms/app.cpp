/*
 * Tells the program's title, version and location; a title or version that was set comes first,
 * and the rest is asked from QCoreApplication on each call.
 */
#include "platform/forms/app.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace forms {

AppObject &App() {
    static AppObject app;
    return app;
}

QString AppObject::Title() const {
    if (!m_title.isEmpty())
        return m_title;
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? EXEName() : name;
}

int AppObject::versionPart(int index) const {
    // A negative part means not set, so 0 counts as a version that was set. Each part is decided
    // separately.
    if (m_version[index] >= 0)
        return m_version[index];
    // For "1.4" the part at index 2 is an empty text, which toInt turns into 0.
    return QCoreApplication::applicationVersion().section(u'.', index, index).toInt();
}

int AppObject::Major() const {
    return versionPart(0);
}
int AppObject::Minor() const {
    return versionPart(1);
}
int AppObject::Revision() const {
    return versionPart(2);
}

void AppObject::setVersion(int major, int minor, int revision) {
    m_version[0] = major;
    m_version[1] = minor;
    m_version[2] = revision;
}

QString AppObject::Path() const {
    return QCoreApplication::applicationDirPath();
}

QString AppObject::EXEName() const {
    // Only the last suffix is cut: "tool.v2.exe" gives "tool.v2".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace forms

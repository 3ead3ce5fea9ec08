#pragma once

#include "tessary/model/dialect/sqlini.h"

#include <QFile>
#include <QTemporaryDir>

namespace sqlwindowtest {

// Points the dialect reader at a file of the test for the length of a test,
// and back at the shipped one afterwards. Bare angle brackets in the file
// are term brackets.
class DialectFile {
public:
    explicit DialectFile(const QByteArray &content) {
        const QString path = m_dir.filePath(QStringLiteral("Sql.ini"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        f.close();
        tessary::SqlIni::instance().setPath(path);
    }
    ~DialectFile() { tessary::SqlIni::instance().setPath(QString()); }
    DialectFile(const DialectFile &) = delete;
    DialectFile &operator=(const DialectFile &) = delete;

private:
    QTemporaryDir m_dir;
};

} // namespace sqlwindowtest

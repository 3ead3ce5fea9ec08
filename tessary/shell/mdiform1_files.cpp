// Opening the database files named on the command line.
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/mdiform1_p.h"

#include "tessary/model/connection/maketree.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/tree/nodetag.h"

#include "platform/ado/connectionstring.h"
#include "platform/vb/err.h"

#include <QFileInfo>
#include <QStatusBar>

namespace tessary {

namespace {

// The connection string of a SQLite file; the path is a value of its own,
// quoted as the format asks, so that no character of it adds a key.
QString fileConnectionString(const QString &file, bool readOnly) {
    ado::ConnectionString text;
    text.set(QStringLiteral("Provider"), QStringLiteral("SQLite"));
    text.set(QStringLiteral("Data Source"), file);
    if (readOnly)
        text.set(QStringLiteral("Mode"), QStringLiteral("Read"));
    return text.toString();
}

} // namespace

std::int32_t MDIForm1::OpenJet(const QString &file, std::int32_t attr, bool /*create*/,
                               const QString & /*fileType*/) {
    if (file.endsWith(QStringLiteral(".conn"), Qt::CaseInsensitive)) {
        OpenConnection(QString(), 3, file, false);
        return 0;
    }
    auto connection = std::make_shared<ado::Connection>();
    const bool opened = vb::resumeNext([&] {
        if (!QFileInfo(file).isFile())
            vb::raiseError(53, QStringLiteral("File not found: ") + file);
        connection->Open(fileConnectionString(QFileInfo(file).absoluteFilePath(), attr == 1));
    });
    if (!opened) {
        Global::ShowErrorBox(QStringLiteral("OpenJet"));
        vb::Err().Clear();
        return 0;
    }
    // The node's title names the engine and the file, as for any file database.
    vb::Variant props = Global::NewConnProps();
    props.at(cpTitle) = QStringLiteral("SQLite  ") + QFileInfo(file).absoluteFilePath() +
                        (attr == 1 ? QStringLiteral(" - ReadOnly") : QString());
    const std::int32_t filled =
        MakeTree(QString(), file.right(4), QString(), connection, props, QString());
    d->statusBar->clearMessage();
    return filled;
}

} // namespace tessary

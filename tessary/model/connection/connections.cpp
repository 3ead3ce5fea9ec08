/*
 * Holds the program's connections and their companions in two arrays that share one numbering, and
 * looks entries up in them. The arrays are created on first use and handed out by reference, so
 * callers change the shared state directly. ConnectionUsingFile scans the connections and compares
 * files by device and inode, not by name.
 */
#include "tessary/model/connection/connections.h"

#include "tessary/model/dialect/coconnection.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/property.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace tessary {

std::vector<ado::ConnectionPtr> &gConnections() {
    static std::vector<ado::ConnectionPtr> connections;
    return connections;
}

std::vector<std::shared_ptr<COConnection>> &gCOConnections() {
    static std::vector<std::shared_ptr<COConnection>> companions;
    return companions;
}

ado::ConnectionPtr connectionAt(int index) {
    const auto &a = gConnections();
    // With three elements the numbers 1 and 2 are valid; 0, 3 and negative numbers give nullptr.
    return index >= 1 && index < int(a.size()) ? a[std::size_t(index)] : nullptr;
}

std::shared_ptr<COConnection> companionAt(int index) {
    const auto &a = gCOConnections();
    return index >= 1 && index < int(a.size()) ? a[std::size_t(index)] : nullptr;
}

namespace {

// A file's identity, the same for every name it has; false when it has none.
bool identityOf(const QString &path, dev_t &device, ino_t &inode) {
    struct stat st {};
    // stat follows symbolic links, so a link and its target give the same pair. An empty or
    // missing path has no identity and therefore matches nothing, not even itself.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

bool sameFile(const QString &a, const QString &b) {
    dev_t deviceA = 0, deviceB = 0;
    ino_t inodeA = 0, inodeB = 0;
    return identityOf(a, deviceA, inodeA) && identityOf(b, deviceB, inodeB) && deviceA == deviceB &&
           inodeA == inodeB;
}

} // namespace

int ConnectionUsingFile(const QString &path, int except) {
    // Only the direct folder counts: for /data/sub/a.csv a connection to /data/sub matches, one to
    // /data does not.
    const QString folder = QFileInfo(path).absolutePath();
    const std::vector<ado::ConnectionPtr> &connections = gConnections();
    for (std::size_t i = 1; i < connections.size(); ++i) {
        const ado::ConnectionPtr &connection = connections[i];
        if (int(i) == except || !connection || connection->State() == ado::adStateClosed)
            continue;
        QString source;
        // If the property cannot be read, `source` stays empty, matches nothing, and the scan goes
        // on.
        vb::resumeNext([&] {
            source =
                vb::CStr(connection->Properties()->Item(QStringLiteral("Data Source"))->Value());
        });
        vb::Err().Clear();
        // A folder of table files uses every file in it.
        if (sameFile(source, path) || (QFileInfo(source).isDir() && sameFile(source, folder)))
            return int(i);
    }
    return 0;
}

} // namespace tessary

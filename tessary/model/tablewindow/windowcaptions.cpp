/*
 * Works out captions that tell equally named tables apart. Update first collects a Place for each
 * loaded table window, then compares each place with the others of the same node text. It adds
 * only those parts of connection, catalog and schema that are needed to separate them. Because a
 * caption depends on the other open windows, all of them are worked out again on each run.
 */
#include "tessary/model/tablewindow/windowcaptions.h"

#include "platform/ado/connection.h"
#include "platform/ado/connectionstring.h"
#include "platform/forms/visibletext.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/scribble/scribblenodes.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/tree/tablewindows.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <vector>

namespace tessary::WindowCaptions {

namespace {

// Where a window's table lives, from the connection down.
struct Place {
    frmTab *window = nullptr;
    QString text;       // the node's text
    QString connection; // the connection node's key
    QString database;   // how the user knows the connection
    QString catalog;
    QString schema;
    // A table of the scribbling block, whose name alone (often just its
    // number) does not tell where it lives.
    bool scribble = false;
};

// A file database by its file's name (a folder of text files by the
// folder's), any other connection by its node's text.
QString databaseName(const forms::NodePtr &connectionNode) {
    // The node's text stands as the answer whenever the block below gives up: no open connection,
    // no data source, a source that is not an existing file or folder, or an error on the way.
    QString name = connectionNode->Text();
    vb::resumeNext([&] {
        const ado::ConnectionPtr con = CConnection(connectionNode).AdoConnection();
        if (!con)
            return;
        const QString source =
            ado::ConnectionString(con->ConnectionString()).value(QStringLiteral("Data Source"));
        const QFileInfo file(source);
        if (source.isEmpty() || !file.exists())
            return;
        name = file.isDir() ? QDir(file.absoluteFilePath()).dirName() : file.fileName();
    });
    return name;
}

// Gives nullopt when the window has no node, the node has no connection above it, or an error
// comes before the Place is complete. Update then neither captions that window nor compares others
// with it.
std::optional<Place> placeOf(frmTab *window) {
    std::optional<Place> place;
    vb::resumeNext([&] {
        const forms::NodePtr node = Global::FindFormNode(window);
        if (!node)
            return;
        const forms::NodePtr connection = Global::FindNodeOfType(node, ntConnection);
        if (!connection)
            return;
        const CNode cnode(node);
        const CNode catalog = cnode.Catalog();
        const CNode schema = cnode.Schema();
        place = Place{window,
                      node->Text(),
                      connection->Key(),
                      databaseName(connection),
                      catalog.isNothing() ? QString() : catalog.Caption(),
                      schema.isNothing() ? QString() : schema.Caption(),
                      connection->Key() == ScribbleBlockKey()};
    });
    return place;
}

} // namespace

void Update() {
    // The guarded steps below may leave errors of their own in Err, so the caller's error is kept
    // here and put back at the end.
    const vb::ErrInfo before = vb::Err().info();
    std::vector<Place> places;
    for (TableWindow *w : TableWindows::loaded())
        if (auto *window = dynamic_cast<frmTab *>(w))
            if (std::optional<Place> place = placeOf(window))
                places.push_back(*place);
    for (const Place &p : places) {
        // A scribbling block table starts as if it clashed, so its caption names the database even
        // when no other window has the same text.
        bool otherConnection = p.scribble, otherCatalog = false, otherSchema = false;
        for (const Place &q : places) {
            if (&q == &p || q.text != p.text)
                continue;
            otherConnection |= q.connection != p.connection;
            // Each level counts only when the levels above it agree. Two "Order" windows in one
            // catalog with schemas a and b set just otherSchema and become "Order - a" and "Order
            // - b"; in catalogs x and y they set just otherCatalog and read "Order - x.a" and
            // "Order - y.b".
            otherCatalog |= q.connection == p.connection && q.catalog != p.catalog;
            otherSchema |=
                q.connection == p.connection && q.catalog == p.catalog && q.schema != p.schema;
        }
        QStringList where;
        if (otherConnection)
            where << p.database;
        if ((otherConnection || otherCatalog) && !p.catalog.isEmpty())
            where << p.catalog;
        if ((otherConnection || otherCatalog || otherSchema) && !p.schema.isEmpty())
            where << p.schema;
        const QString caption =
            where.isEmpty() ? p.text : p.text + QStringLiteral(" - ") + where.join(u'.');
        if (p.window->windowTitle() != forms::visibleText(caption))
            vb::resumeNext([&] { p.window->setCaption(caption); });
    }
    vb::Err().set(before);
}

} // namespace tessary::WindowCaptions

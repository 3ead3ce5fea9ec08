// Reading a branch of the tree without waiting for the engine: what the
// level's fill will ask of the catalog is read as one job of the connection,
// and the fill runs on the window's thread from those rows once the job has
// ended. Reads of one connection take turns; the branch shows that it reads.
#include "tessary/model/schema/databases.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/error.h"
#include "platform/forms/imagelist.h"
#include "platform/forms/nodes.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/dialect/coconnection.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

#include <deque>
#include <map>

namespace tessary::DataBases {

namespace {

const QString MarkText = QStringLiteral("Reading...");
const QString MarkKeyName = QStringLiteral("!reading");
const QString LevelPlaceholder = QStringLiteral("!");

forms::NodePtr nodeOfKey(const QString &key) {
    CTree *tree = gTree();
    return tree ? tree->Nodes().find(key) : nullptr;
}

// What a level's fill will ask of the catalog, worked out on the window's
// thread (the dialect, the node's place) and read on the job's.
struct ReadPlan {
    int level = ntSchema; // ntConnection, ntCatalog, ntSchema, or ntObject for a package's members
    bool ignoreCatalogs = false;
    QString catalog; // the restriction of a catalog's schemata
    std::vector<CatalogRequest> objects;
    // Catalogs whose nodes keep children through the fill (their temporary
    // commands): their schemata, and their objects, are read again too.
    std::vector<std::pair<QString, std::vector<CatalogRequest>>> keptCatalogs;
    CatalogRequest members;
};

// A container keeps children through DeleteChildren when a temporary
// commands folder hangs below it.
bool keepsChildren(const forms::NodePtr &node) {
    bool keeps = false;
    vb::resumeNext([&] {
        for (forms::NodePtr c = node->Child(); c && !keeps; c = c->Next()) {
            const int type = Global::NodeTypeOf(c);
            if (type == ntFolder && c->Key().endsWith(TempCommandsName))
                keeps = true;
            else if (type != ntUnknown && type <= ntSchema && keepsChildren(c))
                keeps = true;
        }
    });
    vb::Err().Clear();
    return keeps;
}

ReadPlan planFor(const CNode &node) {
    ReadPlan plan;
    const CConnection connection = node.ConnectionNode();
    const auto objectsAt = [&](const QString &catalog, const QString &schema) {
        return SchemaNodeRequests(connection, catalog, schema);
    };
    switch (node.typ()) {
    case ntConnection:
        plan.level = ntConnection;
        plan.ignoreCatalogs = connection.DBDriver() == QLatin1String("Advantage.OLEDB.1");
        plan.objects = objectsAt(QString(), QString());
        vb::resumeNext([&] {
            for (forms::NodePtr c = node.Node->Child(); c; c = c->Next())
                if (Global::NodeTypeOf(c) == ntCatalog && keepsChildren(c)) {
                    const QString name = CNode(c).Caption();
                    plan.keptCatalogs.emplace_back(name, objectsAt(name, QString()));
                }
        });
        vb::Err().Clear();
        break;
    case ntCatalog:
        plan.level = ntCatalog;
        plan.catalog = node.Caption();
        plan.objects = objectsAt(node.Caption(), QString());
        break;
    case ntObject:
        if (node.Node->Children() > 0) {
            const CTable table(node.Node);
            vb::resumeNext([&] {
                plan.members = CatalogRequest::ofStatement(
                    connection.SqlTermStatement(QStringLiteral("SV_ObjectObjects") + node.Kind(),
                                                table.ObjectParameters(false)));
            });
            vb::Err().Clear();
            plan.level = ntObject;
            break;
        }
        [[fallthrough]];
    default: {
        const CNode schema = node.Schema();
        const CNode catalog = node.Catalog();
        plan.level = ntSchema;
        plan.objects = objectsAt(catalog.isNothing() ? QString() : catalog.Caption(),
                                 schema.isNothing() ? QString() : schema.Caption());
        break;
    }
    }
    return plan;
}

QString firstRowText(const CatalogRows &rows, int column) {
    if (rows.rows.empty() || std::size_t(column) >= rows.rows.front().size())
        return {};
    const vb::Variant &v = rows.rows.front()[std::size_t(column)];
    return v.isNull() || v.isEmpty() ? QString() : vb::CStr(v);
}

// On the job's thread: reads what the fill of the plan's level will ask,
// deciding as the fill does where a level without rows falls through to
// the one below it.
void readPlan(const ado::ConnectionPtr &con, const ReadPlan &plan, CatalogReading &reading) {
    const auto read = [&](const CatalogRequest &request) {
        CatalogRows rows = ReadCatalogRows(con, request);
        reading.add(request, rows);
        return rows;
    };
    const auto readCatalog = [&](const QString &restriction,
                                 const std::vector<CatalogRequest> &objects) {
        const CatalogRows schemata =
            read(CatalogRequest::ofSchema(ado::adSchemaSchemata, {restriction}));
        if (schemata.failure || schemata.rows.empty() ||
            (firstRowText(schemata, 0) + firstRowText(schemata, 1)).isEmpty())
            for (const CatalogRequest &request : objects)
                read(request);
    };
    switch (plan.level) {
    case ntConnection: {
        const CatalogRows catalogs = read(CatalogRequest::ofSchema(ado::adSchemaCatalogs));
        if (catalogs.failure || catalogs.rows.empty() || firstRowText(catalogs, 0).isEmpty() ||
            plan.ignoreCatalogs) {
            readCatalog(QString(), plan.objects);
            break;
        }
        for (const auto &[name, objects] : plan.keptCatalogs)
            for (const std::vector<vb::Variant> &row : catalogs.rows)
                if (!row.empty() && !row[0].isNull() && !row[0].isEmpty() &&
                    vb::CStr(row[0]) == name) {
                    readCatalog(name, objects);
                    break;
                }
        break;
    }
    case ntCatalog:
        readCatalog(plan.catalog, plan.objects);
        break;
    case ntObject:
        read(plan.members);
        break;
    default:
        for (const CatalogRequest &request : plan.objects)
            read(request);
        break;
    }
}

// One read asked for a node, and who waits for it.
struct TreeRead {
    QString nodeKey;
    std::vector<std::function<void(bool)>> thens;
    ado::JobPtr job;
    bool started = false;
    bool cancelled = false; // by the user (ReadCancel)
    bool lookupOnly = true; // nobody opens the level: only lookups wait for it
};
using ReadQueue = std::deque<std::shared_ptr<TreeRead>>;

// The reads of one connection of one tree: the first runs, the others wait
// for it. The connection is kept while they do, so that no other one takes
// its place among them.
struct ConnectionReads {
    ado::ConnectionPtr connection;
    const CTree *tree = nullptr;
    ReadQueue reads;
};
using QueueKey = const ado::Connection *;
std::map<QueueKey, ConnectionReads> &readQueues() {
    static std::map<QueueKey, ConnectionReads> all;
    return all;
}

// The connection of a node's branch; null for the scribbling block.
ado::ConnectionPtr connectionOf(const CNode &node) {
    ado::ConnectionPtr con;
    vb::resumeNext([&] { con = node.ConnectionNode().AdoConnection(); });
    vb::Err().Clear();
    return con;
}

void readStatus(const QString &text) {
    if (CTree *tree = gTree(); tree && tree->statusLine)
        tree->statusLine(text);
    else if (MainWindowHost *host = gMainWindow())
        host->setStatusText(text);
}

// The branch shows that it reads: the placeholder of a level not read yet
// says so, or a last child of a level read before.
void markReading(const forms::NodePtr &node) {
    vb::resumeNext([&] {
        const forms::NodePtr first = node->Child();
        if (first && forms::ImageList::isNoImage(first->Image()) &&
            first->Key() == node->Key() + KeySeparator + LevelPlaceholder) {
            first->setText(MarkText);
            return;
        }
        const QString key = node->Key() + KeySeparator + MarkKeyName;
        if (!nodeOfKey(key))
            gTree()->Nodes().Add(node, forms::tvwChild, key, MarkText);
    });
    vb::Err().Clear();
}

void unmarkReading(const QString &nodeKey) {
    vb::resumeNext([&] {
        if (const forms::NodePtr mark = nodeOfKey(nodeKey + KeySeparator + MarkKeyName))
            gTree()->Nodes().Remove(vb::Variant(mark->Key()));
        if (const forms::NodePtr placeholder = nodeOfKey(nodeKey + KeySeparator + LevelPlaceholder))
            placeholder->setText(QString());
    });
    vb::Err().Clear();
}

void startNextRead(QueueKey connectionKey);

// The read at the front of the connection's queue has ended.
void readFinished(QueueKey connectionKey, bool read) {
    const auto it = readQueues().find(connectionKey);
    if (it == readQueues().end() || it->second.reads.empty())
        return;
    ReadQueue &queue = it->second.reads;
    const std::shared_ptr<TreeRead> done = queue.front();
    queue.pop_front();
    if (queue.empty()) {
        readQueues().erase(connectionKey);
        readStatus(QString());
    }
    const vb::ErrInfo why = vb::Err().info();
    for (const std::function<void(bool)> &then : done->thens)
        if (then) {
            vb::Err().set(why);
            vb::resumeNext([&] { then(read); });
        }
    vb::Err().set(why);
    startNextRead(connectionKey);
}

void takeReadError(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const vb::VbError &e) {
        vb::Err().set(e.info());
    } catch (...) {
        vb::Err().set({ado::hr::E_FAIL, QStringLiteral("The catalog could not be read."), QString(),
                       QString(), 0});
    }
}

bool cancelledByUser(QueueKey connectionKey) {
    const auto it = readQueues().find(connectionKey);
    return it != readQueues().end() && !it->second.reads.empty() &&
           it->second.reads.front()->cancelled;
}

void startNextRead(QueueKey connectionKey) {
    auto it = readQueues().find(connectionKey);
    if (it == readQueues().end() || it->second.reads.empty() || it->second.reads.front()->started)
        return;
    const std::shared_ptr<TreeRead> next = it->second.reads.front();
    next->started = true;
    const ado::ConnectionPtr con = it->second.connection;
    // Gone meanwhile (closed, read again from above, another tree): nothing
    // to read for it.
    const forms::NodePtr node = gTree() == it->second.tree ? nodeOfKey(next->nodeKey) : nullptr;
    if (!node || connectionOf(CNode(node)) != con || con->State() != ado::adStateOpen) {
        readFinished(connectionKey, false);
        return;
    }
    const CConnection connectionNode = CNode(node).ConnectionNode();
    const ReadPlan plan = planFor(CNode(node));
    const auto reading = std::make_shared<CatalogReading>();
    const QString nodeKey = next->nodeKey;
    // A level that shows what it holds keeps it when the server is found
    // gone by the reading.
    bool showsContent = false;
    vb::resumeNext([&] {
        const forms::NodePtr first = node->Child();
        showsContent = first && !forms::ImageList::isNoImage(first->Image());
    });
    vb::Err().Clear();
    // The node selected as the reading begins: its fill selects nodes
    // only while the selection has stayed there.
    QString selectedKey;
    vb::resumeNext([&] {
        if (const forms::NodePtr selected = gTree()->tv1()->SelectedItem())
            selectedKey = selected->Key();
    });
    vb::Err().Clear();
    markReading(node);
    readStatus(MarkText);
    try {
        next->job = con->start(
            [con, plan, reading] { readPlan(con, plan, *reading); },
            [connectionKey, nodeKey, con, reading, showsContent, selectedKey,
             asked = std::weak_ptr<TreeRead>(next)](std::exception_ptr error) {
                // The node, where it is still this connection's.
                forms::NodePtr at = nodeOfKey(nodeKey);
                if (at && connectionOf(CNode(at)) != con)
                    at = nullptr;
                if (at)
                    unmarkReading(nodeKey);
                vb::Err().Clear();
                if (error || !at) {
                    if (error)
                        takeReadError(error);
                    // Stopped by the user: said as a cancel, with the
                    // engine's words (a server given up says so).
                    if (error && cancelledByUser(connectionKey))
                        vb::Err().set({ado::adErrOperationCancelled, vb::Err().Description(),
                                       vb::Err().Source(), QString(), 0});
                    readFinished(connectionKey, false);
                    return;
                }
                if (showsContent && con->IsLost()) {
                    vb::Err().set({ado::hr::E_FAIL,
                                   QStringLiteral("The database file \"%1\" "
                                                  "was moved or replaced since "
                                                  "it was opened.")
                                       .arg(con->LostFile()),
                                   QString(), QString(), 0});
                    for (const auto &[request, rows] : reading->all())
                        if (rows->failure) {
                            vb::Err().set(*rows->failure);
                            break;
                        }
                    readFinished(connectionKey, false);
                    return;
                }
                {
                    QString selectedNow;
                    vb::resumeNext([&] {
                        if (const forms::NodePtr selected = gTree()->tv1()->SelectedItem())
                            selectedNow = selected->Key();
                    });
                    reading->setMaySelect(selectedNow == selectedKey &&
                                          !(asked.lock() && asked.lock()->lookupOnly));
                    const CatalogReading::Scope scope(reading.get());
                    vb::resumeNext([&] { FillNode(CNode(at)); });
                }
                vb::Err().Clear();
                readFinished(connectionKey, true);
            });
    } catch (const vb::VbError &e) {
        // Work of another kind holds the connection, or it cannot be used.
        unmarkReading(nodeKey);
        vb::Err().set(e.info());
        if (e.number() == ado::adErrStillExecuting)
            vb::Err().set({e.number(), CConnection::BusyText(connectionNode.Caption()),
                           e.info().source, QString(), 0});
        readFinished(connectionKey, false);
    }
}

} // namespace

void ReadNode(const CNode &given, std::function<void(bool read)> then, ReadFor purpose) {
    CTree *tree = gTree();
    if (!tree) {
        if (then)
            then(false);
        return;
    }
    const CNode node = given.isNothing() ? tree->ActiveCNode() : given;
    if (!node.Node) {
        if (then)
            then(false);
        return;
    }
    if (node.typ() == ntRoot) {
        // Every connection, each in its own time.
        vb::resumeNext([&] {
            for (forms::NodePtr c = node.Node->Child(); c; c = c->Next())
                if (Global::NodeTypeOf(c) == ntConnection)
                    ReadNode(CNode(c));
        });
        vb::Err().Clear();
        if (then)
            then(true);
        return;
    }
    const CConnection connection = node.ConnectionNode();
    ado::ConnectionPtr con;
    vb::resumeNext([&] { con = connection.AdoConnection(); });
    vb::Err().Clear();
    // Nothing of an engine to wait for: the scribbling block, a connection
    // never opened.
    if (!connection.Node || !con || con->State() != ado::adStateOpen) {
        vb::resumeNext([&] { FillNode(node); });
        vb::Err().Clear();
        if (then)
            then(true);
        return;
    }
    const QueueKey connectionKey = con.get();
    ConnectionReads &entry = readQueues()[connectionKey];
    entry.connection = con;
    entry.tree = tree;
    ReadQueue &queue = entry.reads;
    // Asked again while it waits or runs: one read serves both.
    for (const std::shared_ptr<TreeRead> &waiting : queue)
        if (waiting->nodeKey == node.Node->Key()) {
            waiting->thens.push_back(std::move(then));
            if (purpose == ReadFor::Open)
                waiting->lookupOnly = false;
            return;
        }
    auto read = std::make_shared<TreeRead>();
    read->nodeKey = node.Node->Key();
    read->lookupOnly = purpose == ReadFor::Lookup;
    read->thens.push_back(std::move(then));
    queue.push_back(read);
    startNextRead(connectionKey);
}

bool Reading(const CNode &node) {
    const ado::ConnectionPtr con = connectionOf(node);
    if (!con)
        return false;
    const auto it = readQueues().find(con.get());
    return it != readQueues().end() && !it->second.reads.empty();
}

bool ReadingAny() {
    for (const auto &[key, entry] : readQueues())
        if (!entry.reads.empty())
            return true;
    return false;
}

void ReadCancel(const CNode &node) {
    const ado::ConnectionPtr con = connectionOf(node);
    if (!con)
        return;
    auto it = readQueues().find(con.get());
    if (it == readQueues().end() || it->second.reads.empty())
        return;
    ReadQueue &queue = it->second.reads;
    // Those that wait go at once; the one that runs ends as its job does.
    const std::shared_ptr<TreeRead> running = queue.front()->started ? queue.front() : nullptr;
    ReadQueue dropped;
    while (queue.size() > (running ? 1u : 0u)) {
        dropped.push_back(queue.back());
        queue.pop_back();
    }
    if (running && running->job) {
        running->cancelled = true;
        running->job->cancel();
    }
    if (queue.empty())
        readQueues().erase(it);
    // Those dropped were stopped by the user as much as the one that runs:
    // their callers are told so alike.
    for (const std::shared_ptr<TreeRead> &read : dropped)
        for (const std::function<void(bool)> &then : read->thens)
            if (then) {
                vb::Err().set({ado::adErrOperationCancelled,
                               ado::adoErrorText(ado::adErrOperationCancelled), QString(),
                               QString(), 0});
                vb::resumeNext([&] { then(false); });
            }
    vb::Err().Clear();
}

} // namespace tessary::DataBases

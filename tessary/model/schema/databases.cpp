/*
 * Fills and refreshes the branches of the database tree and deletes the object selected in it. A
 * refresh goes from RefreshNode through FillNode to the fill for the node's level; where a
 * connection names no catalogs, or a catalog no schemas, that fill hands over to the next level
 * down. Rows come from CatalogRowsFor, so a reading made ahead by a job serves the same code as a
 * direct one. Nodes are found again by key, which is the path of names from the connection down,
 * because a reload replaces the nodes themselves.
 */
#include "tessary/model/schema/databases.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/recordset.h"
#include "platform/forms/imagelist.h"
#include "platform/forms/mousepointer.h"
#include "platform/forms/nodes.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/screen.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/dialect/coconnection.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/general/viewmodes.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/schema/catalogread.h"
#include "tessary/model/schema/folderimages.h"
#include "tessary/model/scribble/cscribbleblock.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/tree/tablewindows.h"

namespace tessary::DataBases {

namespace {

// The placeholder gives an unread container a child, so that it can be expanded. It gets no image,
// and RefreshNode takes a first child without an image as the sign of a branch not read yet.
const QString PlaceholderName = QStringLiteral("!");
const QString TablesFolder = QStringLiteral("Tables");
const QString ReadingText = QStringLiteral("Reading SchemaInfo...");

// The tree is used here without a test, so a caller must know that it exists.
forms::Nodes &nodes() {
    return gTree()->Nodes();
}

forms::NodePtr find(const QString &key) {
    return nodes().find(key);
}

// A key spells the path: below connection Z1 the folder Tables has the key Z1, separator, Tables.
// Finding nodes by key and testing for a branch by prefix both rest on this.
QString childKey(const QString &parentKey, const QString &name) {
    return parentKey + KeySeparator + name;
}

void addPlaceholder(const forms::NodePtr &parent) {
    vb::resumeNext(
        [&] { nodes().Add(parent, forms::tvwChild, childKey(parent->Key(), PlaceholderName)); });
}

// A catalog, schema or folder node under the key, added unless it exists;
// true when it was added.
bool addContainer(const QString &parentKey, const QString &name, int nodeType, int relationship,
                  const QString &relative, forms::NodePtr &node) {
    // For a container that exists already, node is set although the result is false. Callers test
    // node to learn whether there is a container, and the result to learn whether it is new and
    // still needs its placeholder or settings.
    const QString key = childKey(parentKey, name);
    node = find(key);
    if (node)
        return false;
    vb::resumeNext([&] {
        node = nodes().Add(relative, relationship, key, name);
        node->setExpandedImage(std::int16_t(imgFolderOpen));
        Global::InitNodeTag(node, nodeType, QString(), QString(), QString(), otNone);
    });
    return node != nullptr;
}

// The hourglass and the status text for the length of a read.
class ReadingScope {
public:
    // The pointer found is put back at the end rather than a default one, so a scope that runs
    // inside another hourglass leaves that hourglass standing.
    ReadingScope() : m_pointer(forms::Screen().MousePointer()) {
        forms::Screen().setMousePointer(forms::vbHourglass);
        status(ReadingText);
    }
    ~ReadingScope() {
        status(QString());
        forms::Screen().setMousePointer(m_pointer);
    }
    static void status(const QString &text) {
        if (CTree *tree = gTree(); tree && tree->statusLine)
            tree->statusLine(text);
    }

private:
    int m_pointer;
};

// Copy nodes and open windows of a branch, taken before a reload and given
// back after it: a window stays tied to its node, a copy node comes back
// after its source.
struct KeptCopy {
    // The tag is kept whole, so the copy returns with all it recorded; sourceKey is the link read
    // from that tag, by which the source is found among the new nodes.
    QString key;
    QString text;
    vb::Variant tag;
    QString sourceKey;
};

std::vector<KeptCopy> takeCopies(const forms::NodePtr &node) {
    // Copies are placed one by one, so they are among the nodes made
    // already; the tables of the branch need not be made to find them.
    std::vector<KeptCopy> copies;
    vb::resumeNext([&] {
        // The separator belongs to the prefix: without it the branch Z1 would also claim the nodes
        // below Z10.
        const QString below = node->Key() + KeySeparator;
        for (const forms::NodePtr &c : nodes().madeNodes())
            if (c->Key().startsWith(below) && Global::IsNodeCopy(c))
                copies.push_back(
                    {c->Key(), c->Text(), c->Tag(), vb::CStr(Global::GetNodeTag(c, tsLink))});
    });
    return copies;
}

// Copies go first, because a loaded window may belong to a copy, and its node must exist again
// before the window can be tied to it.
void restoreCopiesAndWindows(const std::vector<KeptCopy> &copies) {
    for (const KeptCopy &c : copies) {
        if (find(c.key))
            continue;
        const forms::NodePtr source = find(c.sourceKey);
        // A copy whose source did not come back in the reload is dropped.
        if (!source)
            continue;
        vb::resumeNext([&] {
            forms::NodePtr copy = nodes().Add(source, forms::tvwNext, c.key, c.text);
            copy->setTag(c.tag);
            copy->setImage(std::int16_t(CNode(copy).Icon()));
            copy->setExpandedImage(std::int16_t(imgTableOpen));
        });
    }
    // This runs over the loaded windows of the whole tree, not just those of the branch; outside
    // the branch it sets the open image and mark once more.
    for (TableWindow *w : TableWindows::loaded()) {
        const forms::NodePtr node = find(w->NodeKey());
        if (!node)
            continue;
        // Each window has its own guard, so an error with one node does not keep the others from
        // being marked.
        vb::resumeNext([&] {
            node->setImage(std::int16_t(Global::OpenImage(CNode(node).Icon())));
            Global::SetNodeTag(node, tsIsOpen, true);
            if (w->IsActive())
                CNode(node).setBold(true);
        });
    }
}

struct ReadFailure {
    bool failed = false;
    vb::ErrInfo info;
    // Only the first failure is kept: a fill may read several sources, but it shows one error box
    // at its end.
    void takeFrom(const vb::VbError &e) {
        if (!failed) {
            failed = true;
            info = e.info();
        }
    }
};

// The table rows of one folder, gathered during a reading and handed to the
// tree at its end in one piece.
struct FolderRows {
    QString key;
    std::vector<forms::TreeRow> rows;
};

// What a folder's fill reads: the tables rowset at the catalog and schema
// (empty ones do not restrict), and in professional mode the dialect's
// other objects or else the procedures rowset.
} // namespace

// FillSchemaNode looks for its rows by exactly these requests, so a reading made ahead serves it
// only if it holds equal ones, with the same catalog and schema texts.
std::vector<CatalogRequest> SchemaNodeRequests(const CConnection &connection,
                                               const QString &catalog, const QString &schema) {
    std::vector<CatalogRequest> requests{
        CatalogRequest::ofSchema(ado::adSchemaTables, {catalog, schema})};
    if (!Global::IsProfessionalMode())
        return requests;
    TermStatement objects;
    // An error while the statement is built leaves its SQL empty, which leads to the procedures
    // rowset just as a dialect without such a statement does.
    vb::resumeNext([&] {
        objects = connection.SqlTermStatement(
            QStringLiteral("SV_ObjectsPro"),
            {{QStringLiteral("Catalog"), catalog}, {QStringLiteral("Schema"), schema}});
    });
    vb::Err().Clear();
    if (!objects.sql.isEmpty())
        requests.push_back(CatalogRequest::ofStatement(objects));
    else
        requests.push_back(CatalogRequest::ofSchema(ado::adSchemaProcedures, {catalog, schema}));
    return requests;
}

namespace {

// An object that cannot wait as a row gets its node at once: a package holds
// members to read, and an object whose script file is compared with the
// database shows the outcome in its image.
void addObjectNode(const QString &folderKey, const QString &name, const QString &type,
                   const QString &kind, QString &lastObjectKey) {
    const QString objectKey = childKey(folderKey, name);
    // An object that already has a node is left as it is, and lastObjectKey does not change for
    // it.
    if (find(objectKey))
        return;
    vb::resumeNext([&] {
        forms::NodePtr object = nodes().Add(folderKey, forms::tvwChild, objectKey, name);
        object->setExpandedImage(std::int16_t(imgTableOpen));
        const int objectType = ObjectTypeOfRow(type);
        Global::InitNodeTag(object, ntObject, name, QString(), kind, objectType);
        // The placeholder makes the package expandable. FillSchemaNode, given an object with
        // children, reads that object's members instead of the schema.
        if (objectType == otPackageContainer) {
            object->setExpandedImage(std::int16_t(imgFolderOpen));
            addPlaceholder(object);
        }
        lastObjectKey = objectKey;
    });
    vb::Err().Clear();
}

} // namespace

// The raw type must match whole and in upper case. The procedures rowset gives its type as a
// number, which arrives here as the text "2" or "3". A type that matches nothing, the empty one
// included, counts as a table.
int ObjectTypeOfRow(const QString &rawType) {
    if (rawType == QLatin1String("VIEW") || rawType == QLatin1String("SYSTEM VIEW"))
        return otView;
    if (rawType == QLatin1String("SYNONYM"))
        return otSynonym;
    if (rawType == QLatin1String("PROCEDURE") || rawType == QLatin1String("SYSTEM PROCEDURE") ||
        rawType == QLatin1String("2"))
        return otProcedure;
    if (rawType == QLatin1String("FUNCTION") || rawType == QLatin1String("SYSTEM FUNCTION") ||
        rawType == QLatin1String("3"))
        return otFunction;
    if (rawType == QLatin1String("TRIGGER"))
        return otTrigger;
    if (rawType == QLatin1String("SEQUENCE"))
        return otSequence;
    if (rawType == QLatin1String("COMMAND TEXT"))
        return otCommand;
    if (rawType.startsWith(QLatin1Char('*')) || rawType == QLatin1String("PACKAGE"))
        return otPackageContainer;
    return otTable;
}

// Different raw types can share a folder: "2" and "PROCEDURE" give the same caption, and so do
// "*PACKAGE" and "PACKAGE", as the star is cut off before the plural is made. Under the Jet
// provider "3" goes to the procedures as well.
QString FolderTypeOfRow(const QString &rawType, const QString &providerKey) {
    QString type = rawType;
    if (type == QLatin1String("2"))
        type = QStringLiteral("PROCEDURE");
    else if (type == QLatin1String("3"))
        type = providerKey == QLatin1String("Microsoft.Jet.OLEDB.4.0") ? QStringLiteral("PROCEDURE")
                                                                       : QStringLiteral("FUNCTION");
    if (type.startsWith(QLatin1Char('*')))
        type.remove(0, 1);
    return Global::PluralCaption(type);
}

// Here an unmatched type counts as a procedure, where ObjectTypeOfRow would say table, since these
// rows are members of a package.
int MemberTypeOfRow(const QString &rawType) {
    if (rawType == QLatin1String("FUNCTION"))
        return otFunction;
    if (rawType == QLatin1String("PACKAGE BODY"))
        return otPackageBody;
    if (rawType.startsWith(QLatin1Char('*')))
        return otPackageContainer;
    return otProcedure;
}

// Takes the parent's key and changes it only when the parent's last child is the folder whose key
// ends with TempCommandsName: then key becomes that folder's key and the relationship tvwPrevious,
// so the new node goes before it and the folder stays last. Otherwise the new node is simply added
// as a child.
void InsertPosition(QString &key, int &relationship) {
    relationship = forms::tvwChild;
    vb::resumeNext([&] {
        const forms::NodePtr node = find(key);
        if (!node || node->Children() == 0)
            return;
        const forms::NodePtr last = node->Child()->LastSibling();
        if (Global::NodeTypeOf(last) == ntFolder && last->Key().endsWith(TempCommandsName)) {
            key = last->Key();
            relationship = forms::tvwPrevious;
        }
    });
    vb::Err().Clear();
}

// The result is the number of table rows when the reading goes straight on to the tables, and 0
// when catalogs were listed, because their tables are read later.
int FillConnectionNode(const CConnection &given) {
    CTree *tree = gTree();
    if (!tree)
        return 0;
    const CConnection connection = given.isNothing() ? tree->ActiveConnection() : given;
    const ado::ConnectionPtr con = connection.AdoConnection();
    // A connection that never opened (its properties dialog was cancelled)
    // has no branch to read.
    if (!con || con->State() != ado::adStateOpen)
        return 0;
    const forms::NodePtr connectionNode = connection.Node;
    // The old branch goes before anything is read, so a failed reading does not bring it back;
    // RefreshNode therefore tests the connection first.
    CNode(connectionNode).DeleteChildren();
    CatalogCursor rs = CatalogRowsFor(con, CatalogRequest::ofSchema(ado::adSchemaCatalogs));
    const bool ignoreCatalogs = connection.DBDriver() == QLatin1String("Advantage.OLEDB.1");
    // first tells a rowset that gave nothing from one that has ended. With two catalogs the third
    // pass finds no row and stops; with none, or with a refused request, the first pass finds no
    // row and goes on to the schemas.
    for (bool first = true;; first = false) {
        QString name;
        const bool readable = !rs.failed() && !rs.EOF_();
        if (readable)
            name = rs.text(0);
        if (!readable && !first)
            break; // the end of a rowset that gave catalogs
        // A catalog without a name leaves nothing to group by, so the schemas are read directly
        // below the connection. The Advantage provider takes this way whatever its rowset says.
        if (!readable || name.isEmpty() || ignoreCatalogs)
            return FillCatalogNode(CNode(connectionNode));
        forms::NodePtr catalog;
        addContainer(connectionNode->Key(), name, ntCatalog, forms::tvwChild, connectionNode->Key(),
                     catalog);
        if (catalog) {
            // A catalog without children waits behind a placeholder until it is expanded; one that
            // already has children is read at once.
            if (catalog->Children() == 0)
                addPlaceholder(catalog);
            else
                FillCatalogNode(CNode(catalog));
        }
        rs.MoveNext();
    }
    vb::Err().Clear();
    return 0;
}

// The node may be a catalog or the connection itself. For a connection the restriction stays
// empty, and the rows may then name catalogs, which are added on the way.
int FillCatalogNode(const CNode &node) {
    CTree *tree = gTree();
    if (!tree || node.isNothing())
        return 0;
    const bool isCatalog = node.typ() == ntCatalog;
    const QString catalogRestriction = isCatalog ? node.Caption() : QString();
    node.DeleteChildren();
    const CConnection connection(Global::FindNodeOfType(node.Node, ntConnection));
    const ado::ConnectionPtr con = connection.AdoConnection();
    if (!con)
        return 0;
    const QString connectionKey = connection.Node->Key();
    CatalogCursor rs =
        CatalogRowsFor(con, CatalogRequest::ofSchema(ado::adSchemaSchemata, {catalogRestriction}));
    for (bool first = true;; first = false) {
        QString catalog, schema;
        bool catalogNull = true, schemaNull = true;
        const bool readable = !rs.failed() && !rs.EOF_();
        if (readable) {
            catalog = rs.text(0, &catalogNull);
            schema = rs.text(1, &schemaNull);
        }
        if (!readable && !first)
            break;
        // With no schema to show, the objects are read directly into this node, and the Tables
        // folder is asked for as the selection.
        if (!readable || (catalog + schema).isEmpty()) {
            const int count = FillSchemaNode(node, QString(), QString(), TablesFolder);
            // Expanding follows the same rule as selecting: once the user has moved the selection,
            // a fill that a job prepared leaves the view alone.
            if (CatalogReading::fillMaySelect())
                vb::resumeNext([&] { tree->ActiveCNode().Node->setExpanded(true); });
            return count;
        }
        forms::NodePtr parent = connection.Node;
        // Null decides here, not empty text: a row without a catalog puts its schema directly
        // below the connection.
        if (!catalogNull) {
            forms::NodePtr c;
            addContainer(connectionKey, catalog, ntCatalog, forms::tvwChild, connectionKey, c);
            if (c)
                parent = c;
        }
        forms::NodePtr placeholderParent = parent;
        if (!schemaNull) {
            QString relative = parent->Key();
            int relationship = forms::tvwChild;
            // Keeps a new schema in front of the temporary commands folder when that folder is the
            // parent's last child.
            InsertPosition(relative, relationship);
            forms::NodePtr s;
            const bool added =
                addContainer(parent->Key(), schema, ntSchema, relationship, relative, s);
            if (s)
                placeholderParent = s;
            // Only a schema added by this row gets a placeholder; one that exists may hold its
            // objects already.
            if (added && s)
                addPlaceholder(s);
        } else if (placeholderParent->Children() == 0) {
            addPlaceholder(placeholderParent);
        }
        rs.MoveNext();
    }
    vb::Err().Clear();
    return 0;
}

// Works in two stages: the rows of all sources are first sorted into folders, with most objects
// held as compact rows, and then each folder's rows go to the tree in one piece. The three texts
// name what to select: an object by name, any node by key, or a folder by caption, and the first
// two matches are turned into a key. Returns the number of rows that fell into the Tables folder.
int FillSchemaNode(const CNode &given, QString nameToSelect, QString keyToSelect,
                   QString folderToSelect) {
    CTree *tree = gTree();
    if (!tree)
        return 0;
    ReadingScope reading;
    CNode node = given.isNothing() ? tree->ActiveCNode() : given;
    if (node.isNothing())
        return 0;
    node.setCaption(node.Caption()); // drops the unsynced mark
    // An object with children is a container such as a package; only its members are read again,
    // not the schema around it.
    if (node.typ() == ntObject && node.Node->Children() > 0) {
        FillObjectObjects(node);
        return 0;
    }
    const CNode schemaNode = node.Schema();
    const CNode catalogNode = node.Catalog();
    const QString schema = schemaNode.isNothing() ? QString() : schemaNode.Caption();
    const QString catalog = catalogNode.isNothing() ? QString() : catalogNode.Caption();
    // The copies must be taken before DeleteChildren removes their nodes, and can return only
    // after the folders have their rows again, because each is placed next to its source.
    const std::vector<KeptCopy> copies = takeCopies(node.Node);
    node.DeleteChildren();

    const CConnection connection(Global::FindNodeOfType(node.Node, ntConnection));
    const ado::ConnectionPtr con = connection.AdoConnection();
    int count = 0;
    ReadFailure failure;
    QString lastObjectKey;
    // The folder of the last object row read, while it waits there.
    const FolderRows *lastObject = nullptr;
    if (con) {
        const QString connectionKey = connection.Node->Key();
        const QString providerKey = connection.DBDriver();
        struct Source {
            CatalogRequest request;
            bool procedures = false;
            bool dialect = false;
        };
        std::vector<Source> sources;
        for (const CatalogRequest &request : SchemaNodeRequests(connection, catalog, schema))
            sources.push_back(
                {request, request.schema == ado::adSchemaProcedures, request.schema < 0});
        QHash<QString, QString> folderCaptions; // by raw type, read once per fill
        // Remembers where the row before went. key is the key of the folder, not of an object, and
        // valid is false until the first row has been placed.
        struct Place {
            bool valid = false;
            QString cat, sch, type, key;
            bool inTables = false;
            int objectType = otNone;
            FolderRows *rows = nullptr; // the folder's object rows, placed at the end
        } last;
        // Held by pointer because last.rows and lastObject point at a FolderRows while later
        // folders make the vector grow.
        std::vector<std::unique_ptr<FolderRows>> folders;
        // Objects become compact rows of their folder; their nodes and tags
        // are made when code reaches them. The maker knows the kinds and
        // object types by number.
        struct Kind {
            QString kind;
            int objectType;
            bool operator==(const Kind &) const = default;
        };
        // Shared with the maker, which runs when a node is first reached and so may run after this
        // fill has returned. A row carries only a number into this list.
        auto kinds = std::make_shared<std::vector<Kind>>();
        const auto maker = std::make_shared<const forms::RowMaker>(
            [kinds](const forms::NodePtr &object, std::int32_t number) {
                const Kind &kind = kinds->at(std::size_t(number));
                object->setExpandedImage(std::int16_t(imgTableOpen));
                Global::InitNodeTag(object, ntObject, object->Text(), QString(), kind.kind,
                                    kind.objectType);
            });
        std::int32_t kindNumber = -1; // of the last row
        FolderImages images(connection);
        // The objects of a folder reach the view together, not one by one.
        const forms::Nodes::Batch batch(nodes());
        for (const Source &source : sources) {
            CatalogCursor rs = CatalogRowsFor(con, source.request);
            if (rs.failed()) {
                // A source that fails does not stop the others: the tables still appear when the
                // procedures are refused.
                failure.takeFrom(vb::VbError(rs.failure()));
                continue;
            }
            // The row must have the columns read below.
            const int columns = source.dialect ? 5 : 4;
            // Checked once before the rows, because the cursor gives Empty for a missing column
            // instead of raising an error, and such rows would look like objects without names. A
            // statement that gave no rowset has 0 columns and is reported here too.
            if (rs.columns() < columns) {
                failure.takeFrom(vb::VbError(vb::ErrInfo{
                    3265,
                    QStringLiteral("Item cannot be found in the collection corresponding "
                                   "to the requested name or ordinal."),
                    QStringLiteral("ADODB.Fields"), QString(), 0}));
                continue;
            }
            // The number of rows.
            const std::int32_t records = rs.count();
            while (true) {
                QString cat, sch, name, type, kind;
                bool nameNull = true;
                if (rs.EOF_())
                    break;
                cat = rs.text(0);
                sch = rs.text(1);
                name = rs.text(2, &nameNull);
                type = rs.text(3);
                if (source.dialect)
                    kind = rs.text(4);
                // The kind goes into the object's tag, and FillObjectObjects later appends a
                // node's kind to the name of the statement it asks for, so the spelling matters.
                if (kind == QLatin1String("PACKAGE"))
                    kind = QStringLiteral("*PACKAGE");
                // Rows come grouped by place: the containers of the row before
                // serve this one without looking them up again.
                if (!(last.valid && cat == last.cat && sch == last.sch && type == last.type)) {
                    // The key grows downwards with each level made on the way. Catalog Shop,
                    // schema dbo and type TABLE give the connection's key, then Shop, dbo and
                    // Tables, joined by the separator; an empty level is left out.
                    QString key = connectionKey;
                    bool inTables = false;
                    if (!cat.isEmpty()) {
                        forms::NodePtr c;
                        addContainer(key, cat, ntCatalog, forms::tvwChild, key, c);
                        key = childKey(key, cat);
                    }
                    if (!sch.isEmpty()) {
                        forms::NodePtr s;
                        addContainer(key, sch, ntSchema, forms::tvwChild, key, s);
                        key = childKey(key, sch);
                    }
                    if (!type.isEmpty()) {
                        auto cached = folderCaptions.constFind(type);
                        if (cached == folderCaptions.constEnd())
                            cached =
                                folderCaptions.insert(type, FolderTypeOfRow(type, providerKey));
                        const QString &caption = *cached;
                        // Most rows fall into a folder made by an earlier row.
                        if (!find(childKey(key, caption))) {
                            // Tables come first, views next, other folders after them but before
                            // the temporary commands folder at the end. If views are read first
                            // they become the first folder, and tables read later are put in front
                            // of them; if Tables already stands first, the views go right behind
                            // it.
                            QString relative = key;
                            int relationship = forms::tvwChild;
                            const forms::NodePtr parent = find(key);
                            const forms::NodePtr first = parent ? parent->Child() : nullptr;
                            if (!first) {
                                InsertPosition(relative, relationship);
                            } else if (type == QLatin1String("TABLE")) {
                                relative = first->Key();
                                relationship = forms::tvwFirst;
                            } else if (type == QLatin1String("VIEW")) {
                                relative = first->Key();
                                relationship = first->Text() == TablesFolder ? forms::tvwNext
                                                                             : forms::tvwFirst;
                            } else {
                                InsertPosition(relative, relationship);
                            }
                            forms::NodePtr folder;
                            if (addContainer(key, caption, ntFolder, relationship, relative,
                                             folder)) {
                                tree->tv1()->viewport()->update();
                                // Only a folder added by this fill can match. Clearing the caption
                                // makes the first match the one that counts.
                                if (caption == folderToSelect) {
                                    keyToSelect = folder->Key();
                                    folderToSelect.clear();
                                }
                                vb::resumeNext([&] { folder->setSorted(true); });
                            }
                        }
                        if (caption == TablesFolder)
                            inTables = true;
                        key = childKey(key, caption);
                    }
                    // Every object but a package (which holds members to
                    // read) can wait in its folder's rows.
                    const int objectType = ObjectTypeOfRow(type);
                    FolderRows *rows = nullptr;
                    if (objectType != otPackageContainer) {
                        // Rows of a folder may come back after rows of another, or under another
                        // raw type with the same caption, so the folder is searched by key before
                        // a new list is begun.
                        auto known = std::find_if(folders.begin(), folders.end(),
                                                  [&](const auto &f) { return f->key == key; });
                        if (known == folders.end()) {
                            known = folders.insert(
                                folders.end(), std::make_unique<FolderRows>(FolderRows{key, {}}));
                            // Mostly every row of the reading is a table.
                            if (records > 0 && objectType == otTable)
                                (*known)->rows.reserve(std::size_t(records));
                        }
                        rows = known->get();
                    }
                    last = {true, cat, sch, type, key, inTables, objectType, rows};
                }
                if (last.inTables)
                    ++count;
                // A row with a Null name adds no object, but its catalog, schema and folder have
                // been made by now.
                if (!nameNull) {
                    // SQL Server's procedures rowset adds the group number to the name:
                    // "usp_Load;1" becomes "usp_Load". This comes before the name is compared or
                    // made part of a key.
                    if (providerKey == QLatin1String("SQLOLEDB.1") && source.procedures &&
                        (name.endsWith(QLatin1String(";1")) || name.endsWith(QLatin1String(";0"))))
                        name.chop(2);
                    if (name == nameToSelect) {
                        keyToSelect = childKey(last.key, name);
                        nameToSelect.clear();
                    }
                    // Stays empty for a package, which has no row list, and for an object whose
                    // image cannot be told from the row alone; both get a node at once.
                    std::optional<int> image;
                    if (last.rows)
                        image = images.image(last.objectType, last.sch, name);
                    if (image) {
                        // Mostly the kind of the row before.
                        const Kind wanted{kind, last.objectType};
                        // Equal pairs of kind and object type share one number. If tables took 0
                        // and views 1, a table after a view searches the list and gets 0 again.
                        if (kindNumber < 0 || !(kinds->at(std::size_t(kindNumber)) == wanted)) {
                            auto at = std::find(kinds->begin(), kinds->end(), wanted);
                            if (at == kinds->end())
                                at = kinds->insert(kinds->end(), wanted);
                            kindNumber = std::int32_t(at - kinds->begin());
                        }
                        // The name is moved into the row, so it must not be read after this; the
                        // comparison with nameToSelect has to come before.
                        last.rows->rows.push_back(
                            {std::move(name), std::int16_t(*image), kindNumber});
                        // A waiting row has no node yet, so only its folder is noted and the key
                        // is built after the loop. An object that got a node at once clears this,
                        // and the key noted for nodes then stands.
                        lastObject = last.rows;
                    } else {
                        addObjectNode(last.key, name, type, kind, lastObjectKey);
                        lastObject = nullptr;
                    }
                }
                rs.MoveNext();
            }
            vb::Err().Clear();
        }
        // Has to run before the rows are handed over below: that moves them out of the folder, and
        // back() would then have no row to give.
        if (lastObject)
            lastObjectKey = childKey(lastObject->key, lastObject->rows.back().text);
        // Done even when a source failed, so what could be read is shown. An error in one folder
        // does not hold back the next.
        for (const auto &folder : folders)
            if (const forms::NodePtr node = find(folder->key))
                vb::resumeNext(
                    [&] { nodes().addRows(node, KeySeparator, std::move(folder->rows), maker); });
    }
    // The connection remembers the object this reading added last.
    if (!lastObjectKey.isEmpty())
        Global::SetNodeTag(connection.Node, tsLastObjectKey, lastObjectKey);
    // From here on the new rows are in the tree, which both the copies and the selection need:
    // each finds its node by key.
    restoreCopiesAndWindows(copies);
    if (!keyToSelect.isEmpty() && CatalogReading::fillMaySelect())
        tree->SelectNode(keyToSelect);
    // The box comes last, when the branch is complete again. The reading scope is still open at
    // this point, so its status text is cleared by hand before the box waits for the user.
    if (failure.failed) {
        ReadingScope::status(QString());
        vb::Err().set(failure.info);
        Global::ShowErrorBox(QStringLiteral("Read database objects"));
        vb::Err().Clear();
    }
    return count;
}

// Reads the members of a package or similar object with a statement of the dialect. The old
// members go first, so an object whose kind has no statement ends up without children.
void FillObjectObjects(const CNode &node) {
    node.DeleteChildren();
    const CTable table(node.Node);
    const CConnection connection = table.Connection();
    // The statement's name ends with the node's kind, which lets a dialect have a different one
    // for each kind of container; without one the SQL is empty.
    const TermStatement members = connection.SqlTermStatement(
        QStringLiteral("SV_ObjectObjects") + node.Kind(), table.ObjectParameters(false));
    if (members.sql.isEmpty())
        return;
    CatalogCursor rs =
        CatalogRowsFor(connection.AdoConnection(), CatalogRequest::ofStatement(members));
    if (rs.failed()) {
        // The failure is left pending in Err for the caller; no box is shown here.
        vb::Err().set(rs.failure());
        return;
    }
    const QString parentKey = node.Node->Key();
    // The first failing row ends the reading.
    vb::resumeNext([&] {
        for (; !rs.EOF_(); rs.MoveNext()) {
            const QString caption = rs.text(0);
            const QString dbName = rs.text(1);
            const QString type = rs.text(2);
            const QString kind = rs.text(3);
            forms::NodePtr member =
                nodes().Add(parentKey, forms::tvwChild, childKey(parentKey, caption), caption);
            const int objectType = MemberTypeOfRow(type);
            Global::InitNodeTag(member, ntObject, dbName, QString(), kind, objectType);
            // A member may be a container itself; its placeholder lets its own members be read
            // later in the same way.
            if (objectType == otPackageContainer) {
                member->setExpandedImage(std::int16_t(imgFolderOpen));
                addPlaceholder(member);
            }
        }
    });
}

void RefreshNode(const CNode &given) {
    CTree *tree = gTree();
    if (!tree)
        return;
    const CNode node = given.isNothing() ? tree->ActiveCNode() : given;
    // While a statement runs on the connection the branch is not read; the call ends without an
    // error. The root belongs to no single connection and is not held up by this.
    if (node.typ() != ntRoot && node.ConnectionNode().BusyWithStatement())
        return;
    // A branch that shows what it holds is read anew only from a connection
    // that answers: one lost with its server (or whose file was moved or
    // replaced) keeps what it shows, instead of being emptied by a reading
    // that fails. The failure stays pending for the caller, who may offer
    // to connect again (ConnectAgainThen).
    const forms::NodePtr firstChild = node.Node ? node.Node->Child() : nullptr;
    if (node.typ() != ntRoot && firstChild && !forms::ImageList::isNoImage(firstChild->Image())) {
        const ado::ConnectionPtr con = node.ConnectionNode().AdoConnection();
        // A connection already known as lost ends the refresh at once. Otherwise a catalogs rowset
        // is opened as a probe, and its failure counts only if the connection then says it is
        // lost: a provider that merely refuses this rowset is still read.
        if (con && con->State() == ado::adStateOpen &&
            (con->IsLost() || (!vb::resumeNext([&] {
                 con->OpenSchema(ado::adSchemaCatalogs)->Close();
             }) && con->IsLost()))) {
            // When the probe failed, its own error is pending and is kept. When the loss was known
            // beforehand there is no error yet, so one is made for the caller.
            if (vb::Err().Number() == 0)
                vb::Err().set({ado::hr::E_FAIL,
                               QStringLiteral("The database file \"%1\" was moved or replaced "
                                              "since it was opened.")
                                   .arg(con->LostFile()),
                               QString(), QString(), 0});
            return;
        }
        // Drops the error of a probe that was refused by a connection still alive, so that it is
        // not taken for a failure of the fill.
        vb::Err().Clear();
    }
    FillNode(node);
}

void FillNode(const CNode &node) {
    CTree *tree = gTree();
    // The root may come without a node, as its refresh works through the connections and not
    // through the node.
    if (!tree || (node.typ() != ntRoot && !node.Node))
        return;
    switch (node.typ()) {
    case ntConnection:
        FillConnectionNode(CConnection(node.Node));
        break;
    case ntCatalog:
        FillCatalogNode(node);
        break;
    case ntSchema:
        FillSchemaNode(node);
        break;
    case ntFolder:
    case ntObject: {
        // Whether the node is active, and its key, are taken before the fill, which may replace
        // the node; the key then selects its successor only if the node was the active one.
        const bool active = tree->ActiveCNode().Node == node.Node;
        const QString key = node.Node->Key();
        FillSchemaNode(node, QString(), active ? key : QString());
        // The reading leaves an object that is still there as it was; its
        // script file may have been edited meanwhile.
        if (node.typ() == ntObject)
            if (const forms::NodePtr again = find(key))
                CNode(again).RefreshScriptState();
        break;
    }
    // The root and node types without a fill of their own refresh the connections.
    default:
        RefreshAllConnections();
        break;
    }
}

void RefreshAllConnections() {
    CTree *tree = gTree();
    if (!tree)
        return;
    const int count = int(gConnections().size());
    // Counting starts at 1, as keys do: with a size of 3 the nodes Z1 and Z2 are filled. A number
    // without a node is passed over, and an error in one connection does not stop the next.
    for (int n = 1; n < count; ++n)
        vb::resumeNext([&] {
            if (forms::NodePtr node = find(QLatin1Char('Z') + QString::number(n)))
                FillConnectionNode(CConnection(node));
        });
    vb::Err().Clear();
}

namespace {
// The word a DROP statement takes for an object type; types without a
// statement of their own have none.
QString dropKeyword(int objectType) {
    switch (objectType) {
    case otSynonym:
        return QStringLiteral("SYNONYM");
    case otSequenceScript:
        return QStringLiteral("SEQUENCE");
    case otPackageContainer:
        return QStringLiteral("PACKAGE");
    default:
        return Global::ObjectTypeName(objectType).toUpper();
    }
}
} // namespace

// The name goes into the statement as given, so it must already be written as the engine's SQL
// needs it. Errors of the statement are raised to the caller.
void DropObject(const adox::CatalogPtr &catalog, const QString &name, int objectType) {
    // A table is first deleted through the ADOX catalog. If that raises an error, the error is
    // dropped and a DROP statement is tried, whose own error is the one that counts.
    if (objectType == otTable && vb::resumeNext([&] { catalog->Tables()->Delete(name); }))
        return;
    vb::Err().Clear();
    const QString keyword = dropKeyword(objectType);
    if (keyword.isEmpty())
        vb::raiseError(5, QStringLiteral("This object cannot be dropped."),
                       QStringLiteral("DeleteObject"));
    // Both texts go in with one arg call, so a name that contains %1 or %2 is not itself filled
    // in.
    catalog->ActiveConnection()->Execute(QStringLiteral("DROP %1 %2").arg(keyword, name));
}

void DeleteActiveObject() {
    CTree *tree = gTree();
    if (!tree)
        return;
    const CTable table = tree->ActiveTable();
    if (table.isNothing())
        return;
    // What the node stands for is read before any window goes: closing a
    // copy's window removes the copy's node, and with it every clue that it
    // was no table of the database.
    const QString key = table.Node->Key();
    const bool copy = table.IsCopy();
    const CConnection connection = tree->ActiveConnection();
    const bool scribble = connection.Node && connection.IsScribble();
    // A scribble table lives in the scribble block, so no DROP is sent for it even if it looks
    // like a database object.
    const bool dbObject = table.IsDbObject() && !scribble;
    const int objectType = table.ObjectType();
    const QString dbName = table.DbTableName();
    const QString sqlName = CNode(table.Node).SqlName(QString(), true);
    // A copy's SQL name is its source's, and a scribble table has none: both
    // are named as the tree shows them.
    const QString shownName = copy || scribble ? table.Caption() : sqlName;
    const QString typeName = table.ObjectTypeName().toLower();
    const QString prompt = QStringLiteral("Do you really want to delete %1?")
                               .arg(typeName.isEmpty() ? shownName : typeName + u' ' + shownName);
    if (forms::MsgBox(prompt, forms::vbOKCancel, QStringLiteral("Delete object")) != forms::vbOK)
        return;
    try {
        if (copy) {
            // A copy is one more window on its source: the window and its
            // node go, the source stays.
            if (TableWindow *window = Global::FindTableForm(key)) {
                // The window may refuse to close, for instance over an edited record; then the
                // copy stays too.
                if (!window->QueryUnload())
                    return;
                window->Unload();
            }
            // Closing the window may have removed the node already, so it is looked up again
            // before it is removed.
            if (tree->Nodes().find(key))
                tree->Nodes().Remove(vb::Variant(key));
            return;
        }
        // Every window of the object goes, copies included, before the
        // object does; an edited record is settled first, so that a drop
        // the engine refuses leaves nothing lost. A save the engine makes
        // ends later: the drop follows it.
        const ado::ConnectionPtr ado = connection.AdoConnection();
        // What the callback needs is captured by value, because it may run after this function has
        // returned.
        Global::QueryUnloadTableFormsBelowThen(key, [=](bool settled) {
            CTree *tree = gTree();
            // By then the tree may be gone or the branch reloaded without this node, so both are
            // looked up afresh.
            if (!settled || !tree || !tree->Nodes().find(key))
                return;
            // The outer try no longer covers a callback that runs later, so errors of the drop are
            // caught and shown here.
            try {
                Global::CloseTableFormsBelow(key);
                // A node that is neither a scribble table nor a database object has nothing to
                // drop and only leaves the tree.
                if (scribble) {
                    ScribbleBlock().RemoveTable(dbName);
                } else if (dbObject) {
                    auto catalog = adox::Catalog::create();
                    catalog->setActiveConnection(ado);
                    DropObject(catalog, sqlName, objectType);
                }
                // The copies are collected first and removed afterwards, since removing nodes
                // while going through the tree's list would change that list under the loop.
                std::vector<forms::NodePtr> copies;
                for (const forms::NodePtr &n : tree->Nodes().madeNodes())
                    if (Global::IsNodeCopy(n) && vb::CStr(Global::GetNodeTag(n, tsLink)) == key)
                        copies.push_back(n);
                for (const forms::NodePtr &n : copies)
                    tree->Nodes().Remove(vb::Variant(n->Key()));
                // Reached only when the drop raised no error: an object the engine refuses to drop
                // keeps its node and its copies' nodes.
                tree->Nodes().Remove(vb::Variant(key));
            } catch (const vb::VbError &e) {
                forms::MsgBox(e.description(), forms::vbCritical, QStringLiteral("Deleting table"));
            }
        });
    } catch (const vb::VbError &e) {
        forms::MsgBox(e.description(), forms::vbCritical, QStringLiteral("Deleting table"));
    }
}

} // namespace tessary::DataBases

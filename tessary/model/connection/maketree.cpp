/*
 * Turns an opened connection into a numbered entry and a filled branch of the tree. MakeTree
 * appends to the shared connection array first, because the number gained there initialises the
 * companion and forms the node's key. It then collects the provider's separators and catalog
 * location, stores them with the new node, selects it and has it filled. Most steps that can raise
 * run under resumeNext, so a failed one leaves its default and the next still runs.
 */
#include "tessary/model/connection/maketree.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/recordset.h"
#include "platform/forms/mousepointer.h"
#include "platform/forms/screen.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/dialect/coconnection.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

namespace tessary {

void AddRootNode() {
    CTree *tree = gTree();
    // An existing root is left as it is, so this can be called for each new connection.
    if (!tree || tree->Nodes().find(RootKey))
        return;
    vb::resumeNext([&] {
        forms::NodePtr root = tree->Nodes().Add(vb::Variant::missing(), forms::tvwLast, RootKey,
                                                RootKey, std::int16_t(imgRoot));
        Global::InitNodeTag(root, ntRoot, QString(), QString(), QString(), otNone);
        root->setExpandedImage(std::int16_t(imgRoot));
    });
}

int MakeTree(const QString &pathForFilenameTranslation,
             const QString &extensionForFilenameTranslation, const QString &conText,
             const ado::ConnectionPtr &cnn, const vb::Variant &connProps,
             const vb::Variant &fileType) {
    CTree *tree = gTree();
    // Tested before anything is registered: without a tree the connection array stays untouched.
    if (!tree)
        return 0;
    const int pointer = forms::Screen().MousePointer();
    forms::Screen().setMousePointer(forms::vbHourglass);
    auto &connections = gConnections();
    if (connections.empty())
        connections.resize(1); // numbers start at 1
    // Always appended, even when an earlier entry has been emptied, so the number of a closed
    // connection is not given out again here. The first connection makes the size 2 and gets
    // number 1.
    connections.push_back(cnn);
    const int index = int(connections.size()) - 1;

    vb::resumeNext([&] { std::make_shared<COConnection>()->Init(index); });
    if (tree->statusLine)
        tree->statusLine(QStringLiteral("OpenSchema InfoLiterals..."));
    // InfoLiteral gives Empty when the provider has no such row, and CStr makes an empty separator
    // of it.
    const QString catalogSeparator = vb::CStr(
        basDDL::InfoLiteral(cnn, ado::adSchemaDBInfoLiterals, QStringLiteral("CATALOG_SEPARATOR"),
                            QStringLiteral("LiteralValue")));
    const QString schemaSeparator = vb::CStr(basDDL::InfoLiteral(cnn, ado::adSchemaDBInfoLiterals,
                                                                 QStringLiteral("SCHEMA_SEPARATOR"),
                                                                 QStringLiteral("LiteralValue")));

    vb::Variant props = connProps;
    if (!props.isArray())
        props = Global::NewConnProps();
    // The title in connProps wins over conText; if it cannot be read, conText stays.
    QString text = conText;
    vb::resumeNext([&] {
        if (connProps.isArray())
            text = vb::CStr(connProps.at(cpTitle));
    });
    // The root has to exist before the next step, which adds the connection node as its child by
    // key.
    AddRootNode();
    forms::NodePtr node;
    vb::resumeNext([&] {
        // The key is the letter and the number, Z3 for connection 3, which keeps it unique among
        // connections.
        node =
            tree->Nodes().Add(RootKey, forms::tvwChild, QLatin1Char('Z') + QString::number(index),
                              text, std::int16_t(imgConnection));
    });
    // Stays 0 when the provider does not offer the property.
    int catalogLocation = 0;
    vb::resumeNext([&] {
        catalogLocation =
            vb::CInt(cnn->Properties()->Item(QStringLiteral("Catalog Location"))->Value());
    });
    // 0 is also the answer when the node could not be added or the fill raised an error; the
    // connection keeps its number in both cases.
    int result = 0;
    if (node) {
        // The node's data must be written before the fill, which is handed nothing but a wrapper
        // of this node.
        Global::InitConnectionNodeTag(node, catalogSeparator, schemaSeparator, catalogLocation,
                                      pathForFilenameTranslation, extensionForFilenameTranslation,
                                      props, fileType);
        node->setExpandedImage(std::int16_t(imgConnection));
        tree->SelectNode(vb::Variant(node));
        vb::resumeNext([&] { result = DataBases::FillConnectionNode(CConnection(node)); });
    }
    // Puts back the pointer found on entry, so a caller's own hourglass stays.
    forms::Screen().setMousePointer(pointer);
    return result;
}

} // namespace tessary

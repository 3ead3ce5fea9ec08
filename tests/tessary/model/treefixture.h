#pragma once

// A real tree view offscreen with the program's tree object on it, and the
// steps a user takes on it: clicking a node, expanding it with the keys.
#include "platform/ado/connection.h"
#include "platform/ado/sqliteprovider.h"
#include "platform/forms/nodes.h"
#include "platform/forms/treeview.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/connection/maketree.h"
#include "tessary/model/dialect/coconnection.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace modeltest {

inline QString keyOf(std::initializer_list<QString> parts) {
    QString key;
    for (const QString &p : parts)
        key += (key.isEmpty() ? QString() : QString(tessary::KeySeparator)) + p;
    return key;
}

class TreeFixture {
public:
    TreeFixture() {
        tessary::gConnections().clear();
        tessary::gCOConnections().clear();
        tv = new forms::TreeView;
        tv->resize(420, 640);
        tessary::setGTree(std::make_unique<tessary::CTree>(tv));
        tessary::AddRootNode();
        tv->show();
    }
    ~TreeFixture() {
        tessary::setGTree(nullptr);
        delete tv;
        tessary::gConnections().clear();
        tessary::gCOConnections().clear();
    }
    TreeFixture(const TreeFixture &) = delete;
    TreeFixture &operator=(const TreeFixture &) = delete;

    tessary::CTree &tree() const { return *tessary::gTree(); }
    forms::NodePtr node(const QString &key) const { return tv->Nodes().find(key); }

    // A click on the node's text, as the user selects it.
    void click(const QString &key) {
        forms::NodePtr n = node(key);
        ASSERT_TRUE(n) << "no node " << key.toStdString();
        n->EnsureVisible();
        const QRect r = tv->visualRect(n->index());
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Selects the node with a click and opens it with the right arrow key.
    // The level is read as a job of the connection: this returns once it is.
    void expand(const QString &key) {
        click(key);
        QTest::keyClick(tv, Qt::Key_Right);
        waitForReading(key);
    }
    // Until no read of the node's connection runs or waits.
    void waitForReading(const QString &key) const {
        (void)QTest::qWaitFor(
            [&] {
                const forms::NodePtr n = node(key);
                return !n || !tessary::DataBases::Reading(tessary::CNode(n));
            },
            60000);
    }
    // The texts the user sees under a node, in order.
    QStringList childTexts(const QString &key) const {
        QStringList texts;
        if (forms::NodePtr n = node(key))
            for (int i = 0; i < tv->model()->rowCount(n->index()); ++i)
                texts << tv->model()->index(i, 0, n->index()).data().toString();
        return texts;
    }
    // True when the node shows the picture of that image, as the user sees it.
    bool shows(const QString &key, int image) const {
        forms::NodePtr n = node(key);
        if (!n)
            return false;
        const QImage seen =
            qvariant_cast<QIcon>(n->index().data(Qt::DecorationRole)).pixmap(16, 16).toImage();
        const QImage expected = tv->ImageList()->icon(std::int16_t(image)).pixmap(16, 16).toImage();
        return !seen.isNull() && seen == expected;
    }
    bool grab(const QString &file) const { return tv->grab().save(file); }

    // Makes a SQLite file with the given statements and registers it as the
    // next connection's branch, titled by its file name.
    static ado::ConnectionPtr registerSqlite(const QString &path, const QStringList &statements) {
        ado::SqliteProvider::createDatabase(path);
        auto connection = std::make_shared<ado::Connection>();
        connection->Open(QStringLiteral("Provider=SQLite;Data Source=") + path);
        for (const QString &sql : statements)
            connection->Execute(sql);
        tessary::MakeTree(QString(), QString(), QFileInfo(path).fileName(), connection);
        return connection;
    }

    forms::TreeView *tv;
};

} // namespace modeltest

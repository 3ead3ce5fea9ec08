#pragma once

// A folder of text files made for one test: its files written and read back
// by bytes, the folder opened as a database, a query's rows as texts and the
// error a step raised.

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tests/support/filebytes.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace textfoldertest {

class TextFolderFixture : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    void write(const QString &name, const QByteArray &bytes) {
        ASSERT_TRUE(testsupport::writeFileBytes(path(name), bytes));
    }
    QByteArray read(const QString &name) const { return testsupport::fileBytes(path(name)); }
    // Writes a file and, when given, the whole Schema.ini; the file's table.
    QString writeTable(const QString &file, const QByteArray &bytes,
                       const QByteArray &schemaIni = {}) {
        write(file, bytes);
        if (!schemaIni.isEmpty())
            write(QStringLiteral("Schema.ini"), schemaIni);
        return QString(file).replace(u'.', u'#');
    }
    ado::ConnectionPtr connect() {
        auto c = std::make_shared<ado::Connection>();
        c->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1/\";Extended Properties=Text")
                    .arg(dir.path()));
        return c;
    }
    // Every row of a query as "value|value|...", each value as its text,
    // Null as <null>.
    static QStringList rows(const ado::ConnectionPtr &c, const QString &sql) {
        QStringList out;
        for (ado::RecordsetPtr rs = c->Execute(sql); !rs->EOF_(); rs->MoveNext()) {
            QStringList fields;
            for (int i = 0; i < rs->Fields()->Count(); ++i) {
                const vb::Variant v = rs->Fields()->Item(i)->Value();
                fields << (v.isNull() ? QStringLiteral("<null>") : vb::CStr(v));
            }
            out << fields.join(u'|');
        }
        return out;
    }
    // The error a step raised; empty when none.
    static QString failureOf(const std::function<void()> &step) {
        try {
            step();
        } catch (const vb::VbError &e) {
            return e.description();
        }
        return {};
    }

    QTemporaryDir dir;
};

} // namespace textfoldertest

// A folder of text files from someone else stays closed and its sizes are
// checked: a schema.ini section, a table's name or a link that names a file
// outside the folder is refused, and so are widths and column counts past
// the limits, each with the reason, before anything is read, made or
// written; the files outside stay as they were.
#include "tests/platform/ado/textfiles/textfolderfixture.h"

#include "platform/ado/textsession.h"

#include <QDir>
#include <QFile>

namespace {

using textfoldertest::TextFolderFixture;

class TextFolderBounds : public TextFolderFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("folder")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("outside")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("folder/sub")));
    }
    ado::ConnectionPtr connectFolder(bool readOnly = false) {
        auto c = std::make_shared<ado::Connection>();
        c->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\";Extended Properties=Text%2")
                    .arg(path(QStringLiteral("folder")),
                         readOnly ? QStringLiteral(";Mode=Read") : QString()));
        return c;
    }
    static QStringList tables(const ado::ConnectionPtr &c) {
        QStringList names;
        for (ado::RecordsetPtr rs = c->OpenSchema(ado::adSchemaTables); !rs->EOF_(); rs->MoveNext())
            names << vb::CStr(rs->Fields()->Item(QStringLiteral("TABLE_NAME"))->Value());
        return names;
    }
    static QString skipped(const ado::ConnectionPtr &c) {
        return vb::CStr(c->Properties()->Item(QStringLiteral("Skipped Files"))->Value());
    }
    // The files of the test's folders and their bytes, to see that nothing
    // outside changed.
    QMap<QString, QByteArray> everything() const {
        QMap<QString, QByteArray> files;
        for (const char *folder : {"outside", "folder", "folder/sub", ""}) {
            const QDir d(path(QLatin1String(folder)));
            for (const QString &f : d.entryList(QDir::Files | QDir::Hidden))
                files.insert(QLatin1String(folder) + u'/' + f,
                             read(QLatin1String(folder) + u'/' + f));
        }
        return files;
    }
};

// Sections that name files outside the folder, or in a folder of it, are
// no tables: a command naming one says why, and the outside file can be
// neither read nor appended to. A link to a file outside is refused alike.
TEST_F(TextFolderBounds, ASectionOrALinkReachingOutsideIsNoTable) {
    write(QStringLiteral("outside/target.csv"), "secret\nkept\n");
    write(QStringLiteral("folder/sub/inner.csv"), "a\n1\n");
    write(QStringLiteral("folder/own.csv"), "a\n1\n");
    write(QStringLiteral("folder/schema.ini"),
          "[../outside/target.csv]\nFormat=CSVDelimited\nColNameHeader=True\n"
          "[sub/inner.csv]\nFormat=CSVDelimited\n"
          "[own.csv]\nFormat=CSVDelimited\n");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside/target.csv")),
                            path(QStringLiteral("folder/linked.csv"))));
    const QMap<QString, QByteArray> before = everything();
    auto c = connectFolder();
    const QStringList names = tables(c);
    EXPECT_TRUE(names.contains(QStringLiteral("own#csv"), Qt::CaseInsensitive))
        << names.join(u',').toStdString();
    for (const QString &name : names) {
        EXPECT_FALSE(name.contains(u'/')) << name.toStdString();
        EXPECT_FALSE(name.startsWith(QStringLiteral("linked"))) << name.toStdString();
    }
    const QString why = skipped(c);
    EXPECT_TRUE(why.contains(QStringLiteral("'../outside/target.csv' is refused")))
        << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("'sub/inner.csv' is refused"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("'linked.csv' is refused: it is a link")))
        << why.toStdString();
    for (const char *sql :
         {"SELECT * FROM [../outside/target#csv]",
          "INSERT INTO [../outside/target#csv] VALUES ('added')", "SELECT * FROM [linked#csv]",
          "INSERT INTO [linked#csv] VALUES ('added')"}) {
        SCOPED_TRACE(sql);
        EXPECT_FALSE(failureOf([&] { c->Execute(QLatin1String(sql)); }).isEmpty());
    }
    c->Close();
    EXPECT_EQ(everything(), before);
}

// A table whose name would make a file outside the folder, or in a folder
// of it, is refused with the reason, and no file is made anywhere; a plain
// name is made as before.
TEST_F(TextFolderBounds, ATableNameThatIsAPathMakesNoFile) {
    auto c = connectFolder();
    const QMap<QString, QByteArray> before = everything();
    for (const char *sql : {"CREATE TABLE [../outside/created#csv] (a INTEGER)",
                            "CREATE TABLE [sub/created#csv] (a INTEGER)",
                            "CREATE TABLE [../outside/evil#desktop] ([Desktop Entry] TEXT)",
                            "CREATE TABLE [../outside/plain] (a INTEGER)",
                            "CREATE TABLE [..\\outside\\back#csv] (a INTEGER)",
                            "CREATE TABLE [../outside/copy#csv] AS SELECT 1 AS a"}) {
        SCOPED_TRACE(sql);
        const QString failure = failureOf([&] { c->Execute(QLatin1String(sql)); });
        EXPECT_FALSE(failure.isEmpty());
        EXPECT_EQ(everything(), before);
    }
    EXPECT_TRUE(failureOf([&] {
                    c->Execute(QStringLiteral("CREATE TABLE [../outside/created#csv] (a INTEGER)"));
                }).contains(QStringLiteral("named without a path")));
    EXPECT_EQ(failureOf([&] { c->Execute(QStringLiteral("CREATE TABLE [made#csv] (a INTEGER)")); }),
              QString());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("folder/made.csv"))));
}

struct LimitCase {
    const char *label;
    QByteArray schemaIni; // the section of data.txt
    QByteArray data;
    const char *says; // empty: the file reads
    bool readOnly = false;
};

class TextFolderLimits : public TextFolderBounds, public testing::WithParamInterface<LimitCase> {};

// Widths and column counts schema.ini or a file gives are checked against
// the limits before anything is made of them; at the limit the file reads.
TEST_P(TextFolderLimits, SizesPastTheLimitsAreRefusedWithTheReason) {
    const LimitCase &t = GetParam();
    write(QStringLiteral("folder/data.txt"), t.data);
    if (!t.schemaIni.isEmpty())
        write(QStringLiteral("folder/schema.ini"), "[data.txt]\n" + t.schemaIni);
    const QByteArray before = read(QStringLiteral("folder/data.txt"));
    auto c = connectFolder(t.readOnly);
    const QString failure =
        failureOf([&] { c->Execute(QStringLiteral("SELECT * FROM [data#txt]")); });
    if (*t.says) {
        EXPECT_TRUE(failure.contains(QLatin1String(t.says))) << failure.toStdString();
        EXPECT_TRUE(skipped(c).contains(QLatin1String(t.says))) << skipped(c).toStdString();
        EXPECT_EQ(read(QStringLiteral("folder/data.txt")), before);
    } else if (!t.readOnly) {
        EXPECT_EQ(failure, QString());
        // A row typed into it is written in the file's own widths.
        EXPECT_EQ(failureOf([&] {
                      c->Execute(QStringLiteral("INSERT INTO [data#txt] (A) VALUES ('x')"));
                  }),
                  QString());
    } else {
        EXPECT_EQ(failure, QString());
    }
}

QByteArray fieldsLine(int count) {
    QByteArray line;
    for (int i = 1; i <= count; ++i)
        line += (i > 1 ? "," : "") + (i == 1 ? QByteArray("A") : "c" + QByteArray::number(i));
    return line + "\n";
}

QByteArray columnKeys(int count) {
    QByteArray keys;
    for (int i = 1; i <= count; ++i)
        keys += "Col" + QByteArray::number(i) + "=" +
                (i == 1 ? QByteArray("A") : "c" + QByteArray::number(i)) + " Text\n";
    return keys;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFolderLimits,
    testing::Values(
        LimitCase{"HugeWidth",
                  "Format=FixedLength\nColNameHeader=False\nCol1=A Text Width 2147483647\n", "x\n",
                  "wider than the 65535"},
        LimitCase{"WidthPastInt",
                  "Format=FixedLength\nColNameHeader=False\nCol1=A Text Width 99999999999\n", "x\n",
                  "cannot be read"},
        LimitCase{"NegativeWidth",
                  "Format=FixedLength\nColNameHeader=False\nCol1=A Text Width -5\n", "x\n",
                  "cannot be read"},
        LimitCase{"WidthNoNumber", "Col1=A Text Width wide\n", "A\nx\n", "cannot be read"},
        LimitCase{"WidestAllowed",
                  "Format=FixedLength\nColNameHeader=False\nCol1=A Text Width 65535\n", "x\n", ""},
        LimitCase{"ManyFields", "", fieldsLine(100000), "100000 fields, more than the 1000"},
        LimitCase{"OneFieldTooMany", "", fieldsLine(1001), "1001 fields, more than the 1000", true},
        LimitCase{"MostFields", "", fieldsLine(1000), "", true},
        // Written to, a folder takes fewer: the engine appends a row in one call.
        LimitCase{"OneFieldTooManyToWrite", "", fieldsLine(127), "at most 126 columns"},
        LimitCase{"MostFieldsToWrite", "", fieldsLine(126), ""},
        LimitCase{"ManyColumnKeys", "ColNameHeader=True\n" + columnKeys(1001), fieldsLine(3),
                  "more than the 1000 columns"}),
    [](const testing::TestParamInfo<LimitCase> &info) { return info.param.label; });

// A file whose name holds the markers of a message (%1) is named as it is
// in the refusal, and the figures stand where they belong.
TEST_F(TextFolderBounds, ARefusalNamesAFileHoldingMarkersAsItIs) {
    write(QStringLiteral("folder/p%1q%2.csv"), fieldsLine(1001));
    write(QStringLiteral("folder/w%1.txt"), "x\n");
    write(QStringLiteral("folder/schema.ini"),
          "[w%1.txt]\nFormat=FixedLength\nColNameHeader=False\nCol1=A Text Width 70000\n");
    auto c = connectFolder(true);
    const QString why = skipped(c);
    EXPECT_TRUE(why.contains(QStringLiteral("p%1q%2.csv' was skipped: its records hold 1001 "
                                            "fields, more than the 1000 columns")))
        << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("The column Col1 of [w%1.txt] in ")))
        << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("is 70000 characters wide, wider than the 65535")))
        << why.toStdString();
}

// A new table the folder could not read back is refused as it is made.
TEST_F(TextFolderBounds, ANewTableWiderThanTheLimitsIsRefused) {
    auto c = connectFolder();
    QString columns;
    for (int i = 1; i <= 127; ++i)
        columns +=
            QStringLiteral("%1c%2 INTEGER").arg(i > 1 ? QStringLiteral(", ") : QString()).arg(i);
    EXPECT_TRUE(failureOf([&] {
                    c->Execute(QStringLiteral("CREATE TABLE [many#csv] (%1)").arg(columns));
                }).contains(QStringLiteral("at most 126 columns")));
    EXPECT_TRUE(failureOf([&] {
                    c->Execute(QStringLiteral("CREATE TABLE [wide#csv] (a VARCHAR(100000))"));
                }).contains(QStringLiteral("wider than the 65535")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("folder/many.csv"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("folder/wide.csv"))));
}

} // namespace

// Reading a table's structure into the grid: its columns from the columns
// rowset, the marks of single-column unique indexes and primary keys, the
// single-column foreign keys and the list of columns a foreign key may point
// to; or the fields of a recordset (the scribbling block, a copy's source).
#include "tessary/designer/struct/frmstruct_p.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/connection.h"
#include "platform/ado/provider.h"
#include "platform/adox/catalog.h"
#include "platform/adox/columns.h"
#include "platform/adox/key.h"
#include "platform/adox/keys.h"
#include "platform/adox/tables.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "tessary/designer/grd/grd.h"
#include "tessary/model/general/outsidehelpers.h"
#include "tessary/model/schema/providerkey.h"

#include <QApplication>
#include <QGuiApplication>

#include <map>

namespace tessary {

namespace {

vb::Variant fieldValue(const ado::RecordsetPtr &rs, const char *name) {
    return rs->Fields()->Item(vb::Variant(QString::fromLatin1(name)))->Value();
}
QString fieldText(const ado::RecordsetPtr &rs, const char *name) {
    const vb::Variant v = fieldValue(rs, name);
    return v.isNull() || v.isEmpty() ? QString() : vb::CStr(v);
}
bool hasField(const ado::RecordsetPtr &rs, const char *name) {
    bool found = false;
    vb::resumeNext([&] {
        rs->Fields()->Item(vb::Variant(QString::fromLatin1(name)));
        found = true;
    });
    return found;
}
bool isIntegerType(std::int32_t type) {
    switch (type) {
    case 2:
    case 3:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return true;
    default:
        return false;
    }
}

} // namespace

ado::RecordsetPtr frmStruct::OpenSortableSchema(int schema, const vb::Variant &restrictions) {
    const ado::ConnectionPtr &connection = d->mConnection;
    const bool serverSide = connection->CursorLocation() == ado::adUseServer;
    if (serverSide)
        connection->setCursorLocation(ado::adUseClient);
    ado::RecordsetPtr rs;
    try {
        rs = connection->OpenSchema(schema, restrictions);
    } catch (...) {
        if (serverSide)
            connection->setCursorLocation(ado::adUseServer);
        throw;
    }
    if (serverSide)
        connection->setCursorLocation(ado::adUseServer);
    return rs;
}

bool frmStructPrivate::ReadTable(const CTable &table) {
    if (mConnection->Provider() == QLatin1String("MSDAORA.1")) {
        QString friendly;
        vb::resumeNext([&] {
            friendly = vb::CStr(
                mConnection->Properties()->Item(QStringLiteral("Provider friendly name"))->Value());
        });
        forms::MsgBox(QLatin1Char('"') + friendly +
                          QStringLiteral("\" doesn't support this.\n\nPlease use Oracle's provider "
                                         "(\"Oracle Provider for OLE DB\") if you want to design "
                                         "a table."),
                      forms::vbCritical);
        return false;
    }
    setStatusText(QStringLiteral("Retrieving table structure..."));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);

    // The engine's own word on which columns number themselves,
    // and which column alone is the primary key (an engine may keep that
    // key without an index of its own).
    QSet<QString> autoNumbers;
    bool autoNumbersKnown = false;
    QString primaryColumn;
    // The type each column was declared with, as the engine writes it.
    struct Declared {
        QString type;
        bool untyped = false;
    };
    std::map<QString, Declared> declaredTypes;
    vb::resumeNext([&] {
        auto catalog = adox::Catalog::create();
        catalog->setActiveConnection(vb::Variant(mConnection));
        adox::TablePtr t = AdoxTable(catalog, table);
        for (const adox::ColumnPtr &c : *t->Columns()) {
            if (c->autoIncrement())
                autoNumbers.insert(c->Name());
            if (!c->declaredType.isEmpty() || c->untyped)
                declaredTypes[c->Name()] = {c->declaredType, c->untyped};
        }
        autoNumbersKnown = true;
        for (const adox::KeyPtr &key : *t->Keys())
            if (key->Type() == adox::adKeyPrimary && key->Columns()->Count() == 1)
                primaryColumn = key->Columns()->Item(vb::Variant(std::int32_t(0)))->Name();
    });

    // MariaDB and MySQL tell a Boolean column (tinyint(1)) and the null
    // permission of a key column only in their own listing of the columns.
    struct Listed {
        QString type;
        bool nullable = true;
    };
    std::map<QString, Listed> listed;
    if (providerFamily(m_providerKey) == QLatin1String("~myodbc3.dll")) {
        vb::resumeNext([&] {
            const vb::Variant id = table.IdentifierArray();
            const QString catalog = id.at(0).isEmpty() ? QString() : vb::CStr(id.at(0));
            ado::RecordsetPtr shown = mConnection->Execute(
                QStringLiteral("SHOW COLUMNS FROM ") +
                (catalog.isEmpty() ? QString() : QuoteName(catalog) + QLatin1Char('.')) +
                QuoteName(table.DbTableName()));
            for (; !shown->EOF_(); shown->MoveNext())
                listed[fieldText(shown, "Field")] = {fieldText(shown, "Type").toLower(),
                                                     fieldText(shown, "Null") != u"NO"};
        });
        vb::Err().Clear();
    }

    // The dialect's column, index and key queries in Sql.ini are shaped for
    // the schema reader; the designer reads the schema rowsets.
    ado::RecordsetPtr rs;
    vb::resumeNext([&] {
        rs = q->OpenSortableSchema(ado::adSchemaColumns, table.IdentifierArray());
        rs->setSort(QStringLiteral("ORDINAL_POSITION"));
    });
    if (rs) {
        std::vector<ado::RecordsetPtr> unused;
        vb::resumeNext([&] {
            std::int32_t count = rs->RecordCount();
            if (count < 0) {
                count = 0;
                for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
                    ++count;
                rs->MoveFirst();
            }
            grd1->setRows(count);
        });
        for (std::int32_t i = 1; !rs->EOF_() && i <= grd1->Rows(); rs->MoveNext(), ++i) {
            vb::resumeNext([&] {
                const QString name = fieldText(rs, "COLUMN_NAME");
                grd1->setValue(name, i, colName);
                auto setNullability = [&](const vb::Variant &nullable) {
                    grd1->setValue(
                        nullable.varType() == vb::vbString
                            ? vb::Variant(vb::CStr(nullable).compare(QStringLiteral("YES"),
                                                                     Qt::CaseInsensitive) == 0)
                            : vb::Variant(vb::CBool(nullable)),
                        i, colNullable);
                };
                vb::Variant dataType = fieldValue(rs, "DATA_TYPE");
                const std::int32_t type =
                    dataType.isNull() || dataType.isEmpty() ? -1 : vb::CLng(dataType);
                bool autoNumber = autoNumbers.contains(name);
                if (!autoNumbersKnown) {
                    // Only an integer column that the engine fills itself.
                    vb::resumeNext([&] {
                        autoNumber = isIntegerType(type) &&
                                     (vb::CLng(fieldValue(rs, "COLUMN_FLAGS")) & 28) == 16;
                    });
                }
                const auto own = listed.find(name);
                // The declared type as what it is, where the engine says it.
                const auto d = declaredTypes.find(name);
                if (d != declaredTypes.end())
                    if (const std::optional<ReadType> read = TypeOfDeclared(
                            d->second.type, d->second.untyped, autoNumber, type,
                            fieldValue(rs, "CHARACTER_MAXIMUM_LENGTH"),
                            fieldValue(rs, "NUMERIC_PRECISION"), fieldValue(rs, "NUMERIC_SCALE"))) {
                        if (read->own)
                            grd1->setText(i, colType, OwnTypeCaption(read->caption, read->number));
                        else
                            grd1->setValue(read->number, i, colType);
                        grd1->setValue(read->size, i, colSize);
                        grd1->setValue(read->scale, i, colScale);
                        setNullability(own != listed.end() ? vb::Variant(own->second.nullable)
                                                           : fieldValue(rs, "IS_NULLABLE"));
                        grd1->setValue(false, i, colUnique);
                        return;
                    }
                if (autoNumber)
                    grd1->setValue(std::int32_t(0), i, colType);
                else if (own != listed.end() && own->second.type.startsWith(u"tinyint(1)"))
                    grd1->setValue(std::int32_t(11), i, colType);
                else if (type >= 0)
                    grd1->setValue(ListedType(type), i, colType);
                // An unreadable type leaves the cell for the user to choose.
                const std::int32_t n =
                    TypeParamCount(grd1->Value(i, colType), grd1->Text(i, colType));
                if (n == 1) {
                    grd1->setValue(fieldValue(rs, "CHARACTER_MAXIMUM_LENGTH"), i, colSize);
                } else if (n >= 2) {
                    grd1->setValue(fieldValue(rs, "NUMERIC_PRECISION"), i, colSize);
                    grd1->setValue(fieldValue(rs, "NUMERIC_SCALE"), i, colScale);
                }
                setNullability(own != listed.end() ? vb::Variant(own->second.nullable)
                                                   : fieldValue(rs, "IS_NULLABLE"));
                grd1->setValue(false, i, colUnique);
            });
        }
    }

    // Index marks: single-column indexes; a unique one wins over a plain
    // one on the same column, and the primary key over both.
    vb::resumeNext([&] {
        const vb::Variant id = table.IdentifierArray();
        ado::RecordsetPtr ix = mConnection->OpenSchema(
            ado::adSchemaIndexes,
            vb::Variant::array({id.at(0), id.at(1), vb::Variant(), vb::Variant(), id.at(2)}));
        struct IndexSeen {
            QStringList columns;
            bool unique = false, primary = false;
        };
        std::map<QString, IndexSeen> indexes;
        for (; !ix->EOF_(); ix->MoveNext()) {
            IndexSeen &seen = indexes[fieldText(ix, "INDEX_NAME")];
            seen.columns << fieldText(ix, "COLUMN_NAME");
            seen.unique = vb::CBool(fieldValue(ix, "UNIQUE"));
            seen.primary = vb::CBool(fieldValue(ix, "PRIMARY_KEY"));
        }
        for (const auto &[name, seen] : indexes)
            if (!seen.unique && seen.columns.size() == 1)
                SetUniqueMark(seen.columns.front(), std::int32_t(2));
        for (const auto &[name, seen] : indexes)
            if (seen.unique && !seen.primary && seen.columns.size() == 1)
                SetUniqueMark(seen.columns.front(), true);
        for (const auto &[name, seen] : indexes)
            if (seen.primary && seen.columns.size() == 1)
                SetUniqueMark(seen.columns.front(), std::int32_t(1));
    });
    if (!primaryColumn.isEmpty())
        SetUniqueMark(primaryColumn, std::int32_t(1));
    vb::resumeNext([&] { FillForeignKeys(table); });
    setStatusText(QString());
    QGuiApplication::restoreOverrideCursor();
    return true;
}

void frmStructPrivate::SetUniqueMark(const QString &column, const vb::Variant &mark) {
    for (std::int32_t i = 1; i <= grd1->Rows(); ++i)
        if (vb::CStr(grd1->Value(i, colName)) == column)
            grd1->setValue(mark, i, colUnique);
}

void frmStructPrivate::FillFromFields(const ado::RecordsetPtr &recordset) {
    if (!recordset)
        return;
    ado::FieldsPtr fields = recordset->Fields();
    // SQLite keeps 64-bit whole numbers in every INTEGER column: a table of
    // another engine takes its 64-bit type for them, or values would not fit.
    bool wideIntegers = false;
    bool sqliteSource = false;
    // Between two connections of one engine, a type of the engine's own that
    // no named type holds as it is (a time with its zone's offset) is kept.
    bool sameEngine = false;
    // An ODBC driver that names no type for a text (PostgreSQL's for an
    // interval) makes its size up too.
    bool fromDriver = false;
    vb::resumeNext([&] {
        const vb::Variant source = recordset->ActiveConnection();
        if (source.isObject())
            if (const ado::ConnectionPtr c = source.objectAs<ado::Connection>()) {
                sqliteSource = c->Provider() == ado::defaultProviderName();
                wideIntegers = sqliteSource && m_providerKey != c->Provider() &&
                               m_listedTypes.contains(ado::adBigInt);
                const QString sourceKey = ProviderKey(c);
                sameEngine = providerFamily(sourceKey) == providerFamily(m_providerKey);
                fromDriver = sourceKey.startsWith(u'~');
            }
    });
    const bool textFolder = DestinationIsTextFolder();
    const QString family = providerFamily(m_providerKey);
    // The types the source's columns were declared with, by its engine's
    // catalog (a numeric of no precision reads as one of 28 digits, 6 of
    // them decimals, through PostgreSQL's driver).
    ado::ConnectionPtr sourceConnection;
    vb::resumeNext([&] {
        const vb::Variant source = recordset->ActiveConnection();
        if (source.isObject())
            sourceConnection = source.objectAs<ado::Connection>();
    });
    std::map<std::pair<QString, QString>, std::map<QString, QString>> sourceTypes;
    auto sourceDeclared = [&](const ado::FieldPtr &f) {
        if (!sourceConnection)
            return QString();
        QString text;
        vb::resumeNext([&] {
            auto property = [&](const char *name) {
                const vb::Variant v = f->Properties()->Item(QLatin1String(name))->Value();
                return v.isNull() || v.isEmpty() ? QString() : vb::CStr(v);
            };
            const QString table = property("BASETABLENAME");
            const QString column = property("BASECOLUMNNAME");
            if (table.isEmpty() || column.isEmpty())
                return;
            const std::pair<QString, QString> key{property("BASESCHEMANAME"), table};
            auto found = sourceTypes.find(key);
            if (found == sourceTypes.end()) {
                auto catalog = adox::Catalog::create();
                catalog->setActiveConnection(vb::Variant(sourceConnection));
                std::map<QString, QString> types;
                for (const auto &[name, type] :
                     catalog->declaredTypes(property("BASECATALOGNAME"), key.first, table))
                    types[name.toLower()] = type;
                found = sourceTypes.emplace(key, types).first;
            }
            text = found->second[column.toLower()];
        });
        vb::Err().Clear();
        return text;
    };
    // A key of one column is the new table's primary key; a mark stands
    // for a key of its column alone, so a key of several is not marked.
    std::int32_t keyColumns = 0;
    for (std::int32_t i = 0; i < fields->Count(); ++i)
        vb::resumeNext([&] {
            if (vb::CBool(fields->Item(vb::Variant(i))
                              ->Properties()
                              ->Item(QStringLiteral("KEYCOLUMN"))
                              ->Value()))
                ++keyColumns;
        });
    grd1->setRows(fields->Count());
    for (std::int32_t i = 1; i <= fields->Count(); ++i) {
        vb::resumeNext([&] {
            ado::FieldPtr f = fields->Item(vb::Variant(i - 1));
            grd1->setValue(f->Name(), i, colName);
            bool autoIncrement = false;
            vb::resumeNext([&] {
                autoIncrement =
                    vb::CBool(f->Properties()->Item(QStringLiteral("ISAUTOINCREMENT"))->Value());
            });
            QString declared;
            vb::resumeNext([&] {
                const vb::Variant d =
                    f->Properties()->Item(QStringLiteral("DECLAREDTYPE"))->Value();
                if (!d.isNull())
                    declared = vb::CStr(d).toLower();
            });
            bool key = false;
            vb::resumeNext([&] {
                key = keyColumns == 1 &&
                      vb::CBool(f->Properties()->Item(QStringLiteral("KEYCOLUMN"))->Value());
            });
            // Texts of no bounded length whose size a driver makes up (json,
            // xml, arrays, intervals, types it names only "unknown" or not at
            // all): a long text holds every value whole.
            static const QStringList unboundedTexts{
                QStringLiteral("json"), QStringLiteral("jsonb"), QStringLiteral("xml"),
                QStringLiteral("interval"), QStringLiteral("unknown")};
            const int sourceType = f->Type();
            const bool isText =
                sourceType == 129 || sourceType == 130 || sourceType == 200 || sourceType == 202;
            const bool unboundedText =
                isText && (unboundedTexts.contains(declared) || declared.startsWith(u'_') ||
                           (fromDriver && declared.isEmpty()));
            const std::optional<std::int32_t> textType =
                textFolder ? TextFolderType(sourceType, autoIncrement, sqliteSource) : std::nullopt;
            // A point in time of a zone, which the engine's own type keeps
            // as that point: between two of its connections it stays such.
            const bool zoned = declared == QLatin1String("timestamptz") ||
                               declared.contains(QLatin1String("with time zone"));
            QString ownCaption =
                zoned && sameEngine ? m_providerTypeCaptions.value(declared) : QString();
            // An exact number of no precision gets the widest exact type of
            // the destination: another engine's of no precision, or the most
            // digits it takes (a value beyond them is refused by the copy).
            bool widestDecimal = false;
            if (!textType && ownCaption.isEmpty() &&
                (sourceType == ado::adNumeric || sourceType == ado::adDecimal)) {
                const QString sourceText = sourceDeclared(f).simplified().toLower();
                if (sourceText == QLatin1String("numeric") ||
                    sourceText == QLatin1String("decimal_blob")) {
                    if (family == QLatin1String("PostgreSQL"))
                        ownCaption = OwnTypeCaption(QStringLiteral("numeric"), ado::adNumeric);
                    else if (family == QLatin1String("SQLite") && !textFolder)
                        ownCaption = OwnTypeCaption(QStringLiteral("DECIMAL_BLOB"), ado::adNumeric);
                    else if (textFolder)
                        ownCaption = OwnTypeCaption(QStringLiteral("DECIMAL"), ado::adNumeric);
                    else if (family == QLatin1String("~myodbc3.dll"))
                        widestDecimal = true;
                }
            }
            // A key that numbers itself with 64 bits (SQLite's, a bigserial)
            // gets the destination's counter of 64 bits: its AutoNumber
            // counts with 32.
            const bool wideCounter =
                autoIncrement && !textType &&
                ((wideIntegers && sourceType == ado::adInteger) || sourceType == ado::adBigInt);
            if (wideCounter && family == QLatin1String("PostgreSQL"))
                ownCaption = OwnTypeCaption(QStringLiteral("bigserial"), ado::adBigInt);
            else if (wideCounter && family == QLatin1String("~myodbc3.dll"))
                ownCaption = OwnTypeCaption(QStringLiteral("bigint auto_increment"), ado::adBigInt);
            if (textType)
                grd1->setValue(*textType, i, colType);
            else if (!ownCaption.isEmpty())
                grd1->setText(i, colType, ownCaption);
            else if (widestDecimal)
                grd1->setValue(std::int32_t(ado::adNumeric), i, colType);
            else if (wideCounter && family == QLatin1String("SQLite"))
                grd1->setValue(std::int32_t(0), i, colType);
            else if (autoIncrement && sourceType == 3)
                grd1->setValue(std::int32_t(0), i, colType);
            else if (wideIntegers && sourceType == ado::adInteger)
                grd1->setValue(std::int32_t(ado::adBigInt), i, colType);
            else if (sourceType == ado::adDBTime && m_listedTypes.contains(ado::adDBTime))
                grd1->setValue(std::int32_t(ado::adDBTime), i, colType); // not a date
            else if (sourceType == ado::adGUID && !m_listedTypes.contains(ado::adGUID))
                grd1->setValue(mlngTextType, i, colType); // its text, as the source wrote it
            else if (unboundedText)
                grd1->setValue(mlngMemoType, i, colType);
            else if (sourceType == ado::adUnsignedBigInt &&
                     !m_listedTypes.contains(ado::adUnsignedBigInt))
                grd1->setValue(std::int32_t(ado::adNumeric), i, colType); // all 20 digits
            else
                grd1->setValue(ListedType(NamedKind(ProviderDefaultType(sourceType))), i, colType);
            // The new table takes each field's size, or the precision and
            // scale of an exact number, as the type chosen for it counts them.
            const std::int32_t n = TypeParamCount(grd1->Value(i, colType), grd1->Text(i, colType));
            const int t = f->Type();
            if (unboundedText || !ownCaption.isEmpty()) {
            } else if (widestDecimal) {
                grd1->setValue(std::int32_t(65), i, colSize);
                grd1->setValue(std::int32_t(30), i, colScale);
            } else if (t == 129 || t == 130 || t == 200 || t == 202) {
                grd1->setValue(f->DefinedSize(), i, colSize);
            } else if (t == ado::adUnsignedBigInt &&
                       !m_listedTypes.contains(ado::adUnsignedBigInt)) {
                grd1->setValue(std::int32_t(20), i, colSize);
                grd1->setValue(std::int32_t(0), i, colScale);
            } else if (t == ado::adGUID && (textType || !m_listedTypes.contains(ado::adGUID))) {
                grd1->setValue(std::max<std::int32_t>(f->DefinedSize(), 38), i, colSize);
            } else if (n >= 2 && f->Precision() > 0) {
                grd1->setValue(std::int32_t(f->Precision()), i, colSize);
                grd1->setValue(std::int32_t(f->NumericScale()), i, colScale);
            }
            grd1->setValue((f->Attributes() & ado::adFldIsNullable) != 0, i, colNullable);
            grd1->setValue(key ? vb::Variant(std::int32_t(1)) : vb::Variant(false), i, colUnique);
        });
    }
}

void frmStructPrivate::FillForeignKeys(const CTable &table) {
    const vb::Variant id = table.IdentifierArray();
    ado::RecordsetPtr rs = q->OpenSortableSchema(
        ado::adSchemaForeignKeys, vb::Variant::array({vb::Variant(), vb::Variant(), vb::Variant(),
                                                      id.at(0), id.at(1), id.at(2)}));
    // Only keys of one column mark their column; a key over several columns
    // has no single column to show it on.
    struct KeySeen {
        QString column, target;
        int columns = 0;
    };
    std::map<QString, KeySeen> keys;
    const bool named = hasField(rs, "FK_NAME");
    for (int i = 0; !rs->EOF_(); rs->MoveNext(), ++i) {
        const QString name = named ? fieldText(rs, "FK_NAME") : QString::number(i);
        KeySeen &seen = keys[name];
        ++seen.columns;
        seen.column = fieldText(rs, "FK_COLUMN_NAME");
        seen.target =
            fieldText(rs, "PK_TABLE_NAME") + QLatin1Char('.') + fieldText(rs, "PK_COLUMN_NAME");
    }
    for (const auto &[name, seen] : keys)
        if (seen.columns == 1)
            for (std::int32_t i = 1; i <= grd1->Rows(); ++i)
                if (vb::CStr(grd1->Value(i, colName)) == seen.column)
                    grd1->setText(i, colForeign, seen.target);
}

void frmStructPrivate::LoadForeignTargets(const CTable &table) {
    if (table.isNothing() || !mConnection)
        vb::raiseError(91);
    // Every index of the catalog and schema.
    const vb::Variant id = table.IdentifierArray();
    ado::RecordsetPtr rs = q->OpenSortableSchema(
        ado::adSchemaIndexes,
        vb::Variant::array({id.at(0), id.at(1), vb::Variant(), vb::Variant(), vb::Variant()}));
    struct IndexSeen {
        QString table, column;
        int columns = 0;
    };
    std::map<std::pair<QString, QString>, IndexSeen> indexes;
    for (; !rs->EOF_(); rs->MoveNext()) {
        IndexSeen &seen = indexes[{fieldText(rs, "TABLE_NAME"), fieldText(rs, "INDEX_NAME")}];
        ++seen.columns;
        seen.table = fieldText(rs, "TABLE_NAME");
        seen.column = fieldText(rs, "COLUMN_NAME");
    }
    auto entry = [](const QString &caption, const vb::Variant &value) {
        return vb::Variant::array({vb::Variant(), vb::Variant(caption), value});
    };
    std::vector<vb::Variant> entries{entry(QString(), vb::Variant(QString()))};
    for (const auto &[key, seen] : indexes)
        if (seen.columns == 1)
            entries.push_back(entry(seen.table + QLatin1Char('.') + seen.column,
                                    vb::Variant(seen.table + QChar(0) + seen.column)));
    auto format = std::make_shared<com::StdDataFormat>();
    format->setType(com::StdDataFormat::fmtCustom);
    format->setFormat(QStringLiteral("Options"));
    vb::Variant list = vb::Variant::array(std::move(entries), 1);
    format->setTrueValue(Global::ValueUtility().JoinArray(list));
    grd1->setDataFormat(colForeign, format);
}

} // namespace tessary

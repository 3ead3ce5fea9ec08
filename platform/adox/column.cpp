/*
 * Holds one column's values and, when its table exists in the database, sends changes of its
 * definition there before keeping them. The setters for type, size, precision and scale and the
 * hooks of "Nullable" and "Default" go through change, which tries the edit on a copy, has the
 * catalog alter the real column, and then repeats the edit here. A rename has a catalog call of
 * its own, and load fills the values without touching the database.
 */
#include "platform/adox/column.h"

#include "platform/adox/adoxconstants.h"
#include "platform/adox/catalog.h"
#include "platform/adox/table.h"

namespace adox {

Column::Column() : m_properties(std::make_shared<ado::Properties>()) {
    // On a column of an existing table any write is refused, even one of the same value, since v
    // is not looked at.
    m_properties->set(QStringLiteral("Autoincrement"), vb::Variant(false), true,
                      [this](const vb::Variant &v) {
                          if (table() && table()->attached())
                              ado::raiseAdoError(ado::adErrFeatureNotAvailable,
                                                 QStringLiteral("Autoincrement cannot change on "
                                                                "an existing column."));
                          (void)v;
                      });
    m_properties->set(
        QStringLiteral("Nullable"), vb::Variant(true), true, [this](const vb::Variant &v) {
            const bool wanted = vb::CBool(v);
            change([&](Column &c) {
                c.m_properties->find(QStringLiteral("Nullable"))->assign(vb::Variant(wanted));
            });
        });
    m_properties->set(QStringLiteral("Default"), vb::Variant(), true, [this](const vb::Variant &v) {
        change([&](Column &c) {
            c.m_properties->find(QStringLiteral("Default"))->assign(v);
            // The writer prefers defaultSql to the property, so the old SQL text has to go or the
            // new default would not be written.
            c.defaultSql.clear();
        });
    });
    m_properties->set(QStringLiteral("Description"), vb::Variant(QString()), true);
}

std::shared_ptr<Catalog> Column::ParentCatalog() const {
    const auto t = table();
    return t ? t->ParentCatalog() : nullptr;
}

bool Column::autoIncrement() const {
    return vb::CBool(m_properties->find(QStringLiteral("Autoincrement"))->Value());
}

bool Column::nullable() const {
    return vb::CBool(m_properties->find(QStringLiteral("Nullable"))->Value());
}

vb::Variant Column::defaultValue() const {
    return m_properties->find(QStringLiteral("Default"))->Value();
}

int Column::Attributes() const {
    return nullable() ? adColNullable : 0;
}

void Column::setAttributes(int attributes) {
    // Goes through the property's setter so that its hook can alter the table; bits other than
    // adColNullable are ignored.
    m_properties->Item(vb::Variant(QStringLiteral("Nullable")))
        ->setValue(vb::Variant((attributes & adColNullable) != 0));
}

void Column::change(const std::function<void(Column &)> &apply) {
    const auto t = table();
    if (!t || !t->attached()) {
        apply(*this);
        return;
    }
    // The changed column is written first; this one follows when that worked.
    Column changed;
    changed.load(m_name, m_type, m_definedSize, m_precision, m_scale, nullable(), autoIncrement(),
                 defaultValue());
    // These have to be copied before apply, which may clear them: copied after it, an old
    // declaredType would hide a new type.
    changed.declaredType = declaredType;
    changed.untyped = untyped;
    changed.defaultSql = defaultSql;
    apply(changed);
    t->ParentCatalog()->alterColumn(*t, *this, changed);
    apply(*this);
}

void Column::setName(const QString &name) {
    const auto t = table();
    // The comparison is exact, so "Id" to "ID" still reaches the database; if the rename raises,
    // m_name keeps the old name.
    if (t && t->attached() && name != m_name)
        t->ParentCatalog()->renameColumn(*t, *this, name);
    m_name = name;
}

void Column::setType(int type) {
    change([&](Column &c) {
        c.m_type = ado::DataTypeEnum(type);
        // DdlWriter::columnType looks at untyped and declaredType before the type fields. A column
        // read as "varchar(20)" and given another type would be written as "varchar(20)" again if
        // this stayed; the setters below clear both for the same reason.
        c.declaredType.clear();
        c.untyped = false;
    });
}

void Column::setDefinedSize(std::int32_t size) {
    change([&](Column &c) {
        c.m_definedSize = size;
        c.declaredType.clear();
        c.untyped = false;
    });
}

void Column::setPrecision(int precision) {
    change([&](Column &c) {
        c.m_precision = std::uint8_t(precision);
        c.declaredType.clear();
        c.untyped = false;
    });
}

void Column::setNumericScale(int scale) {
    change([&](Column &c) {
        c.m_scale = std::uint8_t(scale);
        c.declaredType.clear();
        c.untyped = false;
    });
}

void Column::load(const QString &name, ado::DataTypeEnum type, std::int32_t size, int precision,
                  int scale, bool nullable, bool autoIncrement, const vb::Variant &defaultValue) {
    m_name = name;
    m_type = type;
    m_definedSize = size;
    m_precision = std::uint8_t(precision);
    m_scale = std::uint8_t(scale);
    m_properties->find(QStringLiteral("Nullable"))->assign(vb::Variant(nullable));
    m_properties->find(QStringLiteral("Autoincrement"))->assign(vb::Variant(autoIncrement));
    m_properties->find(QStringLiteral("Default"))->assign(defaultValue);
    // Empty and Null both mean no default, kept here as an empty text.
    defaultSql =
        defaultValue.isEmpty() || defaultValue.isNull() ? QString() : vb::CStr(defaultValue);
}

} // namespace adox

#pragma once

#include "interfaces/outside/helpers.h"

#include <QStringList>

namespace CorvaneUtil {

class FieldNameLister : public IFieldNameLister {
public:
    void setDataMember(const QString &member) override;
    void setDataSource(const com::ObjectPtr &source) override;
    QString FieldName(std::int16_t i) override;

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("FieldNameLister"); }

private:
    QStringList readNames() const;

    QString m_member;
    com::ObjectPtr m_source;
    // Read when the data source is set: a member that cannot be read
    // raises there, and FieldName only counts.
    QStringList m_names;
};

} // namespace CorvaneUtil

#pragma once

#include "tessary/model/dialect/coconnection.h"
#include "tessary/sqlwindow/sqltemplate.h"

#include <functional>

namespace tessary {

// The terms of one SQL command window: read from its connection's dialect,
// in the section the window uses (the connection's own until a "$section$"
// prefix changes it), with the window's default text for "Default Command".
class TemplateTerms : public TemplateSource {
public:
    explicit TemplateTerms(COConnectionPtr connection = {});

    QString lookupTerm(const QString &name) override;
    void setSection(const QString &section) override { m_section = section; }
    QString buildFieldList() override { return m_fieldList ? m_fieldList() : QString(); }

    QString section() const { return m_section; }
    void setDefaultText(const QString &text) { m_defaultText = text; }
    // The field picker that answers the term "field list".
    void setFieldList(std::function<QString()> fieldList) { m_fieldList = std::move(fieldList); }

private:
    COConnectionPtr m_connection;
    QString m_section;
    QString m_defaultText;
    std::function<QString()> m_fieldList;
};

} // namespace tessary

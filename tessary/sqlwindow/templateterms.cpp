#include "tessary/sqlwindow/templateterms.h"

namespace tessary {

TemplateTerms::TemplateTerms(COConnectionPtr connection) : m_connection(std::move(connection)) {}

QString TemplateTerms::lookupTerm(const QString &captionSource) {
    QString label, name;
    splitLabel(captionSource, &label, &name);
    // An undefined term becomes a value input named like the term.
    QString defaultValue = TermOpen + QStringLiteral("@") + name + TermClose;
    QString definition = defaultValue;
    if (m_connection)
        definition = m_connection->SqlTerm(name, m_section, defaultValue);
    if (definition == defaultValue && name == u"Default Command")
        definition = m_defaultText;
    if (!label.isEmpty())
        definition = labelTerms(definition, label);
    return definition;
}

} // namespace tessary

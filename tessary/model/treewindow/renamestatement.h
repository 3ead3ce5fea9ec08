#pragma once

#include <QString>

#include <optional>

namespace tessary {

// The statement that renames a table for a provider key, used when the
// catalog cannot rename it; nullopt for a provider without one. The names
// are written with their quote characters doubled, inside literals too.
std::optional<QString> RenameStatement(const QString &providerKey, const QString &schema,
                                       const QString &oldName, const QString &newName);

} // namespace tessary

#pragma once

#include "platform/com/object.h"

#include <QString>

#include <memory>

namespace rok2 {

// The library's own application object: its title, the folder and file it
// was loaded from, and its version texts, as a script reaches them by name.
// One instance is made on first use and kept.
class LibraryApp : public com::Object {
public:
    static std::shared_ptr<LibraryApp> instance();

    QString Title() const;
    QString ProductName() const;
    QString CompanyName() const;
    QString FileDescription() const;
    QString LegalCopyright() const;
    QString LegalTrademarks() const;
    // From the library's file version "major.minor.revision".
    int Major() const;
    int Minor() const;
    int Revision() const;
    // The library's folder, without a trailing separator, and its file name
    // without folder and suffix.
    QString Path() const;
    QString EXEName() const;

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("App"); }

private:
    int versionPart(int index) const;
};

} // namespace rok2

#pragma once

#include <QString>

#include <vector>

namespace ado {

// The file kinds the file database reads beyond its own files, each with the
// filters a file dialog offers for it, in the order the program lists them.
// The name is what a connection gives as its Extended Properties.
struct InstallableFormat {
    QString name;
    QString importFilter; // "Description (*.a;*.b)"; empty when it cannot be read
    QString exportFilter; // empty when no new file of the kind can be made
    bool supportsLongNames = false;
    bool oneTablePerFile = false; // the data source is a folder, each file a table
    bool createDbOnExport = false;
};

const std::vector<InstallableFormat> &installableFormats();

} // namespace ado

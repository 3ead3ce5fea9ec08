#pragma once

#include "platform/com/object.h"

#include <QString>
#include <QStringList>

#include <cstddef>

namespace com {

// What a server library tells about itself: its classes with their ProgIDs
// and class identifiers, and its version texts.
struct ClassEntry {
    const char *progId;
    const char *clsid;
    ObjectPtr (*create)();
};

struct VersionInfo {
    const char *fileVersion;
    const char *productVersion;
    const char *fileDescription;
    const char *productName;
    const char *internalName;
    const char *originalFilename;
};

struct ServerInfo {
    const char *typeLibName;
    const char *typeLibId;
    const ClassEntry *classes;
    std::size_t classCount;
    VersionInfo version;
};

// Every server library exports this function by name (extern "C").
using ServerInfoFunction = const ServerInfo *(*)();
inline constexpr const char ServerInfoSymbol[] = "CorvaneServerInfo";
#define CORVANE_SERVER_EXPORT extern "C" __attribute__((visibility("default")))

// The per-user class registry: a file that self-registration writes, mapping
// each ProgID to its class identifier and the library's path. The file is
// CORVANE_CLASS_REGISTRY when that is set (tests use their own), else
// "Corvane/classes.ini" in the user's configuration folder.
QString classRegistryPath();

// Self-registration: loads the library and writes its classes into the class
// registry, or removes them. A library that cannot be loaded or is no server
// raises 429.
void RegisterServer(const QString &libraryPath);
void UnregisterServer(const QString &libraryPath);

// The registered library path of a ProgID ("" when not registered).
QString registeredPath(const QString &progId);

// Creates an object by ProgID: from the registered library, else from a
// server library in one of the search folders (by default the program's own
// folder). Raises 429 "ActiveX component can't create object" when no library
// has the class or it cannot be loaded.
ObjectPtr CreateObject(const QString &progId);

void setServerSearchPath(const QStringList &folders);
QStringList serverSearchPath();

// The server information of a loaded library (nullptr when it is none).
const ServerInfo *serverInfo(const QString &libraryPath);

} // namespace com

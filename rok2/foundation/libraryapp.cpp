/*
 * Answers questions about the library itself, as asked in C++ or by a script. The texts and
 * version numbers come from the about dialog and the server's version record, the folder and file
 * name from the dynamic loader. A script's call reaches the getters through the dispatch table,
 * which wraps each result in a variant. The instance and the table are each built once and kept,
 * while the getters work out their answers anew at each call.
 */
#include "rok2/foundation/libraryapp.h"

#include "platform/com/classfactory.h"
#include "platform/com/dispatch.h"
#include "rok2/foundation/frmabout.h"

#include <QFileInfo>

#include <dlfcn.h>

extern "C" const com::ServerInfo *CorvaneServerInfo();

namespace rok2 {

namespace {

// The file this library was loaded from ("" when the loader does not say).
QString libraryFile() {
    // The loader names the module that holds a given address, so a function of this very module
    // leads to the library and not to the program that loaded it. A result of 0 means no module
    // was found.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&libraryFile), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

} // namespace

// The static pointer holds a reference of its own, so the object outlives its callers' copies
// until the process shuts down.
std::shared_ptr<LibraryApp> LibraryApp::instance() {
    static const std::shared_ptr<LibraryApp> app = std::make_shared<LibraryApp>();
    return app;
}

QString LibraryApp::Title() const {
    return frmAbout::AppTitle();
}

QString LibraryApp::ProductName() const {
    return QString::fromLatin1(CorvaneServerInfo()->version.productName);
}

QString LibraryApp::CompanyName() const {
    return QStringLiteral("Corvane");
}

QString LibraryApp::FileDescription() const {
    return QString::fromLatin1(CorvaneServerInfo()->version.fileDescription);
}

QString LibraryApp::LegalCopyright() const {
    return frmAbout::LegalCopyright();
}

QString LibraryApp::LegalTrademarks() const {
    return frmAbout::LegalTrademarks();
}

// For "2.10.3" index 1 gives 10. A part that is missing or not a number gives 0.
int LibraryApp::versionPart(int index) const {
    return frmAbout::FileVersion().section(u'.', index, index).toInt();
}

int LibraryApp::Major() const {
    return versionPart(0);
}

int LibraryApp::Minor() const {
    return versionPart(1);
}

int LibraryApp::Revision() const {
    return versionPart(2);
}

QString LibraryApp::Path() const {
    const QString file = libraryFile();
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

// Just the last suffix is cut: "libx.so" gives "libx", but "libx.so.2" gives "libx.so".
QString LibraryApp::EXEName() const {
    const QString file = libraryFile();
    return file.isEmpty() ? QString() : QFileInfo(file).completeBaseName();
}

const com::DispatchTable *LibraryApp::dispatchTable() const {
    using namespace com;
    // Every member is read-only.
    auto text = [](QString (LibraryApp::*get)() const) {
        return [get](Object &o, InvokeKind, Arguments &) -> vb::Variant {
            return (static_cast<LibraryApp &>(o).*get)();
        };
    };
    // Numbers go out as 16-bit integers, so a version part up to 32767 arrives unchanged.
    auto number = [](int (LibraryApp::*get)() const) {
        return [get](Object &o, InvokeKind, Arguments &) -> vb::Variant {
            return std::int16_t((static_cast<LibraryApp &>(o).*get)());
        };
    };
    const int get = InvokePropertyGet;
    // The entries capture a member pointer and no object, so one table can serve any instance, and
    // the returned pointer stays valid.
    static const DispatchTable table{
        {QStringLiteral("Title"), 1, get, text(&LibraryApp::Title)},
        {QStringLiteral("ProductName"), 2, get, text(&LibraryApp::ProductName)},
        {QStringLiteral("CompanyName"), 3, get, text(&LibraryApp::CompanyName)},
        {QStringLiteral("FileDescription"), 4, get, text(&LibraryApp::FileDescription)},
        {QStringLiteral("LegalCopyright"), 5, get, text(&LibraryApp::LegalCopyright)},
        {QStringLiteral("LegalTrademarks"), 6, get, text(&LibraryApp::LegalTrademarks)},
        {QStringLiteral("Major"), 7, get, number(&LibraryApp::Major)},
        {QStringLiteral("Minor"), 8, get, number(&LibraryApp::Minor)},
        {QStringLiteral("Revision"), 9, get, number(&LibraryApp::Revision)},
        {QStringLiteral("Path"), 10, get, text(&LibraryApp::Path)},
        {QStringLiteral("EXEName"), 11, get, text(&LibraryApp::EXEName)},
    };
    return &table;
}

} // namespace rok2

#pragma once

// The automation surface of the connection broker library, as its callers see
// it. The library is loaded by ProgID through the class factory; callers hold
// these interfaces only.

#include "platform/ado/connection.h"
#include "platform/com/classfactory.h"
#include "platform/com/event.h"
#include "platform/forms/form.h"
#include "platform/vb/err.h"
#include "platform/vb/variant.h"

namespace CorvaneVmDll2 {

inline constexpr char TypeLibName[] = "CorvaneVmDll2";
inline constexpr char TypeLibDescription[] = "Corvane Velmora Connections";
inline constexpr char TypeLibId[] = "{1ECC40CD-D860-11D2-AEBE-0080AD00724A}";
inline constexpr char HelpFile[] = "RokHelp.chm";

inline constexpr char ClsidRokAppUtl[] = "{1ECC40D3-D860-11D2-AEBE-0080AD00724A}";
inline constexpr char IidRokAppUtl[] = "{1ECC40D2-D860-11D2-AEBE-0080AD00724A}";
inline constexpr char ClsidRokCon[] = "{1ECC40CF-D860-11D2-AEBE-0080AD00724A}";
inline constexpr char IidRokCon[] = "{1ECC40CE-D860-11D2-AEBE-0080AD00724A}";
inline constexpr char IidRokConEvents[] = "{1ECC40D1-D860-11D2-AEBE-0080AD00724A}";
inline constexpr char ClsidRokCons[] = "{1ECC40D5-D860-11D2-AEBE-0080AD00724A}";
inline constexpr char IidRokCons[] = "{1ECC40D4-D860-11D2-AEBE-0080AD00724A}";
inline constexpr char GuidErrorSource[] = "{1ECC40D0-D860-11D2-AEBE-0080AD00724A}";

inline constexpr char ProgIdRokAppUtl[] = "CorvaneVmDll2.rokAppUtl";
inline constexpr char ProgIdRokCon[] = "CorvaneVmDll2.RokCon";

enum eErrorSource : int { SourceVbError = 0, SourceAdoErrors = 1 };

// _RokCon with the events of __RokCon: the broker of one connection object.
class IRokCon : public com::Object {
public:
    // The five data members: plain values, no side effects.
    virtual ado::ConnectionPtr Connection() const = 0;
    virtual void setConnection(const ado::ConnectionPtr &connection) = 0;
    virtual std::int32_t ErrNumber() const = 0;
    virtual void setErrNumber(std::int32_t number) = 0;
    virtual QString ErrDescription() const = 0;
    virtual void setErrDescription(const QString &text) = 0;
    virtual QString ErrHelpFile() const = 0;
    virtual void setErrHelpFile(const QString &file) = 0;
    virtual std::int32_t ErrHelpContext() const = 0;
    virtual void setErrHelpContext(std::int32_t context) = 0;

    // Raises Error(fDisplay); fDisplay holds what the handler left in it.
    virtual void RaiseErr(bool &fDisplay) = 0;
    // Raises GetForm(nfrm, frm) with frm empty; Nothing when no handler set
    // it, error 13 when a handler set something that is not a form.
    virtual forms::FormPtr frmForm(QString &nfrm) = 0;

    com::Event<QString &, vb::Variant &> GetForm; // nfrm, frm
    com::Event<bool &> Error;                     // fDisplay
};
using RokConPtr = std::shared_ptr<IRokCon>;

// _RokCons: the registry of brokers, in the order they were added.
class IRokCons : public com::Object {
public:
    virtual RokConPtr Add(const ado::ConnectionPtr &con) = 0;
    // A connection object, a 1-based position or a key; Nothing when absent.
    virtual RokConPtr Item(const vb::Variant &index) const = 0;
    virtual std::int32_t Count() const = 0;
    virtual void Remove(const vb::Variant &index) = 0;
    virtual std::vector<RokConPtr> NewEnum() const = 0;
};
using RokConsPtr = std::shared_ptr<IRokCons>;

// _rokAppUtl: the application object.
class IRokAppUtl : public com::Object {
public:
    // The broker of this connection object, registered on first request;
    // never raises, and leaves the caller's pending error as it was.
    virtual RokConPtr GetRokCon(const ado::ConnectionPtr &con) = 0;
    virtual void RokTerminate() = 0;
};
using RokAppUtlPtr = std::shared_ptr<IRokAppUtl>;

// The application object, created by ProgID through the class factory on
// first use and kept until the process ends (never released during exit,
// when the library may already be gone). A missing library raises 429.
inline RokAppUtlPtr createdRokAppUtl() {
    static auto *app = new RokAppUtlPtr;
    if (!*app) {
        auto created =
            com::query<IRokAppUtl>(com::CreateObject(QString::fromLatin1(ProgIdRokAppUtl)));
        if (!created)
            vb::raiseError(429);
        *app = std::move(created);
    }
    return *app;
}

} // namespace CorvaneVmDll2

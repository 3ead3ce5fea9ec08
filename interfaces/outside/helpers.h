#pragma once

// The helper objects reached by ProgID: literals, joined value lists and
// stored arrays (ValueUtility), text templates (TextFormatter), and the
// field names of a data source's member (FieldNameLister) and the properties
// dialog of a data-access object (PropertiesDialog).

#include "platform/com/classfactory.h"
#include "platform/com/object.h"
#include "platform/vb/err.h"
#include "platform/vb/variant.h"

namespace CorvaneUtil {

inline constexpr char ProgIdValueUtility[] = "CorvaneUtil.ValueUtility";
inline constexpr char ClsidValueUtility[] = "{52B1EB6A-0382-11D2-AD86-0080AD00724A}";
inline constexpr char IidValueUtility[] = "{67D77CF1-7A5A-11D4-B09B-0080AD00724A}";
inline constexpr char ProgIdTextFormatter[] = "CorvaneUtil.TextFormatter";
inline constexpr char ClsidTextFormatter[] = "{D47CEA36-0AB3-499C-B70B-DD59BB47A82F}";
inline constexpr char IidTextFormatter[] = "{D75EAC7B-A0D8-4C65-A508-0AC94F18EA44}";
inline constexpr char ProgIdFieldNameLister[] = "CorvaneUtil.FieldNameLister";
inline constexpr char ClsidFieldNameLister[] = "{8876B2D2-9F14-11D2-AE73-0080AD00724A}";
inline constexpr char IidFieldNameLister[] = "{8876B2D1-9F14-11D2-AE73-0080AD00724A}";
inline constexpr char ProgIdPropertiesDialog[] = "CorvaneUtil.PropertiesDialog";
inline constexpr char ClsidPropertiesDialog[] = "{B8C96E66-6112-11D3-AF5F-0080AD00724A}";
inline constexpr char IidPropertiesDialog[] = "{B8C96E75-6112-11D3-AF5F-0080AD00724A}";

class IValueUtility : public com::Object {
public:
    // s up to its first NUL character.
    virtual QString CutAtNull(QString &s) = 0;
    // v as a literal of the criteria that recordset Find and Filter accept.
    virtual QString SqlLiteral(const vb::Variant &v) = 0;
    // One text holding a (nested) array; SplitArray reads it back.
    virtual QString JoinArray(vb::Variant &a) = 0;
    virtual vb::Variant SplitArray(QString &s) = 0;
    // A value a property bag stores unchanged; ArrayFromStored gives the
    // array back, and a non-array for anything it did not make.
    virtual vb::Variant ArrayToStored(vb::Variant &a) = 0;
    virtual vb::Variant ArrayFromStored(vb::Variant &stored) = 0;
    // v converted to the kind vt. With fKeepEmpty, Null and Empty come back as
    // they are (else Null gives Empty and Empty is converted); with fRaise a
    // failed conversion raises (else it gives Null).
    virtual vb::Variant ConvertToVarType(std::int16_t vt, const vb::Variant &v, bool fKeepEmpty,
                                         bool fRaise) = 0;
    // A locale-independent literal of v, and its value back.
    virtual QString ToLiteral(const vb::Variant &v) = 0;
    virtual vb::Variant FromLiteral(QString &s) = 0;
};
using ValueUtilityPtr = std::shared_ptr<IValueUtility>;

class ITextFormatter : public com::Object {
public:
    virtual void Initialize() = 0;
    // template with each "{n}" replaced by the text of args(n); everything
    // else unchanged.
    virtual QString Format(const QString &templ, const vb::Variant &args) = 0;
};
using TextFormatterPtr = std::shared_ptr<ITextFormatter>;

// The field names of one member of a data source, made anew for each list:
// DataMember is set first, then DataSource, then FieldName is asked from 1
// until it raises. The data source is a data environment (its "object" has
// "Recordsets"(member) and "Connections"(1)) or a recordset itself.
class IFieldNameLister : public com::Object {
public:
    virtual void setDataMember(const QString &member) = 0;
    // Reads the member's fields; raises the data source's error when the
    // member cannot be read (91 for Nothing).
    virtual void setDataSource(const com::ObjectPtr &source) = 0;
    // The name of field i (from 1); raises 9 past the last field.
    virtual QString FieldName(std::int16_t i) = 0;
};
using FieldNameListerPtr = std::shared_ptr<IFieldNameLister>;

class IPropertiesDialog : public com::Object {
public:
    // Shows the dynamic properties of a connection, recordset or field in a
    // modal dialog and returns when the user closes it; obj stays the object
    // it was. Another object raises 13 (type mismatch).
    virtual void Show(com::ObjectPtr &obj) = 0;
};
using PropertiesDialogPtr = std::shared_ptr<IPropertiesDialog>;

// A helper object kept in slot, created by its ProgID on first use. A
// helper library that cannot be loaded raises the creation error (429) at
// that use, and again at the next.
template <class Interface>
Interface &globalHelper(std::shared_ptr<Interface> &slot, const char *progId) {
    if (!slot) {
        slot = com::query<Interface>(com::CreateObject(QString::fromLatin1(progId)));
        if (!slot)
            vb::raiseError(429);
    }
    return *slot;
}

} // namespace CorvaneUtil

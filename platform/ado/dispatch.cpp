// The late-bound members of the data access objects: what a caller holding
// one of them in a Variant reaches by name. Default members have id 0.
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"

namespace ado {

namespace {

using com::argument;
using com::Arguments;
using com::DispatchMember;
using com::InvokeKind;
using com::InvokeMethod;
using com::InvokePropertyGet;
using com::InvokePropertyPut;
using com::InvokePropertyPutRef;
using com::optionalArgument;
using vb::Variant;

// The code behind one member. It is a plain function pointer, so a body cannot capture anything:
// what it works on comes in through the object, the kind of call and the arguments. The unary plus
// before the lambdas below turns them into such pointers.
template <class T> using Body = Variant (*)(T &, InvokeKind, Arguments &);

// Wraps a typed body into a table entry that takes the general com::Object. The cast to T is
// static and checks nothing at run time, so an entry made for T may be called only on an object
// that is a T. The tables below keep to this by using the class whose dispatchTable() returns
// them.
template <class T>
DispatchMember member(const char *name, com::DispId id, int kinds, Body<T> body) {
    // The kinds mask is stored beside the body, which does not test for itself whether a call of
    // that kind is allowed.
    return DispatchMember{QString::fromLatin1(name), id, kinds,
                          [body](com::Object &o, InvokeKind k, Arguments &a) {
                              // The arguments go on by reference, not as a copy, so a body can
                              // write a result back into the list it was given, as Connection's
                              // Execute does with its count.
                              return body(static_cast<T &>(o), k, a);
                          }};
}

// Masks of the kinds of call an entry is declared for. Bodies under Get and Method ignore the kind
// they are handed, since one action serves the entry.
constexpr int Get = InvokePropertyGet;
// Reading and writing share one body, which has to test the kind: on a put it takes the new value
// from argument 0 and returns an empty Variant, otherwise it returns the current value.
constexpr int Let = InvokePropertyGet | InvokePropertyPut;
constexpr int Method = InvokeMethod;

// An optional number argument, or the fallback when it is missing.
int number(const Arguments &a, std::size_t i, int fallback) {
    // Missing and Empty both give the fallback. Anything else is converted, so an explicit 0 stays
    // 0: with a fallback of -1, an argument of 3 gives 3, one of 0 gives 0 and an Empty one gives
    // -1.
    const Variant v = optionalArgument(a, i);
    return v.isMissing() || v.isEmpty() ? fallback : vb::CLng(v);
}

// The counterpart of number() for texts: a missing or Empty argument becomes a null QString, so
// the method that receives it cannot tell the two apart.
QString text(const Arguments &a, std::size_t i) {
    const Variant v = optionalArgument(a, i);
    return v.isMissing() || v.isEmpty() ? QString() : vb::CStr(v);
}

} // namespace

// The table is a local static: it is built on the first call, once even when threads race for it,
// and then shared by all Error objects. The returned pointer therefore stays valid after the
// object is gone, and callers must not delete it. The tables of the other classes work the same
// way. Within a table the ids count up from 0 without gaps or repeats; a new member needs an id of
// its own.
const com::DispatchTable *Error::dispatchTable() const {
    static const com::DispatchTable table{
        member<Error>(
            "Description", 0, Get,
            +[](Error &e, InvokeKind, Arguments &) -> Variant { return e.Description(); }),
        member<Error>(
            "Number", 1, Get,
            +[](Error &e, InvokeKind, Arguments &) -> Variant { return e.Number(); }),
        member<Error>(
            "Source", 2, Get,
            +[](Error &e, InvokeKind, Arguments &) -> Variant { return e.Source(); }),
        member<Error>(
            "NativeError", 3, Get,
            +[](Error &e, InvokeKind, Arguments &) -> Variant { return e.NativeError(); }),
        member<Error>(
            "SQLState", 4, Get,
            +[](Error &e, InvokeKind, Arguments &) -> Variant { return e.SQLState(); }),
        member<Error>(
            "HelpFile", 5, Get,
            +[](Error &e, InvokeKind, Arguments &) -> Variant { return e.HelpFile(); }),
        member<Error>(
            "HelpContext", 6, Get,
            +[](Error &e, InvokeKind, Arguments &) -> Variant { return e.HelpContext(); }),
    };
    return &table;
}

// Item is the default member, so an index applied to the collection itself lands there. Refresh is
// accepted but does nothing, which lets callers that use it run on.
const com::DispatchTable *Errors::dispatchTable() const {
    static const com::DispatchTable table{
        member<Errors>(
            "Item", 0, Get,
            +[](Errors &e, InvokeKind, Arguments &a) -> Variant {
                // The index is converted to a number first, so errors are reached by position and
                // not by name. Positions start at 0; Errors::Item raises adErrItemNotFound for one
                // outside the range.
                return Variant(e.Item(vb::CLng(argument(a, 0))));
            }),
        member<Errors>(
            "Count", 1, Get,
            +[](Errors &e, InvokeKind, Arguments &) -> Variant { return e.Count(); }),
        member<Errors>(
            "Clear", 2, Method,
            +[](Errors &e, InvokeKind, Arguments &) -> Variant {
                e.Clear();
                // A method without a result still has to return something to its caller: a
                // default-constructed Variant.
                return {};
            }),
        member<Errors>(
            "Refresh", 3, Method, +[](Errors &, InvokeKind, Arguments &) -> Variant { return {}; }),
    };
    return &table;
}

// Value is the default member and the one entry here that can be written; name, type and
// attributes are declared for reading alone.
const com::DispatchTable *Property::dispatchTable() const {
    static const com::DispatchTable table{
        member<Property>(
            "Value", 0, Let,
            +[](Property &p, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    // On a put the new value is argument 0, handed on as a Variant without
                    // conversion, because the type it should have is a matter for the property.
                    p.setValue(argument(a, 0));
                    return {};
                }
                return p.Value();
            }),
        member<Property>(
            "Name", 1, Get,
            +[](Property &p, InvokeKind, Arguments &) -> Variant { return p.Name(); }),
        member<Property>(
            "Type", 2, Get,
            +[](Property &p, InvokeKind, Arguments &) -> Variant { return p.Type(); }),
        member<Property>(
            "Attributes", 3, Get,
            +[](Property &p, InvokeKind, Arguments &) -> Variant { return p.Attributes(); }),
    };
    return &table;
}

const com::DispatchTable *Properties::dispatchTable() const {
    static const com::DispatchTable table{
        member<Properties>(
            "Item", 0, Get,
            +[](Properties &p, InvokeKind, Arguments &a) -> Variant {
                // The key stays a Variant, unlike in Errors, where it is forced to a number. A
                // text such as "10" thus reaches Properties::Item as a text, not as position 10.
                return Variant(p.Item(argument(a, 0)));
            }),
        member<Properties>(
            "Count", 1, Get,
            +[](Properties &p, InvokeKind, Arguments &) -> Variant { return p.Count(); }),
        member<Properties>(
            "Refresh", 2, Method,
            +[](Properties &, InvokeKind, Arguments &) -> Variant { return {}; }),
    };
    return &table;
}

// With Value as the default member, reading or assigning a Field object without naming a member
// works on its value. The other properties are declared for reading alone, and the chunk methods
// move long values piece by piece.
const com::DispatchTable *Field::dispatchTable() const {
    static const com::DispatchTable table{
        member<Field>(
            "Value", 0, Let,
            +[](Field &f, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    // No conversion happens here; the field receives the Variant with the type the
                    // caller gave it.
                    f.setValue(argument(a, 0));
                    return {};
                }
                return f.Value();
            }),
        member<Field>(
            "Name", 1, Get, +[](Field &f, InvokeKind, Arguments &) -> Variant { return f.Name(); }),
        member<Field>(
            "Type", 2, Get, +[](Field &f, InvokeKind, Arguments &) -> Variant { return f.Type(); }),
        member<Field>(
            "DefinedSize", 3, Get,
            +[](Field &f, InvokeKind, Arguments &) -> Variant { return f.DefinedSize(); }),
        member<Field>(
            "ActualSize", 4, Get,
            +[](Field &f, InvokeKind, Arguments &) -> Variant { return f.ActualSize(); }),
        member<Field>(
            "Precision", 5, Get,
            +[](Field &f, InvokeKind, Arguments &) -> Variant { return f.Precision(); }),
        member<Field>(
            "NumericScale", 6, Get,
            +[](Field &f, InvokeKind, Arguments &) -> Variant { return f.NumericScale(); }),
        member<Field>(
            "Attributes", 7, Get,
            +[](Field &f, InvokeKind, Arguments &) -> Variant { return f.Attributes(); }),
        member<Field>(
            "OriginalValue", 8, Get,
            +[](Field &f, InvokeKind, Arguments &) -> Variant { return f.OriginalValue(); }),
        member<Field>(
            "UnderlyingValue", 9, Get,
            +[](Field &f, InvokeKind, Arguments &) -> Variant { return f.UnderlyingValue(); }),
        member<Field>(
            "Properties", 10, Get,
            +[](Field &f, InvokeKind, Arguments &) -> Variant { return Variant(f.Properties()); }),
        member<Field>(
            "GetChunk", 11, Method,
            +[](Field &f, InvokeKind, Arguments &a) -> Variant {
                // The length is converted to a number before the call, so a text that holds digits
                // can serve as well.
                return f.GetChunk(vb::CLng(argument(a, 0)));
            }),
        member<Field>(
            "AppendChunk", 12, Method,
            +[](Field &f, InvokeKind, Arguments &a) -> Variant {
                // The chunk is passed on as a Variant, since it may be text or binary data.
                f.AppendChunk(argument(a, 0));
                return {};
            }),
    };
    return &table;
}

// Unlike the tables above, this one can change the collection, through Append and Delete. Refresh
// does nothing here either.
const com::DispatchTable *Fields::dispatchTable() const {
    static const com::DispatchTable table{
        member<Fields>(
            "Item", 0, Get,
            +[](Fields &f, InvokeKind, Arguments &a) -> Variant {
                // The key is passed on unconverted, so Fields::Item sees whether it was given a
                // name or a number.
                return Variant(f.Item(argument(a, 0)));
            }),
        member<Fields>(
            "Count", 1, Get,
            +[](Fields &f, InvokeKind, Arguments &) -> Variant { return f.Count(); }),
        member<Fields>(
            "Append", 2, Method,
            +[](Fields &f, InvokeKind, Arguments &a) -> Variant {
                // Name and type are taken as required arguments, the rest as optional ones.
                // Append("Age", adInteger) thus arrives with a size of 0 and adFldUnspecified as
                // its attributes.
                f.Append(vb::CStr(argument(a, 0)), vb::CLng(argument(a, 1)), number(a, 2, 0),
                         number(a, 3, adFldUnspecified), optionalArgument(a, 4, Variant()));
                return {};
            }),
        member<Fields>(
            "Delete", 3, Method,
            +[](Fields &f, InvokeKind, Arguments &a) -> Variant {
                // Takes the same kind of key as Item, again without converting it.
                f.Delete(argument(a, 0));
                return {};
            }),
        member<Fields>(
            "Refresh", 4, Method, +[](Fields &, InvokeKind, Arguments &) -> Variant { return {}; }),
    };
    return &table;
}

// ConnectionString is the default member, so a Connection used where a plain value is expected
// yields its connection string.
const com::DispatchTable *Connection::dispatchTable() const {
    static const com::DispatchTable table{
        member<Connection>(
            "ConnectionString", 0, Let,
            +[](Connection &c, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    c.setConnectionString(vb::CStr(argument(a, 0)));
                    return {};
                }
                return c.ConnectionString();
            }),
        member<Connection>(
            "Open", 1, Method,
            +[](Connection &c, InvokeKind, Arguments &a) -> Variant {
                // All four arguments may be left out. The three texts then arrive as null strings
                // and the options as -1, which leaves it to Connection::Open to fall back on what
                // was set earlier through the properties.
                c.Open(text(a, 0), text(a, 1), text(a, 2), number(a, 3, -1));
                return {};
            }),
        member<Connection>(
            "Close", 2, Method,
            +[](Connection &c, InvokeKind, Arguments &) -> Variant {
                c.Close();
                return {};
            }),
        member<Connection>(
            "Execute", 3, Method,
            +[](Connection &c, InvokeKind, Arguments &a) -> Variant {
                // Execute reports its count through a pointer, which a late-bound caller cannot
                // supply. The count is collected in this local variable and copied to the argument
                // list after the call; if Execute throws, the caller's argument keeps its old
                // value.
                std::int32_t affected = 0;
                // Argument 1 is skipped when the inputs are read, because it serves for output
                // alone. The options are argument 2, not 1, and become -1 when left out.
                RecordsetPtr rs = c.Execute(vb::CStr(argument(a, 0)), &affected, number(a, 2, -1));
                if (a.size() > 1 && !a[1].isMissing())
                    a[1] = Variant(affected);
                // Only now is the recordset wrapped for the caller. The size test above comes
                // before a[1] is touched, as a call with just the command text has one argument; a
                // call that leaves the second of three arguments out has a size of 3, and there
                // isMissing() prevents the write.
                return Variant(rs);
            }),
        member<Connection>(
            "BeginTrans", 4, Method,
            +[](Connection &c, InvokeKind, Arguments &) -> Variant { return c.BeginTrans(); }),
        member<Connection>(
            "CommitTrans", 5, Method,
            +[](Connection &c, InvokeKind, Arguments &) -> Variant {
                // Unlike BeginTrans, which hands back the value it gets from the connection,
                // commit and rollback return an empty Variant.
                c.CommitTrans();
                return {};
            }),
        member<Connection>(
            "RollbackTrans", 6, Method,
            +[](Connection &c, InvokeKind, Arguments &) -> Variant {
                c.RollbackTrans();
                return {};
            }),
        member<Connection>(
            "OpenSchema", 7, Method,
            +[](Connection &c, InvokeKind, Arguments &a) -> Variant {
                // The kind of schema is required and converted to a number; the restrictions are
                // optional and go on as a Variant, since they are usually an array.
                return Variant(
                    c.OpenSchema(vb::CLng(argument(a, 0)), optionalArgument(a, 1, Variant())));
            }),
        member<Connection>(
            "State", 8, Get,
            +[](Connection &c, InvokeKind, Arguments &) -> Variant { return c.State(); }),
        member<Connection>(
            "Mode", 9, Let,
            +[](Connection &c, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    // Numeric properties go through CLng and textual ones through CStr before the
                    // typed setter is called, so a conversion error is raised before the
                    // connection has changed.
                    c.setMode(vb::CLng(argument(a, 0)));
                    return {};
                }
                return c.Mode();
            }),
        member<Connection>(
            "CursorLocation", 10, Let,
            +[](Connection &c, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    c.setCursorLocation(vb::CLng(argument(a, 0)));
                    return {};
                }
                return c.CursorLocation();
            }),
        member<Connection>(
            "Provider", 11, Let,
            +[](Connection &c, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    c.setProvider(vb::CStr(argument(a, 0)));
                    return {};
                }
                return c.Provider();
            }),
        member<Connection>(
            "DefaultDatabase", 12, Let,
            +[](Connection &c, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    c.setDefaultDatabase(vb::CStr(argument(a, 0)));
                    return {};
                }
                return c.DefaultDatabase();
            }),
        member<Connection>(
            "Errors", 13, Get,
            +[](Connection &c, InvokeKind, Arguments &) -> Variant { return Variant(c.Errors()); }),
        member<Connection>(
            "Properties", 14, Get,
            +[](Connection &c, InvokeKind, Arguments &) -> Variant {
                return Variant(c.Properties());
            }),
        member<Connection>(
            "Version", 15, Get,
            +[](Connection &c, InvokeKind, Arguments &) -> Variant { return c.Version(); }),
    };
    return &table;
}

// Fields is the default member, which is what makes rs("Name") work. The EOF entry calls EOF_,
// because EOF is a macro of the C standard library and cannot serve as a method name once that
// header is included.
const com::DispatchTable *Recordset::dispatchTable() const {
    // The bookmark at position i, or adBookmarkCurrent when it is missing. Only a missing argument
    // is replaced; unlike in number(), an Empty one goes through as it is. Being static, this
    // helper can be used by the lambdas below without a capture, which they could not have as
    // plain function pointers.
    static const auto bookmarkOr = [](const Arguments &a, std::size_t i) {
        const Variant v = optionalArgument(a, i);
        // The enumerator is cast to a 32-bit integer so that the Variant holds an ordinary number.
        return v.isMissing() ? Variant(std::int32_t(adBookmarkCurrent)) : v;
    };
    static const com::DispatchTable table{
        member<Recordset>(
            "Fields", 0, Get,
            +[](Recordset &r, InvokeKind, Arguments &a) -> Variant {
                // rs(name) reaches the field through the default member.
                if (!a.empty())
                    return Variant(r.Fields()->Item(a[0]));
                // Without an argument the caller gets the collection itself and can go on to its
                // Count or Item.
                return Variant(r.Fields());
            }),
        member<Recordset>(
            "Open", 1, Method,
            +[](Recordset &r, InvokeKind, Arguments &a) -> Variant {
                // Source and connection are passed on even when missing, so that Recordset::Open
                // can tell an argument left out from one given. Cursor type, lock type and options
                // become -1 in that case; Open("T", c) arrives with three times -1.
                r.Open(optionalArgument(a, 0), optionalArgument(a, 1), number(a, 2, -1),
                       number(a, 3, -1), number(a, 4, -1));
                return {};
            }),
        member<Recordset>(
            "Close", 2, Method,
            +[](Recordset &r, InvokeKind, Arguments &) -> Variant {
                r.Close();
                return {};
            }),
        member<Recordset>(
            "MoveFirst", 3, Method,
            +[](Recordset &r, InvokeKind, Arguments &) -> Variant {
                r.MoveFirst();
                return {};
            }),
        member<Recordset>(
            "MoveLast", 4, Method,
            +[](Recordset &r, InvokeKind, Arguments &) -> Variant {
                r.MoveLast();
                return {};
            }),
        member<Recordset>(
            "MoveNext", 5, Method,
            +[](Recordset &r, InvokeKind, Arguments &) -> Variant {
                r.MoveNext();
                return {};
            }),
        member<Recordset>(
            "MovePrevious", 6, Method,
            +[](Recordset &r, InvokeKind, Arguments &) -> Variant {
                r.MovePrevious();
                return {};
            }),
        member<Recordset>(
            "Move", 7, Method,
            +[](Recordset &r, InvokeKind, Arguments &a) -> Variant {
                // The number of rows is required. Move(2) counts from the current row, since the
                // start falls back to adBookmarkCurrent.
                r.Move(vb::CLng(argument(a, 0)), bookmarkOr(a, 1));
                return {};
            }),
        member<Recordset>(
            "Find", 8, Method,
            +[](Recordset &r, InvokeKind, Arguments &a) -> Variant {
                // By default no rows are skipped and the search runs forward. The start is handed
                // on as it came, without bookmarkOr, so Recordset::Find has to deal with a missing
                // one itself.
                r.Find(vb::CStr(argument(a, 0)), number(a, 1, 0), number(a, 2, adSearchForward),
                       optionalArgument(a, 3));
                return {};
            }),
        member<Recordset>(
            "AddNew", 9, Method,
            +[](Recordset &r, InvokeKind, Arguments &a) -> Variant {
                // Field list and values are both optional and go on unconverted, as each may be a
                // single item or an array. Update takes the same pair.
                r.AddNew(optionalArgument(a, 0), optionalArgument(a, 1));
                return {};
            }),
        member<Recordset>(
            "Update", 10, Method,
            +[](Recordset &r, InvokeKind, Arguments &a) -> Variant {
                r.Update(optionalArgument(a, 0), optionalArgument(a, 1));
                return {};
            }),
        member<Recordset>(
            "CancelUpdate", 11, Method,
            +[](Recordset &r, InvokeKind, Arguments &) -> Variant {
                r.CancelUpdate();
                return {};
            }),
        member<Recordset>(
            "Delete", 12, Method,
            +[](Recordset &r, InvokeKind, Arguments &a) -> Variant {
                // Without an argument just the current row is affected. Resync below differs: its
                // default is adAffectAll.
                r.Delete(number(a, 0, adAffectCurrent));
                return {};
            }),
        member<Recordset>(
            "Requery", 13, Method,
            +[](Recordset &r, InvokeKind, Arguments &a) -> Variant {
                r.Requery(number(a, 0, -1));
                return {};
            }),
        member<Recordset>(
            "Resync", 14, Method,
            +[](Recordset &r, InvokeKind, Arguments &a) -> Variant {
                // Left without arguments, this covers all rows and refreshes all values, because
                // both fallbacks are the widest choice.
                r.Resync(number(a, 0, adAffectAll), number(a, 1, adResyncAllValues));
                return {};
            }),
        member<Recordset>(
            "Cancel", 15, Method,
            +[](Recordset &r, InvokeKind, Arguments &) -> Variant {
                r.Cancel();
                return {};
            }),
        member<Recordset>(
            "Clone", 16, Method,
            +[](Recordset &r, InvokeKind, Arguments &a) -> Variant {
                // A clone asked for without a lock type gets adLockUnspecified, not a lock type
                // chosen here.
                return Variant(r.Clone(number(a, 0, adLockUnspecified)));
            }),
        member<Recordset>(
            "Supports", 17, Method,
            +[](Recordset &r, InvokeKind, Arguments &a) -> Variant {
                return r.Supports(vb::CLng(argument(a, 0)));
            }),
        member<Recordset>(
            "BOF", 18, Get,
            +[](Recordset &r, InvokeKind, Arguments &) -> Variant { return r.BOF(); }),
        member<Recordset>(
            "EOF", 19, Get,
            +[](Recordset &r, InvokeKind, Arguments &) -> Variant { return r.EOF_(); }),
        member<Recordset>(
            "Bookmark", 20, Let,
            +[](Recordset &r, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    // A bookmark is passed back in the form in which it was read, as a Variant,
                    // since its content means something to the recordset alone.
                    r.setBookmark(argument(a, 0));
                    return {};
                }
                return r.Bookmark();
            }),
        member<Recordset>(
            "AbsolutePosition", 21, Let,
            +[](Recordset &r, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    r.setAbsolutePosition(vb::CLng(argument(a, 0)));
                    return {};
                }
                return r.AbsolutePosition();
            }),
        member<Recordset>(
            "RecordCount", 22, Get,
            +[](Recordset &r, InvokeKind, Arguments &) -> Variant { return r.RecordCount(); }),
        member<Recordset>(
            "EditMode", 23, Get,
            +[](Recordset &r, InvokeKind, Arguments &) -> Variant { return r.EditMode(); }),
        member<Recordset>(
            "Status", 24, Get,
            +[](Recordset &r, InvokeKind, Arguments &) -> Variant { return r.Status(); }),
        member<Recordset>(
            "State", 25, Get,
            +[](Recordset &r, InvokeKind, Arguments &) -> Variant { return r.State(); }),
        member<Recordset>(
            "Filter", 26, Let,
            +[](Recordset &r, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    // A filter can be a criterion text, a number or an array of bookmarks, so it
                    // must not be turned into text here. Sort, next, is always a text and is
                    // converted.
                    r.setFilter(argument(a, 0));
                    return {};
                }
                return r.Filter();
            }),
        member<Recordset>(
            "Sort", 27, Let,
            +[](Recordset &r, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    r.setSort(vb::CStr(argument(a, 0)));
                    return {};
                }
                return r.Sort();
            }),
        member<Recordset>(
            "Source", 28, Let,
            +[](Recordset &r, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    // Kept as a Variant because a source need not be a text; it can be an object
                    // as well.
                    r.setSource(argument(a, 0));
                    return {};
                }
                return r.Source();
            }),
        member<Recordset>(
            "ActiveConnection", 29, Let | InvokePropertyPutRef,
            +[](Recordset &r, InvokeKind k, Arguments &a) -> Variant {
                // This entry also takes assignments by reference (Set), so it tests for "not a
                // read". A test for InvokePropertyPut, as in the other bodies, would let a Set
                // fall through to the read and lose the new connection without an error.
                if (k != InvokePropertyGet) {
                    r.setActiveConnection(argument(a, 0));
                    return {};
                }
                return r.ActiveConnection();
            }),
        member<Recordset>(
            "CursorType", 30, Let,
            +[](Recordset &r, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    // This and the numeric properties that follow convert with CLng; whether a
                    // value is allowed in the recordset's present state is left to the setter.
                    r.setCursorType(vb::CLng(argument(a, 0)));
                    return {};
                }
                return r.CursorType();
            }),
        member<Recordset>(
            "LockType", 31, Let,
            +[](Recordset &r, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    r.setLockType(vb::CLng(argument(a, 0)));
                    return {};
                }
                return r.LockType();
            }),
        member<Recordset>(
            "CursorLocation", 32, Let,
            +[](Recordset &r, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    r.setCursorLocation(vb::CLng(argument(a, 0)));
                    return {};
                }
                return r.CursorLocation();
            }),
        member<Recordset>(
            "CacheSize", 33, Let,
            +[](Recordset &r, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    r.setCacheSize(vb::CLng(argument(a, 0)));
                    return {};
                }
                return r.CacheSize();
            }),
        member<Recordset>(
            "MaxRecords", 34, Let,
            +[](Recordset &r, InvokeKind k, Arguments &a) -> Variant {
                if (k == InvokePropertyPut) {
                    r.setMaxRecords(vb::CLng(argument(a, 0)));
                    return {};
                }
                return r.MaxRecords();
            }),
        member<Recordset>(
            "Properties", 35, Get,
            +[](Recordset &r, InvokeKind, Arguments &) -> Variant {
                return Variant(r.Properties());
            }),
        member<Recordset>(
            "CompareBookmarks", 36, Method,
            +[](Recordset &r, InvokeKind, Arguments &a) -> Variant {
                // Both bookmarks are required here, with no fallback to the current row as in
                // Move.
                return r.CompareBookmarks(argument(a, 0), argument(a, 1));
            }),
    };
    return &table;
}

} // namespace ado

/*
 * Checks and stores the settings of a data format and offers them to late-bound callers. The
 * numeric setters raise 380 before they store, so a refused value leaves the old one in place. Two
 * helpers turn a getter and a setter into one table entry whose lambda reads or writes depending
 * on the kind of call. Late-bound writes use the same setters as C++ callers and so meet the same
 * range checks.
 */
#include "platform/com/stddataformat.h"

#include "platform/com/dispatch.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

namespace com {

void StdDataFormat::setType(int type) {
    // The test relies on the FormatType values running without a gap from fmtGeneral to fmtBytes;
    // a type added at either end needs a new bound here.
    if (type < fmtGeneral || type > fmtBytes)
        vb::raiseError(380);
    m_type = type;
}

void StdDataFormat::setFirstDayOfWeek(int day) {
    if (day < 0 || day > 7)
        vb::raiseError(380);
    m_firstDayOfWeek = day;
}

void StdDataFormat::setFirstWeekOfYear(int rule) {
    if (rule < 0 || rule > 3)
        vb::raiseError(380);
    m_firstWeekOfYear = rule;
}

namespace {

// The cast is unchecked. It holds because the functions that use it belong to the table that a
// StdDataFormat itself returns.
StdDataFormat &self(Object &o) {
    return static_cast<StdDataFormat &>(o);
}

// A property of a variant value: get, let and set.
DispatchMember valueMember(const char *name, DispId id,
                           const vb::Variant &(StdDataFormat::*get)() const,
                           void (StdDataFormat::*set)(const vb::Variant &)) {
    return {QString::fromLatin1(name), id,
            InvokePropertyGet | InvokePropertyPut | InvokePropertyPutRef,
            [get, set](Object &o, InvokeKind kind, Arguments &args) -> vb::Variant {
                // The dispatcher has already compared the kind with the member's kinds, so
                // whatever is not a get here is a let or a set, with the new value as argument 0.
                if (kind == InvokePropertyGet)
                    return (self(o).*get)();
                (self(o).*set)(argument(args, 0));
                return {};
            }};
}

DispatchMember longMember(const char *name, DispId id, int (StdDataFormat::*get)() const,
                          void (StdDataFormat::*set)(int)) {
    // InvokePropertyPutRef is left out, so assigning a number with Set raises 438 before the
    // lambda runs.
    return {QString::fromLatin1(name), id, InvokePropertyGet | InvokePropertyPut,
            [get, set](Object &o, InvokeKind kind, Arguments &args) -> vb::Variant {
                if (kind == InvokePropertyGet)
                    return std::int32_t((self(o).*get)());
                (self(o).*set)(vb::CLng(argument(args, 0)));
                return {};
            }};
}

} // namespace

const DispatchTable *StdDataFormat::dispatchTable() const {
    // One table serves all instances; it is built on the first call.
    static const DispatchTable table{
        longMember("Type", DispIdType, &StdDataFormat::Type, &StdDataFormat::setType),
        {QStringLiteral("Format"), DispIdFormat, InvokePropertyGet | InvokePropertyPut,
         [](Object &o, InvokeKind kind, Arguments &args) -> vb::Variant {
             if (kind == InvokePropertyGet)
                 return self(o).Format();
             self(o).setFormat(vb::CStr(argument(args, 0)));
             return {};
         }},
        valueMember("TrueValue", DispIdTrueValue, &StdDataFormat::TrueValue,
                    &StdDataFormat::setTrueValue),
        valueMember("FalseValue", DispIdFalseValue, &StdDataFormat::FalseValue,
                    &StdDataFormat::setFalseValue),
        valueMember("NullValue", DispIdNullValue, &StdDataFormat::NullValue,
                    &StdDataFormat::setNullValue),
        longMember("FirstDayOfWeek", DispIdFirstDayOfWeek, &StdDataFormat::FirstDayOfWeek,
                   &StdDataFormat::setFirstDayOfWeek),
        longMember("FirstWeekOfYear", DispIdFirstWeekOfYear, &StdDataFormat::FirstWeekOfYear,
                   &StdDataFormat::setFirstWeekOfYear),
    };
    return &table;
}

} // namespace com

/*
 * Serves a library of controls with variant array handling, the search for the data table behind a
 * control, a test for Boolean-like values and the handing down of help ids. The late-bound
 * searches are chains of readMember and objectOf, in which a failed step becomes null and ends the
 * chain without an error. AppendToArray and ByteSlice instead let their errors reach the caller.
 * The only state kept is the help file name, one per thread, which InheritHelpIds may replace as a
 * side effect.
 */
#include "rok2/foundation/arrayhelpers.h"

#include "platform/com/dispatch.h"
#include "platform/forms/form.h"
#include "platform/forms/usercontrol.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/dvw.h"

#include <QWidget>

#include <optional>

namespace basZebGrid {

namespace {

// A late-bound property read that swallows its failure, leaving the pending
// error of the caller as it was.
std::optional<vb::Variant> readMember(const com::ObjectPtr &object, QStringView name) {
    if (!object)
        return std::nullopt;
    try {
        return com::callByName(object, name, com::InvokePropertyGet);
    } catch (...) {
        return std::nullopt;
    }
}

// Lets reads be nested: a failed read or a value that is no object becomes null, which readMember
// answers with nothing.
com::ObjectPtr objectOf(const std::optional<vb::Variant> &value) {
    return value && value->isObject() ? value->object() : nullptr;
}

std::uint8_t toByte(const vb::Variant &value) {
    // Converted to a 32-bit number first so that the range can be tested: -1 and 256 raise 6
    // instead of wrapping to 255 and 0.
    const std::int32_t n = vb::CLng(value);
    if (n < 0 || n > 255)
        vb::raiseError(6);
    return std::uint8_t(n);
}

// value converted for an element of an array of the given kind.
vb::Variant asElement(vb::VbVarType elementType, const vb::Variant &value) {
    switch (elementType) {
    case vb::vbVariant:
        return value;
    case vb::vbString:
        return vb::CStr(value);
    case vb::vbInteger:
        return vb::CInt(value);
    case vb::vbLong:
        return vb::CLng(value);
    case vb::vbSingle:
        return vb::CSng(value);
    case vb::vbDouble:
        return vb::CDbl(value);
    case vb::vbCurrency:
        return vb::CCur(value);
    case vb::vbDate:
        return vb::CDate(value);
    case vb::vbBoolean:
        return vb::CBool(value);
    case vb::vbByte:
        return toByte(value);
    default:
        // Element types without a case above cannot be appended to, and raise a type mismatch.
        vb::raiseError(13);
    }
}

constexpr auto ByteArrayType = vb::VbVarType(vb::vbArray | vb::vbByte);

thread_local QString libraryHelpFile;

} // namespace

void AppendToArray(vb::Variant &arr, const vb::Variant &value) {
    // The value is converted before the array grows, so that a value the
    // array cannot hold leaves the array as it was.
    // What an assignment without Set stores: an object gives its default
    // value.
    const vb::Variant plain = vb::defaultValue(value);
    if (!arr.isArray()) {
        arr = vb::Variant::array({plain}, 1);
        return;
    }
    if (arr.dimensions() != 1)
        vb::raiseError(9);
    if (!arr.safeArray()) { // a byte array held as bytes
        // The bytes are changed in a copy, so a value refused by toByte leaves arr untouched.
        QByteArray bytes = arr.bytes();
        bytes.append(char(toByte(plain)));
        arr = vb::Variant::fromBytes(std::move(bytes));
        return;
    }
    const vb::Variant element = asElement(arr.safeArray()->elementType, plain);
    // An array with bounds 0 to 2 grows to 0 to 3, and the new element goes to index 3.
    const std::int32_t upper = arr.uBound() + 1;
    arr.redimPreserve(upper);
    arr.at(upper) = element;
}

std::int32_t ArrayCount(const vb::Variant &arr) {
    if (!arr.isArray())
        return 0;
    try {
        // Computed in 64 bits because the difference of two extreme bounds does not fit in 32.
        // Bounds 0 to -1 give 0.
        const std::int64_t count = std::int64_t(arr.uBound()) - arr.lBound() + 1;
        return std::int32_t(std::max<std::int64_t>(0, count));
    } catch (...) {
        // An array whose bounds cannot be read counts as having no elements.
        return 0;
    }
}

std::shared_ptr<CorvaneVm2::dvw> AsDvw(const com::ObjectPtr &obj) {
    if (!obj)
        return nullptr;
    // The object itself is tried before its "object" member, so a table passed directly needs no
    // late-bound read.
    if (auto table = com::query<CorvaneVm2::dvw>(obj))
        return table;
    return com::query<CorvaneVm2::dvw>(objectOf(readMember(obj, u"object")));
}

std::shared_ptr<CorvaneVm2::dvw> FindBoundDvw(const com::ObjectPtr &ctl, bool fContainer) {
    // A data source that cannot be read counts as one: the control is bound
    // somewhere, only not to a data table named by its DataMember.
    bool hasSource = true;
    // A text counts as a source when it is not empty, an object when it is not Nothing; other
    // values, such as Empty, mean there is none.
    if (const auto source = readMember(ctl, u"DataSource")) {
        if (source->isString())
            hasSource = !source->stringRef().isEmpty();
        else
            hasSource = source->isObject() && !source->isNothing();
    }

    QString dataMember;
    if (const auto member = readMember(ctl, u"DataMember")) {
        try {
            dataMember = vb::CStr(*member);
        } catch (...) {
            // A DataMember that has no text form, such as Null, is treated as no name, which leads
            // to the container walk below.
            dataMember.clear();
        }
    }

    if (!dataMember.isEmpty() && !fContainer && !hasSource) {
        // The path is Parent, then its Controls, then Item with the DataMember as key. A failure
        // at any step ends the search without trying the containers.
        const com::ObjectPtr controls =
            objectOf(readMember(objectOf(readMember(ctl, u"Parent")), u"Controls"));
        if (!controls)
            return nullptr;
        try {
            return AsDvw(
                objectOf(com::callByName(controls, u"Item", com::InvokePropertyGet, {dataMember})));
        } catch (...) {
            return nullptr;
        }
    }

    // Containers nest only a few levels; the bound stops a chain that a
    // faulty host made circular.
    com::ObjectPtr container = objectOf(readMember(ctl, u"Container"));
    // The walk begins at the control's container, so a data table passed as ctl does not find
    // itself.
    for (int depth = 0; container && depth < 256; ++depth) {
        if (auto table = AsDvw(container))
            return table;
        container = objectOf(readMember(container, u"Container"));
    }
    return nullptr;
}

bool IsBooleanValue(const vb::Variant &value) {
    bool result = value.varType() == vb::vbBoolean;
    if (!result) {
        try {
            (void)vb::CBool(value);
            // "True" converts and is not numeric, so it passes; "12" converts too but is numeric,
            // so it does not. Null fails the conversion and lands in the catch.
            result = !vb::IsNumeric(value);
        } catch (...) {
            result = false;
        }
    }
    // This also wipes an error that was pending before the call, so a caller that still needs it
    // must save it first.
    vb::Err().Clear();
    return result;
}

void InheritHelpIds(const com::ObjectPtr &extender, QWidget *control) {
    auto readId = [](const com::ObjectPtr &object, QStringView name) -> std::optional<qint32> {
        const auto value = readMember(object, name);
        if (!value)
            return std::nullopt;
        try {
            return vb::CLng(*value);
        } catch (...) {
            return std::nullopt;
        }
    };

    const auto whatsThis = readId(extender, u"WhatsThisHelpID");
    const auto context = readId(extender, u"HelpContextID");
    const auto parent = com::query<forms::Form>(objectOf(readMember(extender, u"Parent")));
    const qint32 whatsThisId = whatsThis.value_or(0);
    qint32 contextId = context.value_or(0);

    // The optionals tell whether the reads worked, not whether the ids are set: an id of 0 still
    // passes. This block stands before the null test of control, so the help file is taken over
    // even without a widget.
    if (whatsThis && context && parent) {
        if (const auto helpFile = readMember(parent, u"HelpFile")) {
            try {
                setLibraryHelpFile(vb::CStr(*helpFile));
            } catch (...) {
            }
        }
        if (contextId == 0)
            contextId = readId(parent, u"HelpContextID").value_or(0);
    }

    if (!control)
        return;
    // A control that a host sited inside this one is no constituent: it has
    // its own extender and its own ids.
    auto sitedBelow = [control](QWidget *w) {
        // Climbs from the widget itself up to, but not including, control. A sited user control on
        // the way excludes both itself and everything inside it.
        for (; w && w != control; w = w->parentWidget()) {
            auto *user = dynamic_cast<forms::UserControl *>(w);
            if (user && user->Extender())
                return true;
        }
        return false;
    };
    const QList<QWidget *> children = control->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (sitedBelow(child))
            continue;
        // Written even when the ids are 0, so that values from an earlier call do not linger.
        child->setProperty(WhatsThisHelpIdProperty, whatsThisId);
        child->setProperty(HelpContextIdProperty, contextId);
    }
}

QString LibraryHelpFile() {
    return libraryHelpFile;
}

void setLibraryHelpFile(const QString &file) {
    libraryHelpFile = file;
}

void NoOperation(const QString &text) {
    Q_UNUSED(text);
}

vb::Variant ByteSlice(const vb::Variant &data, std::int32_t start, std::int32_t count) {
    if (data.varType() != ByteArrayType)
        return {};
    // Held in 64 bits so that the differences with start below cannot overflow.
    const std::int64_t lower = data.lBound();
    const std::int64_t upper = data.uBound();
    std::int64_t n = count;
    // With bounds 0 to 9, start 7 and count 5, only 10 - 7 = 3 bytes remain.
    if (upper + 1 - start < n)
        n = upper + 1 - start;
    // Tested before the lower bound, so a count of 0 or less gives an empty array even when start
    // lies below it.
    if (n <= 0)
        return vb::Variant::fromBytes(QByteArray());
    if (start < lower)
        vb::raiseError(9);

    // Turns an index into a position from zero: with lower bound 1, start 3 is offset 2.
    const std::int64_t offset = start - lower;
    // A byte array has two storage forms. The slice keeps the form of its source, because only the
    // safe array carries a lower bound of its own.
    if (const vb::SafeArray *source = data.safeArray()) {
        vb::SafeArray slice;
        slice.elementType = vb::vbByte;
        slice.lowerBounds = {std::int32_t(lower)};
        slice.counts = {std::int32_t(n)};
        slice.items.assign(source->items.begin() + offset, source->items.begin() + offset + n);
        return vb::Variant(std::move(slice));
    }
    return vb::Variant::fromBytes(data.bytes().mid(qsizetype(offset), qsizetype(n)));
}

} // namespace basZebGrid

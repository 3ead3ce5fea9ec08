// The data table's settings in its container's property bag: the scalar
// keys and the ten per-column arrays, one stored value each.

#include "platform/com/stddataformat.h"
#include "platform/forms/propertybag.h"
#include "platform/forms/screen.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/outsidehelpers.h"

namespace CorvaneVm2 {

namespace {

// Carries the control's settings between its fields and a property bag. ReadProperties takes the
// keys as a chain of guarded steps and stops at the first one the error handler answers with
// leave, while WriteProperties swallows the failure of a write and goes on to the next. Column
// values travel as parallel arrays in which slot n belongs to column n + 1, so reading an array
// also creates the columns it finds missing. The numbers of this enum only pick a case in the two
// switches; the bag knows the arrays by name, and the numbers are not stored.
enum ColumnArray : int {
    Fields = 0,
    ListFields,
    Captions,
    Widths,
    ForeignForms,
    ForeignGrids,
    ForeignBoundColumns,
    ForeignListFields,
    Options,
    DataFormats,
};

// The default of the array keys on both sides, so that a key never written and a table saved
// without columns read as the same value.
const vb::Variant Null{vb::Null};

// The order of the seven elements is the stored form: applyFormatArray finds them by position
// alone. Moving one here without moving it there would put stored values into the wrong setting.
vb::Variant formatArray(const com::StdDataFormat &f) {
    return vb::Variant::array({f.FalseValue(), std::int32_t(f.FirstDayOfWeek()),
                               std::int32_t(f.FirstWeekOfYear()), f.Format(), f.NullValue(),
                               f.TrueValue(), std::int32_t(f.Type())});
}

// Takes the elements by their distance from the lower bound and accepts an array that is too
// short. With bounds 0 to 3 the first four settings are applied, and the null value, the true
// value and the type keep what they had. The bounds are read unguarded, so the caller checks
// isArray first.
void applyFormatArray(com::StdDataFormat &f, const vb::Variant &a) {
    const std::int32_t lower = a.lBound(), upper = a.uBound();
    // Each element is guarded by itself: one that cannot be converted leaves its own setting
    // unchanged and does not stop those after it.
    auto element = [&](int i, const std::function<void(const vb::Variant &)> &set) {
        if (lower + i <= upper)
            vb::resumeNext([&] { set(a.at(lower + i)); });
    };
    element(0, [&](const vb::Variant &v) { f.setFalseValue(v); });
    element(1, [&](const vb::Variant &v) { f.setFirstDayOfWeek(vb::CLng(v)); });
    element(2, [&](const vb::Variant &v) { f.setFirstWeekOfYear(vb::CLng(v)); });
    element(3, [&](const vb::Variant &v) { f.setFormat(vb::CStr(v)); });
    element(4, [&](const vb::Variant &v) { f.setNullValue(v); });
    element(5, [&](const vb::Variant &v) { f.setTrueValue(v); });
    element(6, [&](const vb::Variant &v) { f.setType(vb::CLng(v)); });
}

} // namespace

// Spreads one stored array over the columns, element k going to column k + 1. The read from the
// bag is unguarded, so its failure reaches the step in ReadProperties and can be retried; failures
// after it are swallowed, and the error state found on entry is put back.
void dvw::ReadColumnArray(forms::PropertyBag &bag, int index, const QString &key) {
    const vb::ErrInfo before = vb::Err().info();
    vb::Variant stored = bag.ReadProperty(key, Null);
    vb::Variant a;
    // A stored value that cannot be turned back into an array leaves the variant empty, and the
    // check below then leaves the columns as they are.
    vb::resumeNext([&] { a = rok2::valueUtility().ArrayFromStored(stored); });
    if (!a.isArray()) {
        vb::Err().set(before);
        return;
    }
    // Starting from -1 means that the loop does not run when the upper bound cannot be read.
    std::int32_t upper = -1;
    vb::resumeNext([&] { upper = a.uBound(); });
    for (std::int32_t k = 0; k <= upper; ++k) {
        // The guard covers a single element, so a bad value costs one column one property and the
        // later elements still reach their own columns.
        vb::resumeNext([&] {
            const vb::Variant &e = a.at(a.lBound() + k);
            ColumnPtr column;
            // An array longer than the columns read so far adds the rest: with three fields and
            // five captions, columns 4 and 5 are created while the captions are read.
            if (mColumns->Exists(k + 1)) {
                column = mColumns->Item(k + 1);
            } else {
                column = std::make_shared<Column>();
                // Only the Fields array holds field names, so a column added by another array is
                // passed on with an empty string here.
                mColumns->Add(column, {}, index == Fields ? vb::CStr(e) : QString());
            }
            switch (index) {
            case Fields:
                column->setFieldName(vb::CStr(e));
                break;
            case ListFields:
                column->setDisplayFieldName(vb::CStr(e));
                break;
            case Captions:
                column->setCaption(vb::CStr(e));
                break;
            case Widths:
                column->setWidth(vb::CLng(e));
                break;
            case ForeignForms:
                column->setForeignFormName(vb::CStr(e));
                break;
            case ForeignGrids:
                column->setForeignDvwName(vb::CStr(e));
                break;
            case ForeignBoundColumns:
                column->setForeignFieldName(vb::CStr(e));
                break;
            case ForeignListFields:
                column->setForeignDisplayFieldName(vb::CStr(e));
                break;
            case Options:
                column->setOptions(vb::CInt(e));
                break;
            case DataFormats:
                // An entry that is not an array leaves the column's format untouched.
                if (e.isArray())
                    applyFormatArray(*column->DataFormat(), e);
                break;
            default:
                break;
            }
        });
    }
    vb::Err().set(before);
}

// Builds one array with a slot for each column and stores it under the key. An error raised here
// leaves this key unwritten, and WriteProperties goes on with the next array.
void dvw::WriteColumnArrays(forms::PropertyBag &bag, const QString &key, int index) {
    if (mColumns->Count() == 0) {
        bag.WriteProperty(key, Null, Null);
        return;
    }
    std::vector<vb::Variant> items(std::size_t(mColumns->Count()));
    for (const ColumnPtr &c : mColumns->NewEnum()) {
        // The slot comes from the column's own index, not from the order of enumeration. Among
        // three columns index 3 fills slot 2, while index 4 fails the check below; index 0 becomes
        // a huge unsigned number and fails it too, so nothing is written outside the vector.
        const std::size_t at = std::size_t(c->Index() - 1);
        if (at >= items.size())
            vb::raiseError(9);
        switch (index) {
        case Fields:
            items[at] = c->FieldName();
            break;
        case ListFields:
            items[at] = c->DisplayFieldName();
            break;
        case Captions:
            items[at] = c->Caption();
            break;
        case Widths:
            items[at] = std::int32_t(c->Width());
            break;
        case ForeignForms:
            items[at] = c->ForeignFormName();
            break;
        case ForeignGrids:
            items[at] = c->ForeignDvwName();
            break;
        case ForeignBoundColumns:
            items[at] = c->ForeignFieldName();
            break;
        case ForeignListFields:
            items[at] = c->ForeignDisplayFieldName();
            break;
        case Options:
            items[at] = c->Options();
            break;
        case DataFormats:
            items[at] = formatArray(*c->DataFormat());
            break;
        default:
            break;
        }
    }
    vb::Variant a = vb::Variant::array(std::move(items));
    bag.WriteProperty(key, rok2::valueUtility().ArrayToStored(a), Null);
}

void dvw::ReadProperties(forms::PropertyBag &bag) {
    const int pointer = forms::Screen().MousePointer();
    forms::Screen().setMousePointer(11);
    const auto handler = basZebGrid::ReportingHandler(mConnection, QString());
    // Each key is one step: Retry reads it again, Ignore goes on, Abort leaves.
    auto step = [&](const std::function<void()> &f) {
        // Only Leave ends the reading. What earlier steps have set stays set, as nothing is rolled
        // back.
        return vb::runStep(f, handler) != vb::StepResult::Leave;
    };
    // Fields stands first because the columns are created while the first array is read, and only
    // that pass has the field names to add them with.
    const struct {
        int index;
        const char *key;
    } arrays[] = {{Fields, "Fields"},
                  {ListFields, "ListFields"},
                  {Captions, "Captions"},
                  {Widths, "Widths"},
                  {ForeignForms, "ForeignForms"},
                  {ForeignGrids, "ForeignGrids"},
                  {ForeignBoundColumns, "ForeignBoundColumns"},
                  {ForeignListFields, "ForeignListFields"},
                  {Options, "Options"},
                  {DataFormats, "DataFormats"}};
    auto text = [&](const char *key) {
        return vb::CStr(bag.ReadProperty(QString::fromLatin1(key), QString()));
    };
    auto number = [&](const char *key, std::int32_t fallback) {
        return vb::CLng(bag.ReadProperty(QString::fromLatin1(key), fallback));
    };
    // RecordSource is read before DataMember because setDataMember empties the record source when
    // it is given a name. In the reverse order a stored record source would be set again after the
    // member had cleared it.
    if (!step([&] { setRecordSource(text("RecordSource")); }))
        return;
    if (!step([&] { setDataMember(text("DataMember")); }))
        return;
    // The field is set directly, so loading does not raise the PropertyChanged that setDisplayAll
    // raises.
    if (!step([&] {
            mfDisplayAll = vb::CBool(bag.ReadProperty(QStringLiteral("DisplayAll"), false));
        }))
        return;
    for (const auto &a : arrays)
        if (!step([&] { ReadColumnArray(bag, a.index, QString::fromLatin1(a.key)); }))
            return;
    // Counted once the ten arrays are in, so it covers the columns that any of them added.
    mintDesignedColumns = std::int16_t(mColumns->Count());
    // AutoResize has to stay ahead of Right and Bottom, which test its bits. A stored start mode
    // other than FormView becomes GridView, and it is only noted here: setDataSource applies the
    // view at the first binding.
    const std::vector<std::pair<const char *, std::function<void()>>> scalars = {
        {"AllowCellResizing",
         [&] { mlngAllowCellResizing = number("AllowCellResizing", Horizontal); }},
        {"ParentHeight",
         [&] { mvarParentHeight = bag.ReadProperty(QStringLiteral("ParentHeight")); }},
        {"ParentWidth", [&] { mvarParentWidth = bag.ReadProperty(QStringLiteral("ParentWidth")); }},
        {"AutoResize", [&] { mlngAutoResize = number("AutoResize", None); }},
        {"Right",
         [&] {
             // Without the Horizontal bit the key is not read and the field keeps its value,
             // matching WriteProperties, which writes it under the same condition.
             if (mlngAutoResize & Horizontal)
                 msngRight = float(vb::CDbl(bag.ReadProperty(QStringLiteral("Right"), 0.0f)));
         }},
        {"Bottom",
         [&] {
             if (mlngAutoResize & Vertical)
                 msngBottom = float(vb::CDbl(bag.ReadProperty(QStringLiteral("Bottom"), 0.0f)));
         }},
        {"ModesAllowed", [&] { setViewsAllowed(number("ModesAllowed", BothViews)); }},
        {"ModeAtStartup",
         [&] { mlngView = number("ModeAtStartup", GridView) == FormView ? FormView : GridView; }},
        {"Updatability", [&] { setUpdatability(number("Updatability", AllUpd)); }},
        {"FormLayout", [&] { mlngFormLayout = number("FormLayout", 0); }},
    };
    for (const auto &s : scalars)
        if (!step(s.second))
            return;
    forms::Screen().setMousePointer(pointer);
}

void dvw::WriteProperties(forms::PropertyBag &bag) {
    // The fallbacks must equal those in ReadProperties. A property bag may leave out a value equal
    // to its default, and a different fallback on reading would then change the setting.
    auto write = [&](const char *key, const vb::Variant &value, const vb::Variant &fallback) {
        vb::resumeNext([&] { bag.WriteProperty(QString::fromLatin1(key), value, fallback); });
    };
    write("DataMember", mstrDataMember, QString());
    write("RecordSource", mstrRecordSource, QString());
    // Keys are looked up by name, so this order need not follow the order of reading.
    for (const auto &a :
         {std::pair{Captions, "Captions"}, std::pair{Fields, "Fields"},
          std::pair{ListFields, "ListFields"}, std::pair{Widths, "Widths"},
          std::pair{ForeignForms, "ForeignForms"}, std::pair{ForeignGrids, "ForeignGrids"},
          std::pair{ForeignBoundColumns, "ForeignBoundColumns"},
          std::pair{ForeignListFields, "ForeignListFields"}, std::pair{Options, "Options"},
          std::pair{DataFormats, "DataFormats"}})
        vb::resumeNext([&] { WriteColumnArrays(bag, QString::fromLatin1(a.second), a.first); });
    write("DisplayAll", mfDisplayAll, false);
    write("AutoResize", mlngAutoResize, std::int32_t(None));
    if (mlngAutoResize & Horizontal)
        write("Right", msngRight, 0.0f);
    if (mlngAutoResize & Vertical)
        write("Bottom", msngBottom, 0.0f);
    write("ModeAtStartup", mlngView, std::int32_t(GridView));
    write("ModesAllowed", mlngViewsAllowed, std::int32_t(BothViews));
    // Guarded apart from the writes, so that the parent sizes are still written if this fails.
    vb::resumeNext([&] { setSizeParent(SizeParent(false)); });
    write("ParentWidth", mvarParentWidth, vb::Variant());
    write("ParentHeight", mvarParentHeight, vb::Variant());
    write("AllowCellResizing", mlngAllowCellResizing, std::int32_t(Horizontal));
    write("Updatability", mlngUpdatability, std::int32_t(AllUpd));
    write("FormLayout", mlngFormLayout, std::int32_t(0));
    // Swallowed errors end here. Unlike ReadColumnArray, this does not bring back an error that
    // was set before the call.
    vb::Err().Clear();
}

} // namespace CorvaneVm2

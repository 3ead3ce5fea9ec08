// The form view's bound controls: each offers itself to its column through
// the control interface; values go into the controls and come back.

#include "interfaces/rokint20/irokcontrol.h"
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/toolbar.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"
#include "platform/vb/format.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/arrayhelpers.h"
#include "rok2/foundation/basadosupport.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/bassubclassing.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/tbt.h"
#include "rok2/foundation/windowhandle.h"

#include <QFrame>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>

namespace CorvaneVm2 {

namespace {

// The widest text a value of the field's type shows: a date with its time,
// the smallest number of its kind, every digit of a decimal. Empty for
// texts and the like, whose fields keep their size.
QString widestValueText(const FieldPtr &field, bool wholeNumbersOf64Bits) {
    // Empty text makes widenForValues return at once, so a column without a field keeps its width.
    if (!field)
        return {};
    const int type = field->Type();
    switch (basAdoSupport::AdoTypeToVarType(type)) {
    case vb::vbDate:
        // With microseconds, which the field shows when the engine holds them.
        return vb::generalDateTextOfEngineText(QStringLiteral("2000-12-28 23:58:58.888888"));
    case vb::vbByte:
        return QStringLiteral("255");
    case vb::vbInteger:
        return QStringLiteral("-32768");
    case vb::vbLong:
        return wholeNumbersOf64Bits ? QStringLiteral("-9223372036854775808")
                                    : QStringLiteral("-2147483648");
    case vb::vbSingle:
        return QStringLiteral("-3.402823E+38");
    case vb::vbDouble:
        return QStringLiteral("-1.79769313486232E+308");
    case vb::vbCurrency:
        return QStringLiteral("-922337203685477.5808");
    case vb::vbDecimal: {
        // The 64-bit integer types arrive here as decimals, so they are told apart by their own
        // type before precision and scale are read.
        if (type == ado::adBigInt)
            return QStringLiteral("-9223372036854775808");
        if (type == ado::adUnsignedBigInt)
            return QStringLiteral("18446744073709551615");
        // Keeps the two numbers usable for repeating digits: at least one digit, and never more
        // decimals than the precision holds.
        const int precision = std::clamp(int(field->Precision()), 1, 38);
        const int scale = std::clamp(int(field->NumericScale()), 0, precision);
        // Precision 10 and scale 2 give -88888888.88. With precision 4 and scale 4 no whole digits
        // would remain, so one is kept before the point: -8.8888.
        QString text = QStringLiteral("-") + QString(std::max(1, precision - scale), u'8');
        if (scale > 0)
            text += u'.' + QString(scale, u'8');
        return text;
    }
    default:
        return {};
    }
}

// SQLite keeps the whole numbers of an integer column in 64 bits, whatever
// size its declared type names.
bool holdsWholeNumbersOf64Bits(const ado::ConnectionPtr &connection) {
    bool sqlite = false;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        // A missing connection or a provider name that cannot be read counts as not SQLite, and
        // the narrower text is measured.
        sqlite = connection &&
                 connection->Provider().compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
    });
    vb::Err().set(before);
    return sqlite;
}

// Widens a form-view field whose box is narrower than the widest value of
// its column's type; the box keeps its place after the caption.
void widenForValues(const forms::ExtenderPtr &ctl, const QString &widest) {
    if (widest.isEmpty())
        return;
    auto *widget = dynamic_cast<QWidget *>(ctl->object().get());
    QLineEdit *box = widget ? widget->findChild<QLineEdit *>() : nullptr;
    if (!box)
        return;
    // The box's frame and its text's margins, and a little room for the
    // caret after the last digit.
    const int room = box->contentsRect().marginsRemoved(box->textMargins()).width() - 4;
    const int needed = box->fontMetrics().horizontalAdvance(widest) + 2;
    // The field only grows, never shrinks. A text needing 150 pixels in a room of 110 adds 40
    // pixels, which is 600 twips at 15 twips a pixel.
    if (needed > room)
        ctl->setWidth(ctl->Width() + forms::pixelsToTwipsX(needed - room));
}

} // namespace

QString dvw::ExtenderName() const {
    forms::ExtenderPtr e = Extender();
    return e ? e->Name() : objectName();
}

// Raises error 91 when no extender is there, so callers that can do without one wrap the call in
// resumeNext, as BindFormControls and CreateAutoControl do.
forms::Extender &dvw::Site() const {
    forms::ExtenderPtr e = Extender();
    if (!e)
        vb::raiseError(91);
    return *e;
}

// Takes either an extender or the bare control. The control is handed this table and answers with
// the index of its column; the column then keeps both what was passed in and the control itself.
// Failures are swallowed and the control simply stays unbound.
void dvw::RegisterControl(const com::ObjectPtr &ctl) {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        auto extender = std::dynamic_pointer_cast<forms::Extender>(ctl);
        com::ObjectPtr object = extender ? extender->object() : ctl;
        auto control = std::dynamic_pointer_cast<RokInterface::IRokControl>(object);
        if (!control)
            return;
        // The control writes its column's index here. Left at -1, it belongs to no column and
        // nothing is bound.
        std::int16_t index = -1;
        com::ObjectPtr self = weak_from_this().lock();
        control->Register(self, index);
        if (index < 0)
            return;
        ColumnPtr column = mColumns->Item(std::int32_t(index));
        column->setBoundExtender(ctl);
        column->setBoundControl(control);
    });
    vb::Err().set(before);
}

// Makes the control's window a child of picForm. Errors are raised to the caller; the calls in
// this file catch them, so a control that cannot be moved does not stop the others.
void dvw::PlaceInFormArea(const forms::ExtenderPtr &ctl) {
    // The library's field controls name their window through hWnd, others
    // through hwnd; a control without a window stays where it is.
    const com::ObjectPtr object = ctl->object();
    const rok2::Hwnd window = vb::CLng(com::callByName(object, u"hWnd", com::InvokePropertyGet));
    rok2::basSubclassing::SetParentWindow(window, rok2::hwndOf(picForm));
}

// Binds in a fixed order: controls on the host form register first, then contained ones are
// gathered, then columns still without a control get one made. The list is sorted by tab index
// before widths are evened out, and the values are pushed at the end. Outside user mode only the
// stacking order, the flag and the push remain.
void dvw::BindFormControls() {
    const vb::ErrInfo before = vb::Err().info();
    std::vector<forms::ExtenderPtr> list;
    bool autoCreated = false;
    double widestCaption = 0;
    if (UserMode()) {
        std::shared_ptr<forms::Form> form;
        vb::resumeNext([&] { form = Site().Parent(); });
        if (form) {
            for (const forms::ExtenderPtr &control : form->Controls()) {
                vb::resumeNext([&] {
                    if (!std::dynamic_pointer_cast<RokInterface::IRokControl>(control->object()))
                        return;
                    // The form may hold controls that belong to another data table; only those
                    // that resolve to this one are registered.
                    if (basZebGrid::FindBoundDvw(control, false).get() == this)
                        RegisterControl(control);
                });
            }
        }
        // Bit 1 of the layout takes in the contained controls, bit 4 makes controls for the
        // columns; both can be set together.
        if (mlngFormLayout & 1) {
            std::vector<forms::ExtenderPtr> contained;
            vb::resumeNext([&] { contained = ContainedControls(); });
            for (const forms::ExtenderPtr &ctl : contained) {
                vb::Err().Clear();
                vb::resumeNext([&] {
                    // Read only as a test: a control without a tab index raises here and never
                    // enters the list, though it is still moved into the form area below.
                    ctl->TabIndex();
                    list.push_back(ctl);
                });
                vb::resumeNext([&] { PlaceInFormArea(ctl); });
            }
        }
        if ((mlngFormLayout & 4) && !m_formViewShown && mlngView != FormView) {
            // Made when the form view is first shown.
        } else if (mlngFormLayout & 4) {
            m_formViewShown = true;
            autoCreated = true;
            int tabIndex = 0;
            vb::resumeNext([&] { tabIndex = Site().TabIndex(); });
            for (const ColumnPtr &column : mColumns->NewEnum()) {
                vb::resumeNext([&] {
                    // A column bound already keeps its control, and the new ones are numbered
                    // after it. With the table at tab index 3 and a bound control at 7, the next
                    // control made gets 8.
                    if (auto bound =
                            std::dynamic_pointer_cast<forms::Extender>(column->BoundExtender())) {
                        tabIndex = std::max(tabIndex, bound->TabIndex());
                        return;
                    }
                    // CreateAutoControl registers the control with its column, which is why the
                    // extender can be read back from the column right after.
                    if (!column->Visible() || !CreateAutoControl(column, false))
                        return;
                    auto ctl = std::dynamic_pointer_cast<forms::Extender>(column->BoundExtender());
                    list.push_back(ctl);
                    ++tabIndex;
                    vb::resumeNext([&] { ctl->setTabIndex(tabIndex); });
                    vb::resumeNext([&] {
                        const QString caption =
                            vb::CStr(com::callByName(ctl, u"Caption", com::InvokePropertyGet));
                        widestCaption =
                            std::max(widestCaption, double(std::lround(TextWidth(caption))));
                    });
                });
            }
            vb::resumeNext([&] {
                if (ToolButtonValue(QStringLiteral("Form")) == 1)
                    picForm->show();
            });
        } else {
            picForm->hide();
        }
        mBoundControls.clear();
        // Layout order is tab order; a control whose tab index cannot be
        // read keeps its place.
        auto tabIndexOf = [](const forms::ExtenderPtr &e, int &index) {
            bool ok = true;
            vb::resumeNext([&] { index = e->TabIndex(); });
            if (vb::Err().Number() != 0)
                ok = false;
            vb::Err().Clear();
            return ok;
        };
        // Passes run from the end to the front until one makes no swap: 5, 3, 4 becomes 3, 5, 4
        // and then 3, 4, 5. Equal indexes never swap, or the loop would not end.
        for (bool swapped = true; swapped;) {
            swapped = false;
            // Compares before it decrements, so the body sees i from size - 1 down to 1, and an
            // empty or one-item list never enters it.
            for (std::size_t i = list.size(); i-- > 1;) {
                int a = 0, b = 0;
                if (tabIndexOf(list[i], a) && tabIndexOf(list[i - 1], b) && a < b) {
                    std::swap(list[i], list[i - 1]);
                    swapped = true;
                }
            }
        }
        if (autoCreated) {
            for (const forms::ExtenderPtr &ctl : list) {
                vb::resumeNext([&] {
                    const double labelWidth =
                        vb::CDbl(com::callByName(ctl, u"LabelWidth", com::InvokePropertyGet));
                    // Lines up the boxes behind labels of one width. The control grows by what its
                    // label gains, so the box keeps its size: with a widest caption of 1200 and a
                    // label of 900, both grow by 300.
                    if (labelWidth < widestCaption) {
                        ctl->setWidth(ctl->Width() + widestCaption - labelWidth);
                        com::callByName(ctl, u"LabelWidth", com::InvokePropertyPut,
                                        {vb::Variant(widestCaption)});
                    }
                });
                vb::resumeNext([&] {
                    // Finds the column this control was made for; controls placed by hand match
                    // none and keep their width.
                    for (const ColumnPtr &column : mColumns->NewEnum())
                        if (column->HasAutoControl() &&
                            column->BoundExtender() == com::ObjectPtr(ctl)) {
                            // A lookup's field shows the other table's text,
                            // not the key's number.
                            if (!column->ForeignDvw())
                                widenForValues(
                                    ctl, widestValueText(column->Field(),
                                                         holdsWholeNumbersOf64Bits(mConnection)));
                            break;
                        }
                });
                mBoundControls.push_back(ctl);
            }
        }
    }
    vb::resumeNext([&] {
        // The toolbar sits on its frame: it comes up with it, or the frame
        // would take the clicks meant for the buttons.
        pic1->raise();
        tbr1->raise();
        cmdRsMark->raise();
        tbtGrip->raise();
        vsc->raise();
        tbr1->update();
    });
    // Must be set before PushControls runs, which would otherwise call this method again without
    // end.
    mfControlsBound = true;
    vb::Err().set(before);
    PushControls();
}

// The first call binds instead of pushing, and binding ends by calling back here with the flag
// set, so the values still go out once. The host is told after the columns, even when a column
// failed.
void dvw::PushControls() {
    if (!mfControlsBound) {
        BindFormControls();
        return;
    }
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        for (const ColumnPtr &column : mColumns->NewEnum())
            column->PushToControl();
    });
    if (mHostCallback)
        vb::resumeNext([&] { com::callByName(mHostCallback, u"OnPushData", com::InvokeMethod); });
    vb::Err().set(before);
}

void dvw::PullControls() {
    // The first two failures in a row go to the caller silently; from the
    // third on the user is asked.
    auto step = [&](const std::function<void()> &f) {
        for (;;) {
            try {
                f();
                return;
            } catch (const vb::VbError &e) {
                // The count outlives the call: the first failing pull throws at 1, the next at 2,
                // and the third reaches 3 and shows the message.
                ++mintPullFailures;
                if (mintPullFailures < 3)
                    throw;
                vb::Err().set(e.info());
                const std::int32_t answer = ReportError(basLocale::LoadLocalString(2720));
                // Answer 4 runs the same step again, 5 skips it and goes on, and anything else
                // raises the error to the caller. A retry that fails counts again and asks again.
                if (answer == 4)
                    continue;
                if (answer == 5)
                    return;
                vb::raiseError(e.number());
            }
        }
    };
    // The host pulls first; if its step raises, no column is touched.
    if (mHostCallback)
        step([&] { com::callByName(mHostCallback, u"OnPullData", com::InvokeMethod); });
    // Taken after the host's step, so only the columns decide whether the count returns to 0. A
    // column failure the user skipped leaves it standing, and the next failure asks at once.
    const int failuresBefore = mintPullFailures;
    if (mrec) {
        std::int32_t position = 0;
        vb::resumeNext([&] { position = vb::CLng(RecordPosition(mrec)); });
        vb::Err().Clear();
        // A position that cannot be read stays 0, and then no column is marked. Each column is a
        // step of its own, so a retry repeats that column alone.
        if (position > 0)
            for (const ColumnPtr &column : mColumns->NewEnum())
                step([&] { column->setDirty(true); });
    }
    if (mintPullFailures == failuresBefore)
        mintPullFailures = 0;
}

// Makes the control for one column, by kind, and registers it. With replace, the old control is
// removed first and its tab index, width, label width and place in the list pass to the new one.
// Returns false when there is no form or the control cannot be added; the caller's error state is
// restored either way.
bool dvw::CreateAutoControl(const ColumnPtr &column, bool replace) {
    const vb::ErrInfo before = vb::Err().info();
    std::shared_ptr<forms::Form> form;
    vb::resumeNext([&] { form = Site().Parent(); });
    if (!form) {
        vb::Err().set(before);
        return false;
    }
    int tabIndex = 0;
    // Stays negative, as labelWidth stays empty, when there was nothing to read, and the new
    // control then keeps its own measure.
    double oldWidth = -1;
    vb::Variant labelWidth;
    if (replace)
        vb::resumeNext([&] {
            auto old = std::dynamic_pointer_cast<forms::Extender>(column->BoundExtender());
            tabIndex = old->TabIndex();
            oldWidth = old->Width();
            // Caught on its own, so that an old control without a label width is still removed
            // below.
            vb::resumeNext(
                [&] { labelWidth = com::callByName(old, u"LabelWidth", com::InvokePropertyGet); });
            std::erase(mBoundControls, com::ObjectPtr(old));
            form->Controls().Remove(old->Name());
        });
    // A lookup wins over a check box when a column is both.
    const QString kind = column->ForeignDvw()         ? QStringLiteral("cbo")
                         : column->IsCheckBoxColumn() ? QStringLiteral("chk")
                                                      : QStringLiteral("txt");
    forms::ExtenderPtr ctl;
    // The check after Add reads the error number, so an older error must not be left standing.
    vb::Err().Clear();
    vb::resumeNext([&] {
        // The name is built from the table's name and the column's index, such as Orders_Auto_3. A
        // replacement gets the same name again, so the old control has to leave the form before
        // this.
        ctl = form->Controls().Add(QStringLiteral("CorvaneVm2.") + kind,
                                   ExtenderName() + QStringLiteral("_Auto_") +
                                       QString::number(column->Index()),
                                   Extender());
    });
    if (vb::Err().Number() != 0 || !ctl) {
        if (vb::Err().Number() == 50153)
            forms::MsgBox(vb::Err().Description(), forms::vbCritical,
                          basZebGrid::ReportCaption(Subject({}).window, {}));
        vb::Err().set(before);
        return false;
    }
    vb::resumeNext([&] { PlaceInFormArea(ctl); });
    // The combo box takes its field name on the control object itself, the other kinds through
    // their extender. Either way it is set before RegisterControl asks the control for its column.
    if (kind == QLatin1String("cbo")) {
        vb::resumeNext([&] {
            com::callByName(ctl->object(), u"DataField", com::InvokePropertyPut,
                            {vb::Variant(column->Name())});
        });
        vb::resumeNext([&] {
            com::callByName(ctl->object(), u"ForeignFormButton", com::InvokePropertyPut,
                            {vb::Variant(true)});
        });
    } else {
        vb::resumeNext([&] { ctl->setDataField(column->Name()); });
    }
    if (kind == QLatin1String("txt"))
        vb::resumeNext([&] { ctl->setHeight(315); });
    vb::resumeNext([&] {
        com::callByName(ctl, u"Caption", com::InvokePropertyPut, {vb::Variant(column->Caption())});
    });
    vb::resumeNext([&] { ctl->setVisible(true); });
    // BindFormControls widens only the fields of columns marked here.
    column->setHasAutoControl(true);
    RegisterControl(ctl);
    if (replace) {
        vb::resumeNext([&] { ctl->setTabIndex(tabIndex); });
        if (oldWidth >= 0)
            vb::resumeNext([&] { ctl->setWidth(oldWidth); });
        if (!labelWidth.isEmpty())
            vb::resumeNext(
                [&] { com::callByName(ctl, u"LabelWidth", com::InvokePropertyPut, {labelWidth}); });
        // Back into its place in the layout order.
        auto at = std::find_if(
            mBoundControls.begin(), mBoundControls.end(), [&](const com::ObjectPtr &other) {
                // A control whose tab index cannot be read is passed over. With 4 and 7 left in
                // the list, a replacement at 5 goes in before the 7; with none later it goes to
                // the end.
                bool later = false;
                vb::resumeNext([&] {
                    later =
                        std::dynamic_pointer_cast<forms::Extender>(other)->TabIndex() >= tabIndex;
                });
                return later;
            });
        mBoundControls.insert(at, ctl);
    }
    vb::Err().set(before);
    return true;
}

} // namespace CorvaneVm2

/*
 * Runs a small frameless number box. The constructor hooks its focus, and the event filter turns
 * Enter, Escape and Ctrl+G into a raised Done, with Accepted telling the outcomes apart. Raising
 * Done hides nothing here; hiding and deletion are left to Unload.
 */
#include "rok2/datatable/view/frmvscpos.h"

#include "platform/forms/flexgrid.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "rok2/foundation/bassubclassing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace CorvaneVm2 {

frmVscPos::frmVscPos(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmVscPos"));
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    resize(forms::twipsToPixelsX(750), forms::twipsToPixelsY(285));
    txtVscPos = new QLineEdit(this);
    txtVscPos->setObjectName(QStringLiteral("txtVscPos"));
    txtVscPos->setFrame(false);
    txtVscPos->setGeometry(0, 0, width(), height());
    QPalette colours = txtVscPos->palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::Text, colours.color(QPalette::ToolTipText));
    txtVscPos->setPalette(colours);
    txtVscPos->installEventFilter(this);
    // Losing the focus reaches the text box as Escape.
    rok2::basSubclassing::HookVscPos(this);
}

frmVscPos::~frmVscPos() {
    if (!m_unloaded)
        rok2::basSubclassing::UnhookVscPos();
}

// Reads the live text rather than m_value, so an edit not yet accepted by Enter counts too.
vb::Variant frmVscPos::Value() const {
    const vb::Variant text(txtVscPos->text());
    return vb::IsNumeric(text) ? text : vb::Variant();
}

void frmVscPos::setValue(const vb::Variant &value) {
    m_value = value;
    txtVscPos->setText(value.isNull() || value.isEmpty() ? QString() : vb::CStr(value));
}

void frmVscPos::Unload() {
    if (m_unloaded)
        return;
    // Set first, so that a second call returns early and the destructor, which deleteLater brings
    // on later, does not unhook again.
    m_unloaded = true;
    rok2::basSubclassing::UnhookVscPos();
    hide();
    deleteLater();
}

bool frmVscPos::eventFilter(QObject *watched, QEvent *event) {
    if (watched != txtVscPos || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // The shift state sits above the low 16 bits: Ctrl+G gives 2 * 65536 + 71 = 131143. Enter
    // matches 13 only with a shift state of 0.
    const std::int32_t code = std::int32_t(forms::FlexGrid::shiftOf(key->modifiers())) * 65536 +
                              forms::FlexGrid::keyCodeOf(key);
    switch (code) {
    case 13: {
        const vb::Variant text(txtVscPos->text());
        // Text that is no number keeps the box open with Accepted and m_value untouched.
        if (!vb::IsNumeric(text)) {
            QApplication::beep();
            return true;
        }
        // Stored before Done is raised, so that its handlers find the result in place.
        m_value = text;
        Accepted = true;
        Done.raise();
        return true;
    }
    case 2 * 65536 + 71: // Ctrl+G
    case 27:
        Done.raise();
        return true;
    default:
        return false;
    }
}

} // namespace CorvaneVm2

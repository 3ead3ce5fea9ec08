/*
 * Shows a data table's bit-valued settings as check boxes and its form layout as radio buttons,
 * and writes them back on Apply. Each group keeps a map from bit to box, which showBits reads a
 * value into and withBits merges back. The layout travels through m_chosenLayout instead of the
 * buttons, so a value without a button survives. SelectionChanged must load the page before
 * ApplyChanges runs, since Apply writes the whole page, not just what was edited.
 */
#include "rok2/propertypages/ppgstyle.h"

#include "platform/vb/err.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/frmabout.h"
#include "rok2/propertypages/pagegeometry.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace CorvaneVm2 {

namespace {

// The bit is both the mask within the property's value and the key of the box in its map.
struct BitBox {
    int bit;
    const char *caption;
};

// A frame titled `title` holding one box per bit; the page marks itself
// changed on any click.
QGroupBox *makeGroup(QWidget *page, const QString &title, std::initializer_list<BitBox> bits,
                     std::map<int, QCheckBox *> &boxes, forms::PropertyPage *owner) {
    auto *frame = new QGroupBox(title, page);
    auto *layout = new QVBoxLayout(frame);
    for (const BitBox &s : bits) {
        auto *box = new QCheckBox(QString::fromLatin1(s.caption), frame);
        layout->addWidget(box);
        boxes[s.bit] = box;
        // clicked comes from the user only; setChecked does not emit it, so showBits can load a
        // value without marking the page changed.
        QObject::connect(box, &QCheckBox::clicked, [owner] { owner->setChanged(true); });
    }
    layout->addStretch();
    return frame;
}

// A value of 3 ticks the boxes of bits 1 and 2; bits without a box are not shown.
void showBits(const std::map<int, QCheckBox *> &boxes, std::int32_t value) {
    for (const auto &[bit, box] : boxes)
        box->setChecked((value & bit) != 0);
}

// The value with each box's bit set or cleared; other bits are kept.
std::int32_t withBits(std::int32_t value, const std::map<int, QCheckBox *> &boxes) {
    // With boxes for bits 1 and 2, a value of 6, the first ticked and the second not, 6 becomes 7
    // and then 5; bit 4 stays.
    for (const auto &[bit, box] : boxes)
        value = box->isChecked() ? (value | bit) : (value & ~bit);
    return value;
}

} // namespace

ppgStyle::ppgStyle(QWidget *parent) : forms::PropertyPage(parent) {
    setCaption(QStringLiteral("Style"));
    setDesignSize(QSize(727, 237)); // 10905 x 3555 twips
    auto *row = new QHBoxLayout(this);
    row->addWidget(makeGroup(this, QStringLiteral("AllowCellResizing"),
                             {{1, "Horizontal"}, {2, "Vertical"}}, m_allowCellResizing, this));
    row->addWidget(makeGroup(this, QStringLiteral("AutoResize"),
                             {{1, "Horizontal"}, {2, "Vertical"}}, m_autoResize, this));
    row->addWidget(makeGroup(this, QStringLiteral("SizeParent"),
                             {{1, "Horizontal"}, {2, "Vertical"}}, m_sizeParent, this));
    row->addWidget(makeGroup(this, QStringLiteral("Updatability"),
                             {{1, "Change"}, {2, "Delete"}, {4, "Insert"}}, m_updatability, this));

    auto *layoutFrame = new QGroupBox(QStringLiteral("FormLayout"), this);
    auto *options = new QVBoxLayout(layoutFrame);
    // The first number is the property's value, not a position, so the keys of m_formLayout have
    // gaps.
    const std::pair<int, const char *> layouts[] = {
        {0, "Simple"}, {1, "HScroll"}, {3, "Autoplace"}, {7, "Autocontrols"}};
    for (const auto &[value, caption] : layouts) {
        auto *opt = new QRadioButton(QString::fromLatin1(caption), layoutFrame);
        options->addWidget(opt);
        m_formLayout[value] = opt;
        // The value is copied under a new name because a structured binding cannot be captured
        // directly before C++20.
        connect(opt, &QRadioButton::clicked, this, [this, v = value] { optFormLayoutClick(v); });
    }
    m_tip = new QLabel(layoutFrame);
    rok2::styleAsTip(m_tip);
    options->addWidget(m_tip);
    options->addStretch();
    row->addWidget(layoutFrame, 2);

    m_about = new QPushButton(QStringLiteral("About..."), this);
    row->addWidget(m_about, 0, Qt::AlignBottom);
    connect(m_about, &QPushButton::clicked, this, [] { rok2::frmAbout::ShowAboutBox(); });
}

QString ppgStyle::FormLayoutTip(int layout) {
    switch (layout) {
    case 0:
        return QStringLiteral("Simple uses neither scrolling nor automatically added controls");
    case 1:
        return QStringLiteral("HScroll displays a horizontal scrollbar if needed");
    case 3:
        return QStringLiteral(
            "Autoplace places the design-time controls automatically on a scrollable panel");
    case 7:
        return QStringLiteral("Autocontrols works\nlike Autoplace and adds missing controls "
                              "automatically");
    default:
        return {};
    }
}

// Serves a click and the loading of a table alike. m_chosenLayout is what ApplyChanges writes; the
// state of the buttons is not read back.
void ppgStyle::optFormLayoutClick(int layout) {
    m_chosenLayout = std::int16_t(layout);
    m_tip->setText(FormLayoutTip(layout));
    setChanged(true);
}

void ppgStyle::SelectionChanged() {
    const std::shared_ptr<dvw> table = SelectedControl<dvw>();
    if (table) {
        // Each property is read in a step of its own, so one that fails leaves the other groups to
        // load.
        vb::resumeNext([&] { showBits(m_allowCellResizing, table->AllowCellResizing()); });
        vb::resumeNext([&] { showBits(m_autoResize, table->AutoResize()); });
        vb::resumeNext([&] { showBits(m_sizeParent, table->SizeParent(false)); });
        vb::resumeNext([&] { showBits(m_updatability, table->Updatability()); });
        vb::resumeNext([&] {
            const std::int32_t layout = table->FormLayout();
            const auto it = m_formLayout.find(layout);
            if (it != m_formLayout.end()) {
                it->second->setChecked(true);
                // setChecked emits no clicked signal, so the handler is called here to set the
                // layout and the tip.
                optFormLayoutClick(layout);
            } else {
                // A layout the page offers no option for is kept as it is, so
                // that applying the other settings does not overwrite it.
                for (const auto &[value, opt] : m_formLayout) {
                    // An auto-exclusive button that is checked cannot be unchecked by code, so the
                    // rule is lifted for a moment.
                    opt->setAutoExclusive(false);
                    opt->setChecked(false);
                    opt->setAutoExclusive(true);
                }
                m_chosenLayout = std::int16_t(layout);
                m_tip->clear();
            }
        });
    }
    // optFormLayoutClick has marked the page changed while loading; this takes it back.
    setChanged(false);
}

void ppgStyle::ApplyChanges() {
    const std::shared_ptr<dvw> table = SelectedControl<dvw>();
    if (!table)
        return;
    vb::resumeNext([&] {
        // The current value is read again at this moment, so bits that have no box keep the state
        // they have now.
        table->setAllowCellResizing(withBits(table->AllowCellResizing(), m_allowCellResizing));
    });
    vb::resumeNext([&] { table->setAutoResize(withBits(table->AutoResize(), m_autoResize)); });
    vb::resumeNext([&] { table->setSizeParent(withBits(table->SizeParent(false), m_sizeParent)); });
    vb::resumeNext([&] {
        // Unlike the groups above, this value is built from the boxes alone: Change and Insert
        // ticked give 1 + 4 = 5, whatever the property held before.
        std::int32_t sum = 0;
        for (const auto &[bit, box] : m_updatability)
            sum += box->isChecked() ? bit : 0;
        table->setUpdatability(sum);
    });
    // Written even if no button was clicked; it is then the layout that SelectionChanged read.
    vb::resumeNext([&] { table->setFormLayout(m_chosenLayout); });
    setChanged(false);
}

} // namespace CorvaneVm2

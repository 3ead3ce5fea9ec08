/*
 * Declares a status bar control made of three cooperating classes: the bar owns a shared
 * collection, the collection holds the panels, and each panel drives one label in the bar. Panels
 * and collection point back to the bar with plain pointers, which the panels lose when they are
 * removed or the bar is destroyed. Panel properties are kept in the Panel, except for the enabled
 * state and tooltip, which live in the label.
 */
#pragma once

#include "platform/com/collection.h"
#include "platform/com/event.h"
#include "platform/forms/picture.h"

#include <QPointer>
#include <QStatusBar>

class QLabel;
class QTimer;

namespace forms {

class StatusBar;

enum SbarStyleConstants : int { sbrNormal = 0, sbrSimple = 1 };
enum PanelStyleConstants : int {
    sbrText = 0,
    sbrCaps = 1,
    sbrNum = 2,
    sbrIns = 3,
    sbrScrl = 4,
    sbrTime = 5,
    sbrDate = 6,
    sbrKana = 7,
};
enum PanelAutoSizeConstants : int { sbrNoAutoSize = 0, sbrSpring = 1, sbrContents = 2 };
enum PanelAlignmentConstants : int { sbrLeft = 0, sbrCenter = 1, sbrRight = 2 };

// A panel of a status bar. Width and MinWidth are in twips.
class Panel : public com::Object {
public:
    Panel(StatusBar *bar, QLabel *label, const QString &key);
    ~Panel() override;

    int Index() const;
    QString Key() const { return m_key; }
    QString Text() const { return m_text; }
    void setText(const QString &text);
    int Style() const { return m_style; }
    void setStyle(int style);
    int AutoSize() const { return m_autoSize; }
    void setAutoSize(int autoSize);
    int Alignment() const { return m_alignment; }
    void setAlignment(int alignment);
    double Width() const;
    void setWidth(double twips);
    double MinWidth() const { return m_minWidth; }
    void setMinWidth(double twips);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    bool Enabled() const;
    void setEnabled(bool enabled);
    QString ToolTipText() const;
    void setToolTipText(const QString &text);
    vb::Variant Tag() const { return m_tag; }
    void setTag(const vb::Variant &tag) { m_tag = tag; }
    StdPicturePtr Picture() const { return m_picture; }
    void setPicture(const StdPicturePtr &picture);

    // Null once the label has been deleted, by the bar or by removal from the collection.
    QLabel *label() const { return m_label; }
    void refresh(); // shows the time, date or key state of such panels
    // Turns AutoSize, Width and MinWidth into size limits on the label; the stretch factor is set
    // by StatusBar::layoutPanels.
    void applyLayout();
    // Cuts the link to the bar. Index then gives 0 and setters no longer ask for a layout.
    void detach() { m_bar = nullptr; }
    QString typeName() const override { return QStringLiteral("Panel"); }

private:
    StatusBar *m_bar;
    // The label is a Qt child of the bar, so either side may delete it first; QPointer turns null
    // when that happens.
    QPointer<QLabel> m_label;
    QString m_key;
    QString m_text;
    int m_style = sbrText;
    int m_autoSize = sbrNoAutoSize;
    int m_alignment = sbrLeft;
    // In twips, one inch. Governs the label while AutoSize is sbrNoAutoSize and is kept unchanged
    // in the other modes.
    double m_width = 1440;
    double m_minWidth = 1440;
    bool m_visible = true;
    // Starts as an empty String, not as Empty.
    vb::Variant m_tag = QString();
    StdPicturePtr m_picture;
};
using PanelPtr = std::shared_ptr<Panel>;

// The panels of a status bar, by position from 1 or key (collection rules:
// 5 unknown key, 9 position out of range, 457 key taken).
class Panels : public com::Object {
public:
    explicit Panels(StatusBar *bar) : m_bar(bar) {}
    int Count() const { return m_items.Count(); }
    PanelPtr Item(const vb::Variant &index) const;
    PanelPtr Add(const vb::Variant &index = vb::Variant::missing(), const QString &key = {},
                 const QString &text = {}, int style = sbrText);
    void Remove(const vb::Variant &index);
    void Clear();
    // Compares by identity and counts from 1; 0 means the panel is not in the collection.
    int positionOf(const Panel *panel) const;
    QString typeName() const override { return QStringLiteral("Panels"); }

    using const_iterator = com::Collection::const_iterator;
    // Iterates in position order as Variants, each holding a Panel object.
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

private:
    StatusBar *m_bar;
    com::Collection m_items;
};

// A status bar with panels, or one simple text across it (Style sbrSimple).
class StatusBar : public QStatusBar {
public:
    explicit StatusBar(QWidget *parent = nullptr);
    ~StatusBar() override;

    // Inside StatusBar this method hides the class of the same name, hence the forms:: prefix
    // wherever the type is meant.
    forms::Panels &Panels() { return *m_panels; }
    int Style() const { return m_style; }
    void setStyle(int style);
    QString SimpleText() const;
    void setSimpleText(const QString &text);

    com::Event<PanelPtr &> PanelClick;
    com::Event<PanelPtr &> PanelDblClick;

    // Has to run after any change to the set, order, visibility or AutoSize of panels.
    void layoutPanels();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    PanelPtr panelAt(const QPoint &pos) const;
    void refreshPanels();

    std::shared_ptr<forms::Panels> m_panels;
    QLabel *m_simple;
    // Runs only while layoutPanels finds a time or date panel.
    QTimer *m_clock;
    int m_style = sbrNormal;
};

} // namespace forms

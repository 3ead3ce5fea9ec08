#pragma once

#include "rok2/foundation/nativewindow.h"

#include <QLabel>
#include <QList>
#include <QStatusBar>

namespace rok2 {

// The native status bar: parts given by their right edges in pixels (-1
// reaches the right border), each with a text; in simple mode one text over
// the whole bar instead of the parts. The window text is the first part's.
class NativeStatusBar : public QStatusBar, public NativeControl {
    Q_OBJECT
public:
    // The part number that names the simple mode's text.
    static constexpr int SimplePart = 255;

    explicit NativeStatusBar(QWidget *parent = nullptr);

    bool setParts(const QList<int> &rightEdges);
    QList<int> parts() const { return m_rightEdges; }
    int partCount() const { return int(m_labels.size()); }
    void setSimple(bool simple);
    bool isSimple() const { return m_simple; }
    bool setPartText(int part, const QString &text);
    QString partText(int part) const;
    // The part's rectangle in the bar; an empty one for no such part.
    QRect partRect(int part) const;

    void setNativeText(const QString &text) override { setPartText(0, text); }
    QString nativeText() const override { return partText(0); }

private:
    void layoutParts();

    QList<int> m_rightEdges;
    QList<QLabel *> m_labels;
    bool m_simple = false;
    QString m_simpleText;
};

} // namespace rok2

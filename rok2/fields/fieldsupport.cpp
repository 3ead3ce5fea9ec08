/*
 * Measures where a bound field control stands on its form and places its constituents from twips,
 * so that a control can tell a drag of its left edge from other changes.
 */
#include "rok2/fields/fieldsupport.h"

#include "platform/forms/extender.h"
#include "platform/forms/twips.h"
#include "platform/forms/usercontrol.h"

#include <QWidget>

#include <algorithm>

namespace CorvaneVm2::fieldsupport {

SiteEdges siteEdges(const forms::UserControl &control) {
    SiteEdges edges;
    vb::resumeNext([&] {
        const forms::ExtenderPtr site = control.Extender();
        if (!site)
            vb::raiseError(91);
        edges.left = site->Left();
        edges.right = edges.left + site->Width();
    });
    return edges;
}

// With last edges 100 and 500, edges now at 160 and 500 give true; 160 and 560, a plain move, give
// false.
bool leftEdgeDragged(const SiteEdges &now, const SiteEdges &last) {
    return now.left != last.left && now.right == last.right && last.left != 0;
}

void place(QWidget *w, double left, double top, double width, double height) {
    w->setGeometry(forms::twipsToPixelsX(left), forms::twipsToPixelsY(top),
                   std::max(0, forms::twipsToPixelsX(width)),
                   std::max(0, forms::twipsToPixelsY(height)));
}

} // namespace CorvaneVm2::fieldsupport

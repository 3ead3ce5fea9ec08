#include "rok2/fields/fieldsupport.h"

#include "platform/forms/extender.h"
#include "platform/forms/usercontrol.h"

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

bool leftEdgeDragged(const SiteEdges &now, const SiteEdges &last) {
    return now.left != last.left && now.right == last.right && last.left != 0;
}

} // namespace CorvaneVm2::fieldsupport

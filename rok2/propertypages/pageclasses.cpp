// The pages in the library's class factory, and the pages each control names.

#include "rok2/propertypages/pageclasses.h"

#include "rok2/datatable/data/dvw.h"
#include "rok2/fields/cbo.h"
#include "rok2/fields/chk.h"
#include "rok2/fields/txt.h"
#include "rok2/propertypages/ppgcolumns.h"
#include "rok2/propertypages/ppgforeigns.h"
#include "rok2/propertypages/ppglist.h"
#include "rok2/propertypages/ppgstyle.h"
#include "rok2/propertypages/ppgtxtformat.h"
#include "rok2/server.h"

namespace CorvaneVm2 {

namespace {

// Gives each page class a plain function whose address the registrar table can hold.
template <class Page> com::ObjectPtr makePage() {
    return forms::makePage<Page>();
}

// These objects are built during static initialization, so no explicit call is needed to set them
// up. The style and list pages take their class ids from pageclasses.h, the other three from the
// page class itself.
const rok2::ClassRegistrar registrars[] = {
    {ProgIdPpgColumns, ppgColumns::ClassId, &makePage<ppgColumns>},
    {ProgIdPpgForeigns, ppgForeigns::ClassId, &makePage<ppgForeigns>},
    {ProgIdPpgStyle, ClsidPpgStyle, &makePage<ppgStyle>},
    {ProgIdPpgTxtFormat, ppgTxtFormat::ClassId, &makePage<ppgTxtFormat>},
    {ProgIdPpgList, ClsidPpgList, &makePage<ppgList>},
};

QString id(const char *progId) {
    return QString::fromLatin1(progId);
}

} // namespace

// The names must be ProgIDs registered in the table above; the header's constants keep both sides
// equal.
QStringList dvw::PropertyPages() const {
    return {id(ProgIdPpgColumns), id(ProgIdPpgForeigns), id(ProgIdPpgStyle)};
}

// A text box has the format page in addition to the list page it shares with chk and cbo.
QStringList txt::PropertyPages() const {
    return {id(ProgIdPpgTxtFormat), id(ProgIdPpgList)};
}

QStringList chk::PropertyPages() const {
    return {id(ProgIdPpgList)};
}

QStringList cbo::PropertyPages() const {
    return {id(ProgIdPpgList)};
}

} // namespace CorvaneVm2

#include "rok2/foundation/outsidehelpers.h"

#include "platform/com/classfactory.h"
#include "platform/vb/err.h"

namespace rok2 {

namespace {

template <class Interface> Interface &helper(std::shared_ptr<Interface> &slot, const char *progId) {
    if (!slot) {
        slot = com::query<Interface>(com::CreateObject(QString::fromLatin1(progId)));
        if (!slot)
            vb::raiseError(429);
    }
    return *slot;
}

} // namespace

CorvaneUtil::IValueUtility &valueUtility() {
    static CorvaneUtil::ValueUtilityPtr instance;
    return helper(instance, CorvaneUtil::ProgIdValueUtility);
}

CorvaneUtil::ITextFormatter &textFormatter() {
    static CorvaneUtil::TextFormatterPtr instance;
    return helper(instance, CorvaneUtil::ProgIdTextFormatter);
}

} // namespace rok2

/*
 * Hands out two shared helper objects, each kept in a function-local static that globalHelper
 * receives along with the object's program identifier.
 */
#include "rok2/foundation/outsidehelpers.h"

namespace rok2 {

CorvaneUtil::IValueUtility &valueUtility() {
    static CorvaneUtil::ValueUtilityPtr instance;
    return CorvaneUtil::globalHelper(instance, CorvaneUtil::ProgIdValueUtility);
}

CorvaneUtil::ITextFormatter &textFormatter() {
    static CorvaneUtil::TextFormatterPtr instance;
    return CorvaneUtil::globalHelper(instance, CorvaneUtil::ProgIdTextFormatter);
}

} // namespace rok2

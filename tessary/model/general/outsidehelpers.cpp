/*
 * Each accessor hands a static pointer of its own and a ProgID to globalHelper and returns the
 * object that comes back, so later calls find the same pointer again. FormatText goes through the
 * first accessor.
 */
#include "tessary/model/general/outsidehelpers.h"

namespace tessary::Global {

CorvaneUtil::ITextFormatter &TextFormatter() {
    static CorvaneUtil::TextFormatterPtr instance;
    return CorvaneUtil::globalHelper(instance, CorvaneUtil::ProgIdTextFormatter);
}

CorvaneUtil::IValueUtility &ValueUtility() {
    static CorvaneUtil::ValueUtilityPtr instance;
    return CorvaneUtil::globalHelper(instance, CorvaneUtil::ProgIdValueUtility);
}

CorvaneUtil::IPropertiesDialog &PropertiesDialog() {
    static CorvaneUtil::PropertiesDialogPtr instance;
    return CorvaneUtil::globalHelper(instance, CorvaneUtil::ProgIdPropertiesDialog);
}

QString FormatText(const QString &templ, const QStringList &args) {
    std::vector<vb::Variant> items;
    items.reserve(std::size_t(args.size()));
    for (const QString &arg : args)
        items.emplace_back(arg);
    // The position in args is the placeholder's number: the first argument stands for "{0}".
    return TextFormatter().Format(templ, vb::Variant::array(std::move(items)));
}

} // namespace tessary::Global

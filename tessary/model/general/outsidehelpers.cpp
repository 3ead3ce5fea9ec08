#include "tessary/model/general/outsidehelpers.h"

#include "platform/com/classfactory.h"
#include "platform/vb/err.h"

namespace tessary::Global {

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

CorvaneUtil::ITextFormatter &TextFormatter() {
    static CorvaneUtil::TextFormatterPtr instance;
    return helper(instance, CorvaneUtil::ProgIdTextFormatter);
}

CorvaneUtil::IValueUtility &ValueUtility() {
    static CorvaneUtil::ValueUtilityPtr instance;
    return helper(instance, CorvaneUtil::ProgIdValueUtility);
}

CorvaneUtil::IPropertiesDialog &PropertiesDialog() {
    static CorvaneUtil::PropertiesDialogPtr instance;
    return helper(instance, CorvaneUtil::ProgIdPropertiesDialog);
}

QString FormatText(const QString &templ, const QStringList &args) {
    std::vector<vb::Variant> items;
    items.reserve(std::size_t(args.size()));
    for (const QString &arg : args)
        items.emplace_back(arg);
    return TextFormatter().Format(templ, vb::Variant::array(std::move(items)));
}

} // namespace tessary::Global

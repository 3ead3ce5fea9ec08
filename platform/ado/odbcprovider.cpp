/*
 * Builds an ODBC connection string from a data-layer connection string and opens a session with
 * it. The keys inside Extended Properties are taken first, then the outer ones, renamed where ODBC
 * has its own name and dropped where they belong to the layer. The provider is registered under
 * its two names while the library loads.
 */
#include "platform/ado/odbcprovider.h"

#include "platform/ado/connectionstring.h"
#include "platform/ado/error.h"
#include "platform/ado/odbcsession.h"

#include <QStringList>

namespace ado {

namespace {

// Keys of the data layer and what ODBC calls them; keys of the layer itself
// are not passed on.
struct KeyName {
    const char *layer;
    const char *odbc;
};
const KeyName renamedKeys[] = {
    {"Data Source", "DSN"},
    {"User ID", "UID"},
    {"Password", "PWD"},
    {"Initial Catalog", "DATABASE"},
};
const char *const layerKeys[] = {
    "Provider", "Prompt",         "Mode", "Persist Security Info", "Extended Properties",
    "Location", "Connect Timeout"};

// Braces a value that would break the list of pairs or has blanks at its ends, and doubles closing
// braces inside: a;b}c becomes {a;b}}c}. A value already in braces, such as a driver name, is not
// wrapped twice.
QString odbcValue(const QString &value) {
    if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')))
        return value;
    if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
        value.contains(QLatin1Char('}')) || value != value.trimmed()) {
        QString inner = value;
        inner.replace(QLatin1Char('}'), QStringLiteral("}}"));
        return QLatin1Char('{') + inner + QLatin1Char('}');
    }
    return value;
}

} // namespace

QString OdbcProvider::odbcConnectionString(const ConnectionString &options) {
    QStringList parts;
    QStringList seen;
    auto add = [&](const QString &key, const QString &value) {
        // The first value for a key stays. Keys are compared after renaming, so a UID in Extended
        // Properties keeps out an outer User ID.
        if (seen.contains(key, Qt::CaseInsensitive))
            return;
        seen << key;
        parts << key + QLatin1Char('=') + odbcValue(value);
    };
    // The ODBC string of Extended Properties comes first and wins.
    const QString extended =
        ConnectionString::unbraced(options.value(QStringLiteral("Extended Properties")));
    if (!extended.isEmpty()) {
        // These keys are already ODBC's, so they are neither renamed nor checked against
        // layerKeys.
        const ConnectionString inner(extended);
        for (const auto &[key, value] : inner.pairs())
            add(key, value);
    }
    for (const auto &[key, value] : options.pairs()) {
        bool skip = false;
        for (const char *k : layerKeys)
            if (key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
                skip = true;
        if (skip)
            continue;
        QString odbcKey = key;
        for (const KeyName &k : renamedKeys)
            if (key.compare(QLatin1String(k.layer), Qt::CaseInsensitive) == 0)
                odbcKey = QString::fromLatin1(k.odbc);
        add(odbcKey, value);
    }
    return parts.join(QLatin1Char(';'));
}

std::unique_ptr<Session> OdbcProvider::open(const ConnectionString &options, int mode) {
    const QString odbc = odbcConnectionString(options);
    // Happens when there are only layer keys, as in a string that names nothing but the Provider.
    if (odbc.isEmpty())
        raiseProviderError(hr::E_FAIL,
                           QStringLiteral("Data source name not found and no default driver "
                                          "specified"),
                           QStringLiteral("ODBC"), 0, QStringLiteral("IM002"));
    bool ok = false;
    int prompt = options.value(QStringLiteral("Prompt")).toInt(&ok);
    if (!ok)
        prompt = 4; // never
    return std::make_unique<odbc::OdbcSession>(odbc, mode, prompt);
}

void OdbcProvider::registerProviders() {
    // A static local is initialised once, even with several threads, so calls after the one at
    // load time register nothing again.
    static const bool done = [] {
        registerProvider(std::make_shared<OdbcProvider>(QStringLiteral("MSDASQL")));
        registerProvider(std::make_shared<OdbcProvider>(QStringLiteral("ODBC")));
        return true;
    }();
    (void)done;
}

} // namespace ado

namespace {
// Known from the moment the library is loaded.
const bool odbcProvidersRegistered = (ado::OdbcProvider::registerProviders(), true);
} // namespace

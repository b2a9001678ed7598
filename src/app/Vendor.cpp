/*
 * Reads the maker's details from installation settings, with built-in values when a key is absent.
 * server() always ends in '/', so contactPage appends its relative path without doubling the
 * separator.
 */
#include "app/Vendor.h"

#include "platform/Folders.h"

namespace vendor {

namespace {
QString setting(const char* key, const char* fallback)
{
    return settings::value(QLatin1String(key), QString::fromUtf8(fallback)).toString();
}
}

QString name() { return setting("VendorName", "Kelvora Sistemas"); }
QString taxNumber() { return setting("VendorTaxNumber", ""); }
QString email() { return setting("VendorEmail", "suporte@kelvora.com.br"); }
QString phone() { return setting("VendorPhone", ""); }

QString server()
{
    QString s = setting("VendorServer", "https://www.kelvora.com.br/");
    // A configured server without a trailing slash gets one here.
    if (!s.endsWith(u'/'))
        s += u'/';
    return s;
}

QString contactPage() { return server() + QStringLiteral("documents/contato.html"); }

} // namespace vendor

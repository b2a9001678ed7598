#include "registries/ClientRules.h"

#include "data/Query.h"
#include "platform/Formats.h"
#include "registries/Numbering.h"
#include "registries/TaxIdRule.h"

#include <QUrl>

namespace clients {

qint64 nextCode(Database& db) { return registry::nextCode(db, QStringLiteral("tbCliente")); }

void installRules() { registry::installTaxIdRules(QStringLiteral("tbCliente"), QStringLiteral("CIC")); }

QString mailto(const QString& email, const QString& name)
{
    // '@' and '+' are part of an address; everything else that is not plain text gets encoded.
    const QByteArray address = QUrl::toPercentEncoding(email.trimmed(), "@+");
    const QByteArray subject = QUrl::toPercentEncoding(QStringLiteral("Ordem de Serviço"));
    const QByteArray body = QUrl::toPercentEncoding(QStringLiteral("Olâ Sr.(a) ") + name);
    return QStringLiteral("mailto:") + QString::fromLatin1(address) + QStringLiteral("?subject=")
        + QString::fromLatin1(subject) + QStringLiteral("&Body=") + QString::fromLatin1(body);
}

PeriodResult readPeriod(const QString& fromText, const QString& toText)
{
    const fmt::DateResult from = fmt::parseDate(fromText);
    const fmt::DateResult to = fmt::parseDate(toText);
    // An empty box means the period is not given yet, whatever the other box holds.
    if ((from.ok() && from.value.isNull()) || (to.ok() && to.value.isNull()))
        return {};
    if (!from.ok())
        return { std::nullopt, from.error };
    if (!to.ok())
        return { std::nullopt, to.error };
    return { Period { from.value, to.value }, {} };
}

} // namespace clients

/*
 * Builds the addresses the look-up windows load. Each look-up's pattern is read from settings and
 * kept only when it is an http or https address with a host. Otherwise it is replaced by the
 * default or, for the postal-code map, by the address map's pattern. The typed text is then
 * percent-encoded and appended to it.
 */
#include "web/WebAddresses.h"

#include "platform/Folders.h"
#include "registries/BrazilianStates.h"

namespace web {

namespace {

    const char* settingOf(LookUp lookUp)
    {
        switch (lookUp) {
        case LookUp::Tracking:
            return trackingAddressSetting;
        case LookUp::MapByAddress:
            return mapAddressSetting;
        case LookUp::MapByCep:
            return mapCepAddressSetting;
        }
        return trackingAddressSetting;
    }

    bool isWebAddress(const QString& text)
    {
        // Strict parsing refuses text that tolerant mode would repair, so a malformed setting
        // falls back to the default.
        const QUrl url(text, QUrl::StrictMode);
        return url.isValid() && !url.host().isEmpty()
            && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    }

} // namespace

QString defaultPattern(LookUp lookUp)
{
    switch (lookUp) {
    case LookUp::Tracking:
        return QStringLiteral(
            "https://websro.correios.com.br/sro_bin/txect01$.QueryList?P_LINGUA=001&P_TIPO=001&P_COD_UNI=");
    case LookUp::MapByAddress:
    case LookUp::MapByCep:
        return QStringLiteral("https://maps.google.com/maps?f=q&source=s_q&hl=pt-BR&geocode=&q=");
    }
    return {};
}

QString pattern(LookUp lookUp)
{
    const QString configured = settings::value(QLatin1String(settingOf(lookUp))).toString().trimmed();
    if (isWebAddress(configured))
        return configured;
    // A missing or unusable CEP pattern follows the whole address-map rule, so a configured
    // MapAddress also serves CEP searches; MapByAddress never recurses, so this goes one level
    // deep.
    if (lookUp == LookUp::MapByCep)
        return pattern(LookUp::MapByAddress);
    return defaultPattern(lookUp);
}

QUrl compose(const QString& pattern, const QString& typed)
{
    // Read strictly: the encoded text holds only unreserved characters and escapes, and nothing
    // of it may be "corrected" on the way to the browser.
    return QUrl(pattern + QString::fromLatin1(QUrl::toPercentEncoding(typed)), QUrl::StrictMode);
}

QUrl trackingAddress(const QString& code) { return compose(pattern(LookUp::Tracking), code); }

QUrl mapAddress(const QString& city, const QString& state, const QString& street)
{
    // City "Olinda", state "PE" and street "Rua do Sol" give the searched text "Olinda - PE Rua do
    // Sol", whose blanks are encoded as %20.
    return compose(pattern(LookUp::MapByAddress), city + QStringLiteral(" - ") + state + u' ' + street);
}

QUrl mapCepAddress(const QString& cepShown) { return compose(pattern(LookUp::MapByCep), cepShown); }

bool addressSearchable(const QString& city, const QString& state, const QString& street)
{
    return !city.trimmed().isEmpty() && !street.trimmed().isEmpty() && brazilianStates().contains(state);
}

} // namespace web

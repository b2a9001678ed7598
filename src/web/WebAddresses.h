#pragma once

#include <QString>
#include <QUrl>

// The addresses the parcel-tracking and map windows show. Each is a whole address pattern kept in
// [Settings] of Kelvora.ini (so a shop can follow a service that moves) with the services' usual
// addresses as defaults; what the user typed is percent-encoded (UTF-8) and appended to it, so a
// "&" or "#" in a street name stays part of the searched text instead of changing the request.
namespace web {

enum class LookUp { Tracking, MapByAddress, MapByCep };

// Keys of [Settings].
inline constexpr const char* trackingAddressSetting = "TrackingAddress";
inline constexpr const char* mapAddressSetting = "MapAddress";
inline constexpr const char* mapCepAddressSetting = "MapCepAddress";

QString defaultPattern(LookUp lookUp);
// The configured pattern when it is an http or https address, otherwise the default: the windows
// show outside pages only, never a local file or a script address typed into the settings.
// The postal-code search follows the address search's pattern unless it has its own.
QString pattern(LookUp lookUp);

// pattern + the percent-encoded text.
QUrl compose(const QString& pattern, const QString& typed);

QUrl trackingAddress(const QString& code);
// Cidade + " - " + Estado + " " + Rua, as typed.
QUrl mapAddress(const QString& city, const QString& state, const QString& street);
// The CEP box's text as shown: blanks and hyphen included.
QUrl mapCepAddress(const QString& cepShown);

// What the address search needs before it asks the map: a city and a street (blanks alone are not
// one) and a state chosen from the list (the drop-down reads "UF" until then).
bool addressSearchable(const QString& city, const QString& state, const QString& street);

} // namespace web

/*
 * Keeps the shop's PIX receiver as three shop settings in the database and builds PIX codes from
 * it. save() validates the receiver with pix::checkReceiver before writing anything, then stores
 * the normalised key, name and city in a single transaction. payloadFor() and printedCode() read
 * the settings back and pass them to pix::payload, with configured() as the gate.
 */
#include "registries/PixSettings.h"

#include "data/Database.h"

namespace pixsettings {

namespace {
    // Names of the shop settings that hold the receiver's key, name and city.
    const QString keyName = QStringLiteral("pix.chave");
    const QString nameName = QStringLiteral("pix.nome");
    const QString cityName = QStringLiteral("pix.cidade");
} // namespace

pix::Receiver read(Database& db)
{
    return { db.shopSetting(keyName), db.shopSetting(nameName), db.shopSetting(cityName) };
}

QString save(Database& db, const pix::Receiver& receiver)
{
    // Checked before the transaction starts, so an invalid receiver leaves the stored one
    // untouched.
    if (const QString why = pix::checkReceiver(receiver); !why.isEmpty())
        return why;
    Transaction tx(db);
    // The writes short-circuit: commit is reached only when all three succeed.
    const bool ok = tx.ok() && db.setShopSetting(keyName, pix::checkKey(receiver.key).key)
        && db.setShopSetting(nameName, pix::plainText(receiver.name))
        && db.setShopSetting(cityName, pix::plainText(receiver.city)) && tx.commit();
    if (!ok)
        return QStringLiteral("Não foi possível gravar os dados do PIX: %1").arg(db.errorText());
    return {};
}

// Only the key is checked; a stored key with an empty name still counts as configured.
bool configured(Database& db) { return !db.shopSetting(keyName).isEmpty(); }

pix::Payload payloadFor(Database& db, double amount, const QString& reference)
{
    if (!configured(db)) {
        pix::Payload p;
        p.error = QStringLiteral("A chave PIX da loja não foi configurada. O administrador a informa em "
                                 "Configurações, página \"PIX\".");
        return p;
    }
    return pix::payload(read(db), amount, reference);
}

QString printedCode(Database& db, const QString& paymentForm, double amount, const QString& reference)
{
    // The form is compared trimmed and without case, so " pix " also matches.
    if (paymentForm.trimmed().compare(QLatin1String("PIX"), Qt::CaseInsensitive) != 0)
        return {};
    return payloadFor(db, amount, reference).text;
}

} // namespace pixsettings

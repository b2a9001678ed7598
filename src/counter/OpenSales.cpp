/*
 * Records which installation owns an unfinished sale in tbVendaAberta and reports what another
 * computer did to a sale. thisInstallation gives the id, read from settings or made and saved on
 * first use, that the ownership functions take. ownSale and releaseSale add or delete the row for
 * a sale. adoptSale adds it only inside an atomic unit that first locks the sale's tbVendas row
 * and finds it unfinished. storedState and changedElsewhere compare the Finalizada a screen showed
 * with the stored one.
 */
#include "counter/OpenSales.h"

#include "data/Database.h"
#include "data/Query.h"
#include "platform/Clock.h"
#include "platform/Folders.h"

#include <QDateTime>
#include <QSysInfo>
#include <QUuid>

namespace counter {

namespace {
    const QString installationKey = QStringLiteral("IdComputador");
}

QString thisInstallation()
{
    const QString kept = settings::value(installationKey).toString().trimmed();
    // A kept id is used as stored, capped at 100 characters.
    if (!kept.isEmpty())
        return kept.left(100);
    // The host name only helps a person reading the table; the random part is what tells apart two
    // machines installed from one image.
    const QString host = QSysInfo::machineHostName().trimmed().left(60);
    // Gives "host-" followed by a random UUID without braces, or the UUID alone when the host name
    // is empty.
    const QString id = (host.isEmpty() ? QString() : host + u'-') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    settings::setValue(installationKey, id);
    return id;
}

qint64 ownUnfinishedSale(Database& db, const QString& installation)
{
    // The newest owned sale still marked 'N'; with no row the scalar converts to 0, the "none"
    // value.
    return sql::select(db,
        QStringLiteral("SELECT v.Chave FROM tbVendaAberta a JOIN tbVendas v ON v.Chave = a.Venda "
                       "WHERE a.Computador = ? AND v.Finalizada = 'N' ORDER BY v.Chave DESC LIMIT 1"),
        { installation })
        .scalar()
        .toLongLong();
}

bool hasOwner(Database& db, qint64 saleKey)
{
    // Any row, from any computer, counts as owned.
    return sql::select(db, QStringLiteral("SELECT COUNT(*) FROM tbVendaAberta WHERE Venda = ?"), { saleKey })
               .scalar()
               .toInt()
        > 0;
}

bool ownSale(Database& db, qint64 saleKey, const QString& installation, const QString& operatorName)
{
    const QDateTime now = Clock::instance().now();
    // The operator's name is cut to 50 characters; the result is only whether the insert
    // succeeded.
    return sql::exec(db,
        QStringLiteral("INSERT INTO tbVendaAberta (Venda, Computador, Operador, Data, Hora) VALUES (?, ?, ?, ?, ?)"),
        { saleKey, installation, operatorName.left(50), sql::date(now.date()), now.time() })
        .ok();
}

bool adoptSale(Database& db, qint64 saleKey, const QString& installation, const QString& operatorName)
{
    bool adopted = false;
    db.atomically(QStringLiteral("retomar a venda não finalizada"), [&] {
        // Reset inside the body, so it stays false whenever the body ends before the insert
        // counts.
        adopted = false;
        // Held until the row is in: a finalize or cancel from elsewhere waits, then finds it owned.
        const sql::Result state = sql::select(db,
            QStringLiteral("SELECT Finalizada FROM tbVendas WHERE Chave = ?") + db.dialect().forUpdate(), { saleKey });
        if (!state.ok())
            return false;
        // A sale that is finalized, or gone (empty scalar), ends the unit without error and
        // without adopting it.
        if (state.scalar().toString() != QLatin1String("N"))
            return true;
        const QDateTime now = Clock::instance().now();
        // Two counters opening at once: the unique key lets one of them in, the other adds nothing.
        const sql::Result r = sql::exec(db,
            QStringLiteral("INSERT INTO tbVendaAberta (Venda, Computador, Operador, Data, Hora) VALUES (?, ?, ?, ?, ?) "
                           "ON CONFLICT DO NOTHING"),
            { saleKey, installation, operatorName.left(50), sql::date(now.date()), now.time() });
        if (!r.ok())
            return false;
        // One affected row means this installation took it; zero means the conflict clause skipped
        // the insert because another row was there first.
        adopted = r.affected == 1;
        return true;
    });
    return adopted;
}

bool releaseSale(Database& db, qint64 saleKey)
{
    return sql::exec(db, QStringLiteral("DELETE FROM tbVendaAberta WHERE Venda = ?"), { saleKey }).ok();
}

QVariant storedState(Database& db, qint64 saleKey)
{
    const sql::Result r
        = sql::select(db, QStringLiteral("SELECT Finalizada FROM tbVendas WHERE Chave = ?"), { saleKey });
    // A null QVariant means gone, or that the query failed.
    if (!r.ok() || r.size() == 0)
        return {};
    // A null Finalizada becomes an empty string, so it still differs from a sale that is gone.
    return r.scalar().isNull() ? QVariant(QString()) : QVariant(r.scalar().toString());
}

QString changedElsewhere(const QString& shownState, const QVariant& storedState)
{
    if (storedState.isNull())
        return saleCancelledElsewhere;
    const QString now = storedState.toString();
    // E.g. shown "N" and stored "S" gives the finalized message; stored "" gives the changed
    // message; the same value gives an empty string.
    if (now == shownState)
        return {};
    return now == QLatin1String("S") ? saleFinalizedElsewhere : saleChangedElsewhere;
}

} // namespace counter

/*
 * Reads and stores the shop's warranty settings (terms text, days for labour, days for parts) and
 * works out, stores and describes each order's warranty. follow keeps tbGarantiaOS in step with an
 * order. When the order is open or its kind is not "PV", follow deletes the order's row. When the
 * order is delivered or finished and has no row, follow stores what proposed works out, and
 * proposed combines read's settings with kindsOn's count of labour and parts items. forOrder,
 * untilText, stateText and running read the stored rows back. Everywhere here, an invalid QDate
 * means no warranty.
 */
#include "service_orders/Warranty.h"

#include "data/Database.h"
#include "data/Query.h"
#include "platform/Formats.h"

#include <algorithm>

namespace warranty {

namespace {
    const QString termsSetting = QStringLiteral("garantia.termos");
    const QString serviceSetting = QStringLiteral("garantia.dias_servico");
    const QString productSetting = QStringLiteral("garantia.dias_produto");
    // Ten years: more than any shop gives, and a typing slip ("900") is still caught by the box.
    constexpr int mostDays = 3650;

    // Takes a QDate as it is, or text whose first ten characters form an ISO date, so a time after
    // the date is ignored. Null or unparsable text gives an invalid date.
    QDate dateOf(const QVariant& v)
    {
        if (v.isNull())
            return {};
        if (v.typeId() == QMetaType::QDate)
            return v.toDate();
        return QDate::fromString(v.toString().left(10), Qt::ISODate);
    }

    // A value that is not a whole number, or lies outside 0 to mostDays, yields the fallback, so a
    // bad stored setting keeps the default instead of failing.
    int daysSetting(Database& db, const QString& name, int fallback)
    {
        bool ok = false;
        const int days = db.shopSetting(name).toInt(&ok);
        return ok && days >= 0 && days <= mostDays ? days : fallback;
    }

    // Whether the order has labour ("N") and parts ("S") items; an order without items is a service.
    std::pair<bool, bool> kindsOn(Database& db, qint64 chave)
    {
        // An item whose Monitorar is anything but 'S', null included, counts as labour. SUM over
        // no rows is null, which toInt turns into 0.
        const sql::Result r = sql::select(db,
            QStringLiteral("SELECT SUM(CASE WHEN Monitorar = 'S' THEN 0 ELSE 1 END), "
                           "SUM(CASE WHEN Monitorar = 'S' THEN 1 ELSE 0 END) FROM tbitemsordem WHERE CodVenda = ?"),
            { chave });
        const int services = r.size() ? r.rows[0].value(0).toInt() : 0;
        const int products = r.size() ? r.rows[0].value(1).toInt() : 0;
        // Example: 0 labour and 2 parts items give (false, true). No items at all give (true,
        // false), so an empty order still gets the labour warranty.
        return { services > 0 || products == 0, products > 0 };
    }

    // Compares after trimming and upper-casing, so " entregue" matches "ENTREGUE".
    bool under(const QString& state, std::initializer_list<const char*> states)
    {
        const QString s = state.trimmed().toUpper();
        return std::any_of(states.begin(), states.end(), [&](const char* t) { return s == QLatin1String(t); });
    }
} // namespace

QString defaultTerms()
{
    return QStringLiteral("A garantia cobre os serviços executados e as peças trocadas nesta ordem de serviço, a "
                          "contar da entrega. Não cobre mau uso, quedas, contato com líquidos, violação do lacre ou "
                          "reparo feito por terceiros. Apresente este comprovante para usar a garantia.");
}

Settings read(Database& db)
{
    Settings s;
    const QString terms = db.shopSetting(termsSetting);
    // save writes blank terms as an empty value, so clearing the text brings the default terms
    // back.
    s.terms = terms.trimmed().isEmpty() ? defaultTerms() : terms;
    // The fallback is the value Settings starts with.
    s.serviceDays = daysSetting(db, serviceSetting, s.serviceDays);
    s.productDays = daysSetting(db, productSetting, s.productDays);
    return s;
}

QString save(Database& db, const Settings& settings)
{
    // Both day counts are checked before the transaction opens, so an out-of-range value writes
    // nothing and only the message comes back.
    for (const int days : { settings.serviceDays, settings.productDays })
        if (days < 0 || days > mostDays)
            return QStringLiteral("Os dias de garantia vão de 0 (sem garantia) a %1.").arg(mostDays);
    Transaction tx(db);
    // The && chain stops at the first failed write and then skips the commit. An empty return
    // means everything was stored.
    const bool ok = tx.ok()
        && db.setShopSetting(termsSetting, settings.terms.trimmed().isEmpty() ? QString() : settings.terms.trimmed())
        && db.setShopSetting(serviceSetting, QString::number(settings.serviceDays))
        && db.setShopSetting(productSetting, QString::number(settings.productDays)) && tx.commit();
    if (!ok)
        return QStringLiteral("Não foi possível gravar a garantia: %1").arg(db.errorText());
    return {};
}

// Zero days or an invalid start give an invalid date, meaning no warranty of that kind. Otherwise
// the end is the start plus the days, e.g. 90 days after delivery.
QDate endOf(const QDate& start, int days) { return days > 0 && start.isValid() ? start.addDays(days) : QDate(); }

// The later of the two ends, or whichever one is valid.
QDate OrderWarranty::end() const
{
    if (!serviceEnd.isValid())
        return productEnd;
    if (!productEnd.isValid())
        return serviceEnd;
    return std::max(serviceEnd, productEnd);
}

OrderWarranty forOrder(Database& db, qint64 chave)
{
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT Inicio, FimServico, FimProduto, Termos FROM tbGarantiaOS WHERE Ordem = ?"), { chave });
    OrderWarranty w;
    // With no row, found stays false and every date stays invalid.
    if (r.size() == 0)
        return w;
    w.found = true;
    w.start = dateOf(r.rows[0][0]);
    w.serviceEnd = dateOf(r.rows[0][1]);
    w.productEnd = dateOf(r.rows[0][2]);
    w.terms = r.rows[0][3].toString();
    return w;
}

OrderWarranty proposed(Database& db, qint64 chave, const QDate& start)
{
    const Settings s = read(db);
    const auto [services, products] = kindsOn(db, chave);
    OrderWarranty w;
    w.start = start;
    w.serviceEnd = services ? endOf(start, s.serviceDays) : QDate();
    w.productEnd = products ? endOf(start, s.productDays) : QDate();
    w.terms = s.terms;
    // Here found means the proposal gives some warranty; both day settings at 0 make it false.
    w.found = w.end().isValid();
    return w;
}

bool follow(Database& db, qint64 chave, const QDate& today)
{
    const sql::Result order
        = sql::select(db, QStringLiteral("SELECT OsOc, Andamento FROM TOrdemServico WHERE Chave = ?"), { chave });
    // A failed query reports failure, while a missing order leaves nothing to do and counts as
    // success.
    if (!order.ok())
        return false;
    if (order.size() == 0)
        return true;
    const QString kind = order.rows[0][0].toString().trimmed().toUpper();
    const QString state = order.rows[0][1].toString();
    // Reopening an order, or changing its kind away from "PV", drops its warranty, so finishing it
    // again works out a new one.
    if (under(state, { "EM ABERTO" }) || kind != QLatin1String("PV"))
        return sql::exec(db, QStringLiteral("DELETE FROM tbGarantiaOS WHERE Ordem = ?"), { chave }).ok();
    // An existing row is kept, so the start stays the first day the order was seen delivered or
    // finished. Any other state leaves the table untouched.
    if (!under(state, { "ENTREGUE", "FINALIZADO" }) || forOrder(db, chave).found)
        return true;
    const OrderWarranty w = proposed(db, chave, today);
    if (!w.found)
        return true;
    const sql::Result stored = sql::exec(db,
        QStringLiteral(
            "INSERT INTO tbGarantiaOS (Ordem, Inicio, FimServico, FimProduto, Termos) VALUES (?, ?, ?, ?, ?)"),
        { chave, sql::date(w.start), sql::date(w.serviceEnd), sql::date(w.productEnd), w.terms });
    // Another computer that stored the same order at the same moment wrote it first: it stands.
    return stored.ok() || forOrder(db, chave).found;
}

QString untilText(const OrderWarranty& w)
{
    if (!w.found || !w.end().isValid())
        return {};
    // Two different ends are shown apart. Equal ends, or a single one, collapse into end().
    if (w.serviceEnd.isValid() && w.productEnd.isValid() && w.serviceEnd != w.productEnd)
        return QStringLiteral("Garantia até %1 (serviços) e %2 (peças)")
            .arg(fmt::date(w.serviceEnd), fmt::date(w.productEnd));
    return QStringLiteral("Garantia até %1").arg(fmt::date(w.end()));
}

QString stateText(const QDate& end, const QDate& today)
{
    if (!end.isValid())
        return {};
    // The end day itself still counts as covered.
    return end >= today ? QStringLiteral("até %1").arg(fmt::date(end))
                        : QStringLiteral("vencida em %1").arg(fmt::date(end));
}

QHash<qint64, QDate> running(Database& db, const QDate& today)
{
    // Picks rows whose labour or parts end is today or later, and maps each order to its later
    // end.
    const sql::Result r = sql::select(db,
        QStringLiteral(
            "SELECT Ordem, FimServico, FimProduto FROM tbGarantiaOS WHERE FimServico >= ? OR FimProduto >= ?"),
        { sql::date(today), sql::date(today) });
    QHash<qint64, QDate> out;
    for (const QVariantList& row : r.rows) {
        OrderWarranty w;
        w.serviceEnd = dateOf(row[1]);
        w.productEnd = dateOf(row[2]);
        out.insert(row[0].toLongLong(), w.end());
    }
    return out;
}

} // namespace warranty

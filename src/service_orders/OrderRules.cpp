#include "service_orders/OrderRules.h"

#include "data/Database.h"
#include "data/Passwords.h"
#include "data/Query.h"
#include "platform/Folders.h"

#include <cmath>

namespace orders {

QStringList states()
{
    return { QStringLiteral("EM ABERTO"), QStringLiteral("PENDENTE"), QStringLiteral("CANCELADO"),
        QStringLiteral("ABANDONADA PELO CLIENTE"), QStringLiteral("ENTREGUE"), QStringLiteral("RETORNOU"),
        QStringLiteral("NA BANCADA"), QStringLiteral("FALTANDO PEÇAS"), QStringLiteral("AGUARDANDO PEÇAS"), finished };
}

bool isLocked(const QString& andamento) { return andamento.trimmed().toUpper() == finished; }

int nextNumber(Database& db)
{
    const sql::Result last
        = sql::select(db, QStringLiteral("SELECT Codigo FROM TOrdemServico ORDER BY Chave DESC LIMIT 1"));
    if (last.ok() && last.size() > 0 && !last.rows[0][0].isNull())
        return int(std::llround(last.rows[0][0].toDouble())) + 1;
    if (last.ok() && last.size() == 0)
        return 1;
    const QVariant highest = sql::select(db, QStringLiteral("SELECT MAX(Codigo) FROM TOrdemServico")).scalar();
    return highest.isNull() ? 1 : int(std::llround(highest.toDouble())) + 1;
}

std::optional<qint64> insertNew(Database& db, const QDate& today, const QTime& now, QString* error)
{
    auto failed = [&](const QString& why) -> std::optional<qint64> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    Transaction tx(db);
    if (!tx.ok())
        return failed(db.errorText());
    // Two computers opening an order at the same moment must not read the same last number.
    QString lockError;
    if (!sql::lockNumbering(db, QStringLiteral("TOrdemServico"), &lockError))
        return failed(lockError);
    const int number = nextNumber(db);
    const sql::Result r = sql::exec(db,
        QStringLiteral("INSERT INTO TOrdemServico (Codigo, Andamento, Data, HrOs, DataEntrega, ForPagamento, Desconto, "
                       "VrTotal) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        { number, open, sql::date(today), QVariant(now), sql::date(today), cashPayment, 0.0, 0.0 });
    if (!r.ok())
        return failed(r.error);
    const sql::Result key = sql::select(db, QStringLiteral("SELECT MAX(Chave) FROM TOrdemServico"));
    if (!key.ok() || key.scalar().isNull())
        return failed(key.error);
    if (!tx.commit())
        return failed(db.errorText());
    return key.scalar().toLongLong();
}

bool numberTaken(Database& db, double number, qint64 except)
{
    const sql::Result r = sql::select(
        db, QStringLiteral("SELECT COUNT(*) FROM TOrdemServico WHERE Codigo = ? AND Chave <> ?"), { number, except });
    return !r.ok() || r.scalar().toInt() > 0;
}

bool deleteOrder(Database& db, qint64 chave, QString* error)
{
    Transaction tx(db);
    sql::Result r = sql::exec(db, QStringLiteral("DELETE FROM tbitemsordem WHERE CodVenda = ?"), { chave });
    if (r.ok())
        r = sql::exec(db, QStringLiteral("DELETE FROM TOrdemServico WHERE Chave = ?"), { chave });
    if (!r.ok() || !tx.commit()) {
        if (error)
            *error = r.ok() ? db.errorText() : r.error;
        return false;
    }
    return true;
}

StockCheck checkStock(double stock, double quantity, const QString& monitorarEstq, const QString& permiteVenda)
{
    if (quantity != std::trunc(quantity))
        return StockCheck::Accepted;
    if (stock >= 1)
        return quantity > stock ? StockCheck::AboveStock : StockCheck::Accepted;
    if (monitorarEstq == QLatin1String("N") || permiteVenda == QLatin1String("S"))
        return StockCheck::Accepted;
    return StockCheck::NoStock;
}

double itemSum(Database& db, qint64 chave)
{
    return sql::select(db,
        QStringLiteral("SELECT SUM(COALESCE(Qtd, 0) * COALESCE(ValorUni, 0)) FROM tbitemsordem WHERE CodVenda = ?"),
        { chave })
        .scalar()
        .toDouble();
}

double maxDiscountPercent(Database& db)
{
    return sql::select(db, QStringLiteral("SELECT Desconto FROM configExt LIMIT 1")).scalar().toDouble();
}

bool discountAllowed(double discount, double itemSum, double percent)
{
    // Amounts are cents: compare at a tenth of a cent so that 25,50 × 10 % allows exactly 2,55.
    constexpr double slack = 0.0005;
    return discount >= 0 && discount <= itemSum * percent / 100.0 + slack;
}

bool administratorPasswordMatches(Database& db, const QString& typed)
{
    if (typed.isEmpty())
        return false;
    // The users' table opens only with the installation's table password, as at the login.
    if (!db.tablePasswordAccepted()
        && !db.setTablePassword(settings::value(QLatin1String(settings::tablePassword)).toString()))
        return false;
    const sql::Result r = sql::select(
        db, QStringLiteral("SELECT SENHA FROM USUARIOS WHERE LOGIN = ? ORDER BY ID"), { QStringLiteral("QZW") });
    if (!r.ok() || r.size() != 1)
        return false;
    return passwords::verify(r.rows[0][0].toString(), typed.toLower());
}

bool isEmployee(Database& db, double code)
{
    return sql::select(db, QStringLiteral("SELECT COUNT(*) FROM tbFunciocario WHERE Codigo = ?"), { code })
               .scalar()
               .toInt()
        > 0;
}

QString plainNumber(double value)
{
    QString s = QString::number(value, 'g', 15);
    s.replace(u'.', u',');
    return s;
}

} // namespace orders

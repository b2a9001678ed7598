/*
 * Fills tbCliente with generated clients for the benchmarks, inside one transaction, using
 * multi-row INSERT statements of up to 500 rows each. One mt19937 seeded from clients.seed drives
 * the code shuffle, the dates and the names. The output therefore depends on the order of its
 * draws as well as on the seed.
 */
#include "ShopData.h"

#include "data/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace shopdata {

namespace {

    const char* const firstNames[] = { "ANA", "BRUNO", "CARLA", "DANIEL", "EDUARDO", "FERNANDA", "GABRIEL", "HELENA",
        "IGOR", "JULIA", "LUCAS", "MARIA", "NATALIA", "OTAVIO", "PAULO", "RAFAELA", "SERGIO", "TATIANA" };
    const char* const lastNames[] = { "SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "LIMA", "PEREIRA", "COSTA", "ALMEIDA" };

} // namespace

bool addClients(Database& db, const Clients& clients, QString* error)
{
    std::mt19937 rng(clients.seed);
    // A negative count gives an empty vector, and the loop below never runs, so only an empty
    // transaction is committed.
    std::vector<int> codes(size_t(std::max(0, clients.count)));
    std::iota(codes.begin(), codes.end(), 1);
    // The shuffle consumes draws before any row is made, so turning shuffledCodes on changes every
    // date and name for the same seed.
    if (clients.shuffledCodes)
        std::shuffle(codes.begin(), codes.end(), rng);
    constexpr int batch = 500;
    auto statement = [](int rows) {
        QStringList marks;
        for (int i = 0; i < rows; ++i)
            marks << QStringLiteral(
                "(?, ?, ?, '123.456.789-09', '(81)3333-4444', 'RUA DAS FLORES 100', 'BOA VISTA', "
                "'RECIFE', 'PE', '50000-123', 'A', 'CLIENTE DESDE 2010, PREFERE CONTATO POR TELEFONE')");
        return QStringLiteral("INSERT INTO tbCliente (Data, Codigo, Nome, CIC, Fone, Endereco, CARRO, Cidade, UF, CEP, "
                              "MODELO, Obs) VALUES ")
            + marks.join(u',');
    };
    Transaction tx(db);
    QSqlQuery full(db.sql());
    // Prepared once and reused for every full batch; with 1200 clients the batches are 500, 500
    // and 200, and only the last prepares its own statement.
    full.prepare(statement(batch));
    for (int first = 0; first < clients.count; first += batch) {
        const int rows = std::min(batch, clients.count - first);
        QSqlQuery rest(db.sql());
        QSqlQuery& q = rows == batch ? full : rest;
        if (rows != batch)
            q.prepare(statement(rows));
        for (int i = 0; i < rows; ++i) {
            // 2920 days is eight years of 365 days, so registration dates fall within about eight
            // years of firstDate.
            q.addBindValue(clients.firstDate.addDays(int(rng() % 2920)).toString(Qt::ISODate));
            q.addBindValue(codes[size_t(first + i)]);
            q.addBindValue(QStringLiteral("%1 %2 %3")
                               .arg(QLatin1String(firstNames[rng() % std::size(firstNames)]),
                                   QLatin1String(lastNames[rng() % std::size(lastNames)]))
                               .arg(rng() % 100000));
        }
        // Returns before the commit, so no batch of this call is committed.
        if (!q.exec()) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    if (!tx.commit()) {
        if (error)
            *error = db.errorText();
        return false;
    }
    return true;
}

} // namespace shopdata

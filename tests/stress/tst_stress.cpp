#include "StressWorker.h"
#include "TestDatabase.h"
#include "counter/SaleRules.h"
#include "data/Query.h"
#include "registries/ProductStock.h"
#include "service_orders/OrderRules.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <cmath>
#include <memory>

// Four computers of one shop at once, each a process of its own on the same database (the file, or
// the server's database), selling, opening and finishing orders, settling the same bills, editing
// the same client and receiving goods. Afterwards the tables must agree with what each computer was
// told: nothing reported as done is missing, nothing refused left a trace, no number was handed out
// twice, and the running stock is the summing rule's.
class TestStress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KV_REQUIRE_TEST_ENGINE(); }
    void fourComputersAtOnce();
};

namespace {

constexpr int workers = 4;
constexpr int operationsEach = 60;
constexpr quint32 seed = 20260512;
constexpr int sharedBillCount = 10;
constexpr int sharedOrderCount = 6;
const QString sharedBillName = QStringLiteral("FORNECEDOR %1");

qint64 cents(double amount) { return std::llround(amount * 100); }

QVariant scalar(Database& db, const QString& statement, const QVariantList& binds = {})
{
    return sql::select(db, statement, binds).scalar();
}

QList<qint64> column(Database& db, const QString& statement)
{
    QList<qint64> out;
    for (const QVariantList& row : sql::select(db, statement).rows)
        out << row.value(0).toLongLong();
    return out;
}

void exec(Database& db, const QString& statement, const QVariantList& binds = {})
{
    const sql::Result r = sql::exec(db, statement, binds);
    QVERIFY2(r.ok(), qPrintable(r.error));
}

// What the workers reported, gathered.
struct Reports {
    struct Sale {
        qint64 chave = 0;
        qint64 number = 0;
        double discount = 0;
        QList<QPair<qint64, double>> lines;
    };
    QList<Sale> sales;
    QSet<qint64> newOrders;
    QHash<qint64, QPair<qint64, double>> orderItems;
    QSet<qint64> finishedOrders;
    QHash<qint64, int> sharedFinished;
    QHash<int, int> settled;
    QHash<int, QList<int>> copies;
    QStringList clientTokens;
    QHash<qint64, double> entries;
    QStringList refusals; // every message a worker was given for what it could not do
    QStringList prompts;
    QHash<QString, int> counts;

    void read(const QString& line)
    {
        const QStringList f = line.split(u'\t');
        const QString kind = f.value(0) + u' ' + f.value(1);
        ++counts[kind];
        if (kind == QLatin1String("SALE ok")) {
            Sale s { f[2].toLongLong(), f[3].toLongLong(), f[4].toDouble(), {} };
            for (const QString& l : f.mid(5))
                s.lines.append({ l.section(u':', 0, 0).toLongLong(), l.section(u':', 1).toDouble() });
            sales << s;
        } else if (kind == QLatin1String("ORDER new"))
            newOrders << f[2].toLongLong();
        else if (kind == QLatin1String("ORDER item"))
            orderItems.insert(f[2].toLongLong(), { f[3].toLongLong(), f[4].toDouble() });
        else if (kind == QLatin1String("ORDER finished"))
            finishedOrders << f[2].toLongLong();
        else if (kind == QLatin1String("SHARED finished"))
            ++sharedFinished[f[2].toLongLong()];
        else if (kind == QLatin1String("BILL settled"))
            ++settled[f[2].toInt()];
        else if (kind == QLatin1String("BILL copy"))
            copies[f[2].toInt()] << f[3].toInt();
        else if (kind == QLatin1String("CLIENT ok"))
            clientTokens << f[2];
        else if (kind == QLatin1String("ENTRY ok"))
            entries[f[3].toLongLong()] += f[4].toDouble();
        else if (f.value(0) == QLatin1String("PROMPT"))
            prompts << f.value(1);
        else if (f.value(1) == QLatin1String("fail") || f.value(1) == QLatin1String("refused")
            || f.value(1) == QLatin1String("copyfail"))
            refusals << f.last();
    }
};

} // namespace

void TestStress::fourComputersAtOnce()
{
    ScopedClock clock(stress::when);
    TestDatabase t;
    Database& db = t.db();

    // The shop: three products with stock, a discount limit, the disputed client, open bills and
    // open orders that every computer will try to settle and finish.
    exec(db, QStringLiteral("UPDATE configExt SET Desconto = 10"));
    for (const stress::Product& p : stress::products) {
        exec(db,
            QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda) VALUES (?, "
                           "'PRODUTO', ?, 'S', 'N')"),
            { p.code, p.price });
        exec(db, QStringLiteral("INSERT INTO tbReposicao (Codigo, Qtd, Finalizada) VALUES (?, ?, 'S')"),
            { p.code, stress::initialEntry });
    }
    exec(db, QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (?, 'CLIENTE DISPUTADO')"),
        { stress::disputedClient });
    stress::Arguments a;
    for (int code = 1; code <= sharedBillCount; ++code) {
        exec(db,
            QStringLiteral("INSERT INTO tbreceber (Codigo, Nome, Fantasia, Valordocumento, DataEmissao, "
                           "DataVencimento) VALUES (?, ?, 'ALUGUEL', ?, ?, ?)"),
            { code, sharedBillName.arg(code), 100.0 + code, sql::date(stress::when.date()),
                sql::date(QDate(2026, 5, 20)) });
        a.sharedBills << code;
    }
    for (int i = 0; i < sharedOrderCount; ++i) {
        const auto chave = orders::insertNew(db, stress::when.date(), stress::when.time());
        QVERIFY(chave);
        a.sharedOrders << *chave;
    }
    if (QTest::currentTestFailed())
        return;
    const DatabaseLocation& l = t.location();
    a.location = l.engine == Engine::PostgreSQL
        ? QStringList { QStringLiteral("postgresql"), l.host, QString::number(l.port), l.user, l.name }
        : QStringList { QStringLiteral("sqlite"), l.folder };
    a.operations = operationsEach;
    a.seed = seed;

    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < workers; ++i) {
        a.index = i;
        auto p = std::make_unique<QProcess>();
        p->setProgram(QCoreApplication::applicationFilePath());
        p->setArguments(stress::workerArguments(a));
        p->start();
        QVERIFY2(p->waitForStarted(), qPrintable(p->errorString()));
        children.push_back(std::move(p));
    }
    // All connected, all begin.
    const QDeadlineTimer connecting(60000);
    for (const auto& p : children) {
        while (!p->canReadLine() && p->state() == QProcess::Running && !connecting.hasExpired())
            p->waitForReadyRead(1000);
        QCOMPARE(p->readLine().trimmed(), QByteArray("READY"));
    }
    for (const auto& p : children) {
        // Written now, not when the run gets round to waiting for that worker.
        p->write("go\n");
        QVERIFY(p->waitForBytesWritten());
        p->closeWriteChannel();
    }
    Reports r;
    for (int i = 0; i < workers; ++i) {
        QProcess& p = *children[size_t(i)];
        QVERIFY2(p.waitForFinished(120000), "a worker did not end");
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
            qPrintable(QStringLiteral("worker %1 ended with %2\n%3\n%4")
                           .arg(i)
                           .arg(p.exitCode())
                           .arg(out.right(2000), QString::fromUtf8(p.readAllStandardError()).right(4000))));
        for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
            r.read(line);
    }
    QStringList summary;
    for (auto it = r.counts.cbegin(); it != r.counts.cend(); ++it)
        summary << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    summary.sort();
    qInfo("%s", qPrintable(summary.join(QStringLiteral(", "))));
    QHash<QString, int> said;
    for (const QString& m : std::as_const(r.refusals))
        ++said[m];
    for (auto it = said.cbegin(); it != said.cend(); ++it)
        qInfo("%dx %s", it.value(), qPrintable(it.key()));

    // Nothing asked or told the operator anything, and every refusal was said in Portuguese.
    QCOMPARE(r.prompts, QStringList());
    static const QRegularExpression english(
        QStringLiteral("\\b(lock|locked|timeout|deadlock|database|unable|could|canceling|failed|error)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& m : std::as_const(r.refusals)) {
        QVERIFY2(!m.trimmed().isEmpty(), "a refusal without a message");
        QVERIFY2(!m.contains(english), qPrintable(m));
    }

    // No number handed out twice.
    for (const char* table : { "tbVendas", "TOrdemServico", "tbreceber" }) {
        const QString numbering
            = QLatin1String(table) == QLatin1String("tbVendas") ? QStringLiteral("CodVenda") : QStringLiteral("Codigo");
        QCOMPARE(column(db,
                     QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 HAVING COUNT(*) > 1")
                         .arg(numbering, QLatin1String(table))),
            QList<qint64>());
    }

    // Every sale reported is there, finalized, with its items, its total its items less its
    // discount; no sale that failed left a row or an item behind.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM tbVendas")).toInt(), int(r.sales.size()));
    int itemRows = 0;
    for (const Reports::Sale& s : std::as_const(r.sales)) {
        const sql::Result row = sql::select(db,
            QStringLiteral("SELECT CodVenda, Finalizada, VLDesconto, VrVenda FROM tbVendas WHERE Chave = ?"),
            { s.chave });
        QCOMPARE(row.size(), 1);
        QCOMPARE(row.rows[0][0].toLongLong(), s.number);
        QCOMPARE(row.rows[0][1].toString(), QStringLiteral("S"));
        QCOMPARE(cents(row.rows[0][2].toDouble()), cents(s.discount));
        QCOMPARE(cents(row.rows[0][3].toDouble()), cents(counter::itemsTotal(db, s.chave) - s.discount));
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM tbItems WHERE Link = ?"), { s.chave }).toInt(),
            int(s.lines.size()));
        itemRows += int(s.lines.size());
    }
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM tbItems")).toInt(), itemRows);

    // Orders: every one reported is there, and only those; finished exactly by whoever was told so,
    // each shared one by one computer at most; one warranty per finished order.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TOrdemServico")).toInt(),
        sharedOrderCount + int(r.newOrders.size()));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM tbitemsordem")).toInt(), int(r.orderItems.size()));
    for (auto it = r.orderItems.cbegin(); it != r.orderItems.cend(); ++it)
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT COUNT(*) FROM tbitemsordem WHERE CodVenda = ?"), { it.key() }).toInt(),
            1);
    QSet<qint64> finished = r.finishedOrders;
    for (auto it = r.sharedFinished.cbegin(); it != r.sharedFinished.cend(); ++it) {
        QCOMPARE(it.value(), 1);
        finished << it.key();
    }
    const QList<qint64> storedFinished
        = column(db, QStringLiteral("SELECT Chave FROM TOrdemServico WHERE Andamento = 'FINALIZADO' ORDER BY Chave"));
    QCOMPARE(QSet<qint64>(storedFinished.cbegin(), storedFinished.cend()), finished);
    QCOMPARE(int(storedFinished.size()), int(finished.size()));
    const QList<qint64> warranties = column(db, QStringLiteral("SELECT Ordem FROM tbGarantiaOS"));
    QCOMPARE(int(warranties.size()), int(finished.size()));
    QCOMPARE(QSet<qint64>(warranties.cbegin(), warranties.cend()), finished);

    // Bills: each shared bill settled by one computer at most, exactly when it is settled; one copy
    // for the next month for each copy a computer was told of, and no other bill.
    int copyCount = 0;
    for (int code = 1; code <= sharedBillCount; ++code) {
        const bool paid
            = !sql::select(db, QStringLiteral("SELECT DataPagamento FROM tbreceber WHERE Codigo = ?"), { code })
                   .scalar()
                   .isNull();
        QCOMPARE(r.settled.value(code), paid ? 1 : 0);
        QVERIFY(r.copies.value(code).size() <= r.settled.value(code));
        for (const int copy : r.copies.value(code)) {
            const sql::Result row = sql::select(db,
                QStringLiteral("SELECT Nome, DataVencimento, DataPagamento FROM tbreceber WHERE Codigo = ?"), { copy });
            QCOMPARE(row.size(), 1);
            QCOMPARE(row.rows[0][0].toString(), sharedBillName.arg(code));
            QCOMPARE(row.rows[0][1].toString().left(10), QStringLiteral("2026-06-20"));
            QVERIFY(row.rows[0][2].isNull());
            ++copyCount;
        }
    }
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM tbreceber")).toInt(), sharedBillCount + copyCount);

    // The client holds every edit its computers were told was saved, and no other: none was lost
    // by a save over a record that had changed since it was shown.
    QStringList stored
        = scalar(db, QStringLiteral("SELECT Obs FROM tbCliente WHERE Codigo = ?"), { stress::disputedClient })
              .toString()
              .split(u' ', Qt::SkipEmptyParts);
    stored.sort();
    r.clientTokens.sort();
    QCOMPARE(stored, r.clientTokens);

    // Stock: the running figures are the summing rule's, and both are what the computers reported:
    // entries in, sale items and the items of finished orders out.
    for (const stress::Product& p : stress::products) {
        const qint64 code = stock::codeKey(p.code);
        double sold = 0;
        for (const Reports::Sale& s : std::as_const(r.sales))
            for (const auto& [product, qty] : s.lines)
                if (product == code)
                    sold += qty;
        double used = 0;
        for (auto it = r.orderItems.cbegin(); it != r.orderItems.cend(); ++it)
            if (it.value().first == code && finished.contains(it.key()))
                used += it.value().second;
        const auto running = stock::of(db, p.code);
        const auto summed = stock::summed(db, p.code);
        QVERIFY(running && summed);
        QCOMPARE(running->entries, stress::initialEntry + r.entries.value(code));
        QCOMPARE(running->sold, sold);
        QCOMPARE(running->usedInOrders, used);
        QCOMPARE(summed->entries, running->entries);
        QCOMPARE(summed->sold, running->sold);
        QCOMPARE(summed->usedInOrders, running->usedInOrders);
    }
}

int main(int argc, char** argv)
{
    // The same program is each computer of the run when started with a worker's arguments.
    QCoreApplication app(argc, argv);
    stress::Arguments worker;
    if (stress::parse(app.arguments(), worker))
        return stress::run(worker);
    TestStress test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stress.moc"

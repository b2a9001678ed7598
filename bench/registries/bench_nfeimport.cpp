// Taking the largest supplier invoice the layout allows (990 items) into the stock of a shop with
// 100,000 products: reading the file, matching every item (a third by barcode, a third by the
// supplier's code remembered among 20,000 others, a third chosen), and writing the entries in one
// transaction. Each is set against reading the file alone in the same run; the reading itself is
// set against a bare pass of the XML reader over the file.
#include "../BenchSupport.h"
#include "data/Database.h"
#include "data/Query.h"
#include "registries/NfeImport.h"
#include "registries/NfeInvoice.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

constexpr int productCount = 100'000;
constexpr int rememberedCodes = 20'000;
constexpr int items = nfe::maxItems;
const QString issuer = QStringLiteral("11222333000181");

double productCode(int i) { return 7891000000000.0 + i * 10 + 3; }

QString accessKey(int serial)
{
    const QString key = QStringLiteral("3526121122233300018155001")
        + QStringLiteral("%1").arg(serial, 9, 10, QLatin1Char('0')) + QStringLiteral("100000000");
    int sum = 0, weight = 2;
    for (int i = 42; i >= 0; --i) {
        sum += (key.at(i).unicode() - u'0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    return key + QString::number(sum % 11 < 2 ? 0 : 11 - sum % 11);
}

// An item as issuers write it, taxes included, so the file has a real size (about 0,9 kB an item).
QString item(int n)
{
    const int kind = n % 3; // 0 barcode, 1 remembered supplier code, 2 to be chosen
    const QString ean
        = kind == 0 ? QString::number(qint64(productCode(n * 97 % productCount))) : QStringLiteral("SEM GTIN");
    return QStringLiteral(
        "<det nItem=\"%1\"><prod><cProd>FORN-%2</cProd><cEAN>%3</cEAN><xProd>PRODUTO DE TESTE NUMERO %1 COM "
        "DESCRICAO LONGA</xProd><NCM>85444200</NCM><CEST>1234567</CEST><CFOP>5102</CFOP><uCom>UN</uCom>"
        "<qCom>%4.0000</qCom><vUnCom>12.3456000000</vUnCom><vProd>%5</vProd><cEANTrib>%3</cEANTrib><uTrib>UN</uTrib>"
        "<qTrib>%4.0000</qTrib><vUnTrib>12.3456000000</vUnTrib><indTot>1</indTot></prod><imposto><vTotTrib>1.00"
        "</vTotTrib><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>%5</vBC><pICMS>18.0000</pICMS>"
        "<vICMS>1.00</vICMS></ICMS00></ICMS><IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>%5</vBC><pIPI>5.0000"
        "</pIPI><vIPI>1.00</vIPI></IPITrib></IPI><PIS><PISAliq><CST>01</CST><vBC>%5</vBC><pPIS>1.6500</pPIS>"
        "<vPIS>1.00</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>%5</vBC><pCOFINS>7.6000</pCOFINS>"
        "<vCOFINS>1.00</vCOFINS></COFINSAliq></COFINS></imposto><infAdProd>LOTE %1</infAdProd></det>")
        .arg(n)
        .arg(n, 6, 10, QLatin1Char('0'))
        .arg(ean)
        .arg(n % 7 + 1)
        .arg(QString::number((n % 7 + 1) * 12.3456, 'f', 2));
}

struct Fixture {
    QTemporaryDir dir;
    Database db;
    QString file;
    int serial = 0;

    Fixture()
    {
        const Database::Provisioning p { QStringLiteral("a"), QStringLiteral("b") };
        if (!db.open(dir.path(), &p))
            qFatal("%s", qPrintable(db.errorText()));
        Transaction tx(db);
        QSqlQuery q(db.sql());
        q.prepare(QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda) "
                                 "VALUES (?, ?, ?, 'S', 'S')"));
        for (int i = 0; i < productCount; ++i) {
            q.addBindValue(productCode(i));
            q.addBindValue(QStringLiteral("PRODUTO %1").arg(i));
            q.addBindValue(double(i % 10000) / 100.0);
            q.exec();
        }
        // What earlier invoices of the supplier taught: among many codes, those of this invoice's
        // second third.
        QSqlQuery m(db.sql());
        m.prepare(
            QStringLiteral("INSERT INTO tbFornecedorProduto (CNPJ, CodFornecedor, Codigo, Fator) VALUES (?, ?, ?, ?)"));
        for (int i = 0; i < rememberedCodes; ++i) {
            const int n = i < items ? i : i * 7;
            if (n % 3 != 1 && i < items)
                continue;
            m.addBindValue(issuer);
            m.addBindValue(QStringLiteral("FORN-%1").arg(n, 6, 10, QLatin1Char('0')));
            m.addBindValue(productCode((n * 31) % productCount));
            m.addBindValue(n % 2 ? 12.0 : 1.0);
            m.exec();
        }
        tx.commit();
        QSqlQuery(db.sql()).exec(QStringLiteral("ANALYZE"));
        file = dir.filePath(QStringLiteral("nota.xml"));
        writeInvoice(accessKey(++serial));
    }

    void writeInvoice(const QString& key)
    {
        QString body;
        for (int n = 1; n <= items; ++n)
            body += item(n);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the invoice");
        f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                               "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe versao=\"4.00\" Id=\"NFe%1\">"
                               "<ide><serie>1</serie><nNF>4521</nNF><dhEmi>2026-12-10T14:32:00-03:00</dhEmi></ide>"
                               "<emit><CNPJ>%2</CNPJ><xNome>DISTRIBUIDORA</xNome></emit>%3<total/></infNFe></NFe>"
                               "</nfeProc>")
                    .arg(key, issuer, body)
                    .toUtf8());
    }

    nfe::Invoice read()
    {
        nfe::ReadResult r = nfe::readFile(file);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.invoice;
    }

    nfeimport::Plan match(const nfe::Invoice& inv)
    {
        auto plan = nfeimport::match(db, inv);
        if (!plan)
            qFatal("match failed");
        // The user's choices for the items nothing matched.
        for (nfeimport::Line& line : plan->lines)
            if (line.match == nfeimport::Match::None) {
                line.match = nfeimport::Match::Chosen;
                line.product = productCode(line.item.number);
            }
        return *plan;
    }

    // The next run takes a new invoice of the same size; its entries go, so each run finds the
    // same tables.
    void reset()
    {
        sql::exec(db, QStringLiteral("DELETE FROM tbReposicao"));
        writeInvoice(accessKey(++serial));
    }

    size_t bareScan()
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        QXmlStreamReader xml(&f);
        size_t tokens = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            ++tokens;
        }
        return tokens;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_ReadInvoice(benchmark::State& state)
{
    Fixture& f = fixture();
    bench::compare(
        state, [&] { benchmark::DoNotOptimize(f.read()); }, [&] { benchmark::DoNotOptimize(f.bareScan()); });
    state.counters["file_kB"] = double(QFile(f.file).size()) / 1024.0;
}

void BM_MatchInvoice(benchmark::State& state)
{
    Fixture& f = fixture();
    const nfe::Invoice inv = f.read();
    bench::compare(
        state, [&] { benchmark::DoNotOptimize(f.match(inv)); }, [&] { benchmark::DoNotOptimize(f.read()); });
}

// The whole import against reading the file alone; the tables are put back between runs, untimed.
void BM_ImportInvoice(benchmark::State& state)
{
    Fixture& f = fixture();
    double work = 0, reference = 0;
    long rssGrowth = 0;
    for (auto _ : state) {
        const long before = bench::rssKb();
        auto t0 = std::chrono::steady_clock::now();
        const nfeimport::Plan plan = f.match(f.read());
        const nfeimport::Outcome out = nfeimport::write(f.db, plan, QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
        work += bench::seconds(t0);
        rssGrowth = std::max(rssGrowth, bench::rssKb() - before);
        state.PauseTiming();
        if (!out.ok || out.entries != items)
            qFatal("import failed: %s", qPrintable(out.error));
        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f.read());
        reference += bench::seconds(t0);
        f.reset();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["ms"] = work / n * 1000;
    state.counters["read_ms"] = reference / n * 1000;
    state.counters["vs_read"] = work / reference;
    state.counters["rss_growth_MB"] = double(rssGrowth) / 1024.0;
    state.counters["rss_MB"] = double(bench::rssKb()) / 1024.0; // the whole process, 100,000 products open
}

} // namespace

BENCHMARK(BM_ReadInvoice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchInvoice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportInvoice)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

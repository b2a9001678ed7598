/*
 * Tests the import of a shop's earlier-edition Paradox tables into this database, end to end. Each
 * test writes a fixture shop into a work folder with writeShop, runs shopimport::importFolder
 * (directly, through the tools-menu screen or through the command), and then checks what was
 * written. It checks the copied rows, the stock and numbering derived from them, the passwords
 * turned into hashes and the saved summary. Refusals are checked by comparing every table's count
 * before and after, since a refused import must write nothing. init gives each test a fixed clock,
 * a fresh TestDatabase, the table password and a scripted prompt, and cleanup requires every
 * scripted answer to have been used.
 */
#include "LoginAs.h"
#include "ParadoxFixture.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "app/Access.h"
#include "app/ImportCommand.h"
#include "app/LoginDialog.h"
#include "app/MainWindow.h"
#include "counter/SaleRules.h"
#include "data/ProductCodes.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "platform/Folders.h"
#include "registries/ParadoxTable.h"
#include "registries/ProductStock.h"
#include "registries/ShopImport.h"
#include "registries/ShopImportScreen.h"
#include "service_orders/OrderRules.h"
#include "widgets/Screens.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextStream>

using paradox_fixture::Field;
using paradox_fixture::fieldsOf;
using paradox_fixture::Record;

namespace {

// One table of the earlier edition as the fixture writes it.
struct SourceTable {
    QString file; // as it is spelled on disk
    QList<Field> fields;
    QList<Record> records;
    // Per-table write options; add leaves them at their defaults, and earlierShop changes them
    // afterwards only for the enciphered USUARIOS table and the code-page table.
    paradox_fixture::Options options;
};
using Shop = QMap<QString, SourceTable>; // by catalogue name

// Builds a Record from name/value pairs given as UTF-8 literals, so accented field names such as
// "Nendereço" can be written inline.
Record rec(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    Record r;
    for (const auto& [name, value] : values)
        r.insert(QString::fromUtf8(name), value);
    return r;
}

// Forty repetitions of a 43-character sentence give a 1720-character memo, which the whole-shop
// test reads back unchanged.
const QString longMessage
    = QStringLiteral("Garantia de 90 dias para peças e serviços. ").repeated(40); // its own blocks
// A 5004-byte binary value for the Logo3 field; after import it must compare equal byte for byte.
const QByteArray picture = QByteArray(5000, '\x42') + QByteArray("\x89PNG", 4);
// A thirteen-digit product code; the records carry it as a double, which holds an integer of this
// size exactly, so lookups by double(barcode) still match after the import.
const qint64 barcode = 7891234567895;

// A small shop of the earlier edition: every table, a sale and an order with their items, open and
// paid bills, three users; some fields of other types or wider than ours, as older tables have them.
Shop earlierShop()
{
    // Collected by catalogue name; the QMap keys decide which tables a test keeps or damages.
    Shop s;
    // Registers a table with default options; the caller adjusts options afterwards through
    // s[name].
    auto add = [&](const QString& table, const QString& file, QList<Field> fields, QList<Record> records) {
        s.insert(table, { file, fields, records, {} });
    };
    // The users table is enciphered with its table password and keeps clear-text passwords.
    add(QStringLiteral("USUARIOS"), QStringLiteral("USUARIOS.DB"),
        fieldsOf(QStringLiteral("USUARIOS"), { { QStringLiteral("SENHA"), pxfAlpha, 15 } }),
        { rec({ { "ID", 1 }, { "DT_INC", QDate(2015, 3, 2) }, { "STATUS", "S" }, { "NOME", "ADMINISTRADOR" },
              { "LOGIN", "QZW" }, { "SENHA", "antiga" }, { "ADMIN", "S" } }),
            rec({ { "ID", 4 }, { "DT_INC", QDate(2016, 1, 5) }, { "DT_ALT", QDate(2020, 2, 1) }, { "STATUS", "S" },
                { "NOME", "MARIA JOSÉ" }, { "LOGIN", "MARIA" }, { "SENHA", "Maria123" }, { "ADMIN", "O" } }),
            rec({ { "ID", 7 }, { "STATUS", "N" }, { "NOME", "JOSÉ" }, { "LOGIN", "JOSE" }, { "SENHA", "jose" },
                { "ADMIN", "V" } }) });
    // The fixture enciphers USUARIOS.DB with this table password, so the import has to open an
    // enciphered table.
    s[QStringLiteral("USUARIOS")].options.password = QStringLiteral("tabela");
    // The flags were logical fields: "True"/"False" when they come over.
    QList<Field> flags;
    Record flagValues;
    // Fields "01" to "18", each true except "02"; the Checkbox check later reads "01", "02" and
    // "18" back as True, False and True.
    for (int i = 1; i <= 18; ++i) {
        const QString name = QString::number(i).rightJustified(2, u'0');
        flags << Field { name, pxfLogical, 1 };
        flagValues.insert(name, i != 2);
    }
    add(QStringLiteral("Checkbox"), QStringLiteral("Checkbox.db"), flags, { flagValues });
    add(QStringLiteral("configExt"), QStringLiteral("configExt.db"), fieldsOf(QStringLiteral("configExt")),
        { rec({ { "Desconto", 12.5 } }) });
    add(QStringLiteral("tb_mensagems"), QStringLiteral("tb_mensagems.db"), fieldsOf(QStringLiteral("tb_mensagems")),
        { rec({ { "Mensagem1", longMessage }, { "Mensagem2", "Recebi o aparelho em perfeito estado." } }) });
    // Holds both the long binary picture and a Windows path with backslashes, which must both come
    // back as written.
    add(QStringLiteral("logo"), QStringLiteral("logo.db"), fieldsOf(QStringLiteral("logo")),
        { rec({ { "LogoCaminho", "C:\\LOJA\\LOGO.JPG" }, { "Logo3", picture } }) });
    add(QStringLiteral("tbPortaImpressora"), QStringLiteral("tbPortaImpressora.db"),
        fieldsOf(QStringLiteral("tbPortaImpressora")),
        { rec({ { "Porta", "LPT1" }, { "Imprimir", "S" }, { "Daruma", "E" } }) });
    add(QStringLiteral("tbCamposRef"), QStringLiteral("tbCamposRef.db"), fieldsOf(QStringLiteral("tbCamposRef")),
        { rec({ { "Equipamento", "Aparelho" }, { "NSerie", "IMEI" }, { "Previsao", "SERVIÇOS / PEÇAS" } }) });
    // The address field is named "End"; the query that reads it back quotes it as "end" because
    // END is an SQL keyword.
    add(QStringLiteral("empresa"), QStringLiteral("empresa.DB"), fieldsOf(QStringLiteral("empresa")),
        { rec({ { "Chave", 3 }, { "Empresa", "ASSISTÊNCIA SÃO JOÃO LTDA" }, { "End", "AV. AGAMENON, 1000" },
            { "Cidade", "CARUARU" }, { "Uf", "PE" }, { "Cnpj", "12.345.678/0001-90" } }) });
    // Codigo 41 is the full client used in the field-by-field check; the sparse second record
    // (Codigo 42) is the one the "long name" case overwrites, so it appears as record 2 in that
    // error.
    add(QStringLiteral("tbCliente"), QStringLiteral("tbCliente.DB"), fieldsOf(QStringLiteral("tbCliente")),
        { rec({ { "Chave", 5 }, { "Data", QDate(2019, 7, 1) }, { "Codigo", 41 }, { "Nome", "JOÃO DA CONCEIÇÃO" },
              { "CIC", "123.456.789-09" }, { "Fone", "(81)3333-4444" }, { "Endereco", "RUA DO SOSSEGO 7" },
              { "Email", "joao@exemplo.com.br" }, { "Obs", "Cliente desde a inauguração; paga sempre à vista." },
              { "UF", "PE" }, { "Cidade", "RECIFE" }, { "CEP", "50050-000" }, { "CARRO", "BOA VISTA" },
              { "MODELO", "A" }, { "Msg", "Lembrar da revisão em março." }, { "Celular", "(81)99999-0000" } }),
            rec({ { "Chave", 9 }, { "Codigo", 42 }, { "Nome", "MARIA" }, { "MODELO", "B" } }) });
    // The supplier's number was an integer field there.
    add(QStringLiteral("tbfornecedor"), QStringLiteral("tbfornecedor.db"),
        fieldsOf(QStringLiteral("tbfornecedor"), { { QStringLiteral("Codigo"), pxfLong, 4 } }),
        { rec({ { "Chave", 2 }, { "Codigo", 7 }, { "Nome", "DISTRIBUIDORA NORDESTE" }, { "Situacao", "Ativo" } }) });
    // The second employee leaves Comissao and the other fields empty, so the import also meets
    // records with missing values.
    add(QStringLiteral("tbFunciocario"), QStringLiteral("tbFunciocario.db"), fieldsOf(QStringLiteral("tbFunciocario")),
        { rec({ { "Chave", 1 }, { "Codigo", 1 }, { "Nome", "CARLOS" }, { "Comissao", 5.0 }, { "Comissionario", "S" },
              { "Funcao", "TÉCNICO" } }),
            rec({ { "Chave", 2 }, { "Codigo", 2 }, { "Nome", "ANA" }, { "Funcao", "ATENDENTE" } }) });
    // Wider than ours: every value still fits.
    add(QStringLiteral("tbFuncao"), QStringLiteral("tbFuncao.db"),
        fieldsOf(QStringLiteral("tbFuncao"), { { QStringLiteral("Funcao"), pxfAlpha, 40 } }),
        { rec({ { "Funcao", "TÉCNICO" } }), rec({ { "Funcao", "ATENDENTE" } }), rec({ { "Funcao", "GERENTE" } }) });
    // EstoqueMinimo is declared as a short field here. The stored Estoque of 99 is replaced by the
    // computed stock, and the second product's code 100 is what the repeated-code test later
    // overwrites.
    add(QStringLiteral("tbProdutos"), QStringLiteral("tbProdutos.db"),
        fieldsOf(QStringLiteral("tbProdutos"), { { QStringLiteral("EstoqueMinimo"), pxfShort, 2 } }),
        { rec({ { "Codigo", double(barcode) }, { "Descricao", "CARREGADOR USB-C" }, { "Valor", 39.9 },
              { "Estoque", 99.0 }, { "Unidade", "UN" }, { "Marca", "AÇÚCAR" }, { "PrecoCusto", 18.5 },
              { "EstoqueMinimo", 2 }, { "MonitorarEstq", "S" }, { "PermiteVenda", "N" } }),
            rec({ { "Codigo", 100.0 }, { "Descricao", "MÃO DE OBRA" }, { "Valor", 80.0 },
                { "MonitorarEstq", "N" } }) });
    add(QStringLiteral("tbCategoria"), QStringLiteral("tbCategoria.db"), fieldsOf(QStringLiteral("tbCategoria")),
        { rec({ { "Categoria", "ACESSÓRIOS" } }), rec({ { "Categoria", "SERVIÇOS" } }) });
    // A table in the old DOS code page.
    add(QStringLiteral("tbMarcas"), QStringLiteral("tbMarcas.db"), fieldsOf(QStringLiteral("tbMarcas")),
        { rec({ { "Marca", "AÇÚCAR" } }), rec({ { "Marca", "GENÉRICA" } }) });
    s[QStringLiteral("tbMarcas")].options.codePage = 850;
    add(QStringLiteral("tbMedidas"), QStringLiteral("tbMedidas.db"), fieldsOf(QStringLiteral("tbMedidas")),
        { rec({ { "UnMedida", "UN" } }), rec({ { "UnMedida", "KG" } }) });
    // The invoice number was typed into a text field.
    add(QStringLiteral("tbReposicao"), QStringLiteral("tbReposicao.DB"),
        fieldsOf(QStringLiteral("tbReposicao"), { { QStringLiteral("NFiscal"), pxfAlpha, 10 } }),
        { rec({ { "Chave", 1 }, { "Data", QDate(2023, 1, 10) }, { "Hora", QTime(9, 30) }, { "Codigo", double(barcode) },
              { "Descricao", "CARREGADOR USB-C" }, { "Qtd", 10.0 }, { "PrecoCompra", 18.5 }, { "NFiscal", "000555" },
              { "Fornecedor", "DISTRIBUIDORA NORDESTE" } }),
            rec({ { "Chave", 2 }, { "Data", QDate(2023, 2, 10) }, { "Codigo", double(barcode) }, { "Qtd", 5.0 } }) });
    // Order Codigo 41 is a finished sale-type order ("PV") and 42 an open quote ("OC"). Their
    // Chave values 20 and 22 are what the items' CodVenda points at, and the highest Codigo makes
    // the next order number 43.
    add(QStringLiteral("TOrdemServico"), QStringLiteral("TOrdemServico.DB"), fieldsOf(QStringLiteral("TOrdemServico")),
        { rec({ { "Chave", 20 }, { "Data", QDate(2023, 3, 1) }, { "Codigo", 41.0 }, { "OsOc", "PV" },
              { "Andamento", "FINALIZADO" }, { "Tecnico", "CARLOS" }, { "CodCliente", 41.0 },
              { "NomeCliente", "JOÃO DA CONCEIÇÃO" }, { "Equopamento", "CELULAR" }, { "DefeitoReclama", "NÃO CARREGA" },
              { "VrTotal", 119.9 }, { "DtOs", QDate(2023, 3, 3) }, { "HrOs", QTime(14, 5, 10) },
              { "ForPagamento", "DINHEIRO" } }),
            rec({ { "Chave", 22 }, { "Data", QDate(2023, 3, 2) }, { "Codigo", 42.0 }, { "OsOc", "OC" },
                { "Andamento", "EM ABERTO" }, { "NomeCliente", "MARIA" } }) });
    // Item CodVenda holds the order's Chave, not its Codigo: two items belong to order 20, one to
    // 22, and one to 999, which no order has.
    add(QStringLiteral("tbitemsordem"), QStringLiteral("tbitemsordem.db"), fieldsOf(QStringLiteral("tbitemsordem")),
        { rec({ { "Chave", 1 }, { "Qtd", 2.0 }, { "ValorUni", 39.9 }, { "CodVenda", 20.0 },
              { "CodBarra", double(barcode) }, { "Descricao", "CARREGADOR USB-C" }, { "Monitorar", "S" } }),
            rec({ { "Chave", 2 }, { "Qtd", 1.0 }, { "ValorUni", 40.1 }, { "CodVenda", 20.0 }, { "CodBarra", 100.0 },
                { "Descricao", "MÃO DE OBRA" }, { "Monitorar", "N" } }),
            rec({ { "Chave", 3 }, { "Qtd", 3.0 }, { "CodVenda", 22.0 }, { "CodBarra", double(barcode) },
                { "Monitorar", "S" } }),
            // Its order was deleted long ago.
            rec({ { "Chave", 4 }, { "Qtd", 1.0 }, { "CodVenda", 999.0 }, { "CodBarra", double(barcode) },
                { "Monitorar", "S" } }) });
    // The date of the last change was a date-and-time field, always at midnight.
    add(QStringLiteral("tbVendas"), QStringLiteral("TBVENDAS.DB"),
        fieldsOf(QStringLiteral("tbVendas"), { { QStringLiteral("DtModifica"), pxfTimestamp, 8 } }),
        { rec({ { "Chave", 30 }, { "DtVenda", QDate(2023, 4, 5) }, { "CodVenda", 57.0 }, { "CodVendedor", 2.0 },
              { "NomeCliente", "JOÃO DA CONCEIÇÃO" }, { "ForPagamento", "DINHEIRO" }, { "VrVenda", 119.7 },
              { "VrRecebido", 120.0 }, { "Finalizada", "S" }, { "VenOs", "PV" },
              { "DtModifica", QDateTime(QDate(2023, 4, 5), QTime(0, 0)) }, { "HrVenda", QTime(16, 20) } }),
            rec({ { "Chave", 31 }, { "DtVenda", QDate(2023, 4, 6) }, { "CodVenda", 58.0 }, { "Finalizada", "N" },
                { "VenOs", "PV" } }) });
    // Each item's Link is its sale's old Chave; the sale with Chave 31 (CodVenda 58) is
    // unfinished, yet its item still counts toward the stock of 9 checked later.
    add(QStringLiteral("tbItems"), QStringLiteral("tbitems.db"), fieldsOf(QStringLiteral("tbItems")),
        { rec({ { "Chave", 70 }, { "CodBarra", double(barcode) }, { "CodVenda", 57.0 }, { "Qtd", 3.0 }, { "Link", 30 },
              { "ValorUni", 39.9 }, { "Descricao", "CARREGADOR USB-C" }, { "Monitorar", "S" } }),
            rec({ { "Chave", 71 }, { "CodBarra", double(barcode) }, { "CodVenda", 58.0 }, { "Qtd", 1.0 },
                { "Link", 31 }, { "ValorUni", 39.9 }, { "Descricao", "CARREGADOR USB-C" }, { "Monitorar", "S" } }) });
    // One bill has no DataPagamento and one has it, which is how the open/paid checks tell them
    // apart.
    add(QStringLiteral("tbreceber"), QStringLiteral("tbreceber.DB"), fieldsOf(QStringLiteral("tbreceber")),
        { rec({ { "Chave", 1 }, { "DocParcela", 1.0 }, { "Fantasia", "CARNÊ TV" }, { "Nome", "JOÃO DA CONCEIÇÃO" },
              { "Codigo", 10.0 }, { "DataEmissao", QDate(2023, 5, 1) }, { "DataVencimento", QDate(2023, 6, 1) },
              { "Observacoes", "Primeira parcela do carnê." }, { "Valordocumento", 150.0 } }),
            rec({ { "Chave", 2 }, { "DocParcela", 2.0 }, { "Fantasia", "CARNÊ TV" }, { "Codigo", 11.0 },
                { "DataVencimento", QDate(2023, 5, 15) }, { "DataPagamento", QDate(2023, 5, 14) },
                { "Valordocumento", 150.0 } }) });
    add(QStringLiteral("tbpagar"), QStringLiteral("tbpagar.db"), fieldsOf(QStringLiteral("tbpagar")),
        { rec({ { "Chave", 1 }, { "Fantasia", "ALUGUEL" }, { "Nome", "IMOBILIÁRIA" }, { "Codigo", 3.0 },
            { "DataVencimento", QDate(2023, 6, 10) }, { "Valordocumento", 900.0 },
            { "Intrucao", "Pagar no banco." } }) });
    // The receipt number was a number field there; each value is whole.
    add(QStringLiteral("cadastro"), QStringLiteral("cadastro.db"),
        fieldsOf(QStringLiteral("cadastro"), { { QStringLiteral("Codigo"), pxfNumber, 8 } }),
        { rec({ { "Chave", 8 }, { "Codigo", 12.0 }, { "Valor", 150.0 }, { "Reci", "JOÃO DA CONCEIÇÃO" },
            { "Dia mes", "14 de maio" }, { "Nendereço", "RUA DO SOSSEGO 7" },
            { "Obs", "Recibo da segunda parcela." } }) });
    add(QStringLiteral("BD_NP"), QStringLiteral("BD_NP.db"), fieldsOf(QStringLiteral("BD_NP")),
        { rec({ { "Chave", 4 }, { "Codigo", 3.0 }, { "Valor", "R$ 300,00" },
            { "Data extenso", "Caruaru, 1 de junho de 2023" } }) });
    return s;
}

// Writes every table of the shop into folder and stops at the first table the fixture cannot
// write, logging its file and error.
bool writeShop(const QString& folder, const Shop& shop)
{
    // Creates the folder and any missing parents, so a fresh work subfolder such as "dados
    // antigos" can be used directly.
    QDir().mkpath(folder);
    for (const SourceTable& t : shop) {
        QString error;
        if (!paradox_fixture::write(folder + u'/' + t.file, t.fields, t.records, &error, t.options)) {
            qWarning("%s: %s", qPrintable(t.file), qPrintable(error));
            return false;
        }
    }
    return true;
}

// Counts one table's rows; the name is quoted because catalogue names keep mixed case and may
// clash with keywords.
qint64 count(Database& db, const QString& table)
{
    return sql::select(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(schema::quote(table))).scalar().toLongLong();
}

// Every table's count: what "nothing written" is checked against.
QMap<QString, qint64> counts(Database& db)
{
    // Covers every table of the schema, not only the imported ones, so any stray write shows up as
    // a changed count.
    QMap<QString, qint64> out;
    for (const schema::TableDef& t : schema::tables())
        out.insert(t.name, count(db, t.name));
    return out;
}

// Returns the first row of a query, or an empty list when there is none, and logs the query's
// error so a failed comparison shows why.
QVariantList row(Database& db, const QString& statement, const QVariantList& binds = {})
{
    const sql::Result r = sql::select(db, statement, binds);
    if (!r.ok())
        qWarning("%s", qPrintable(r.error));
    return r.rows.value(0);
}

} // namespace

// Each slot is one test case; the private members give every case its own database, prompt and
// clock through init and cleanup.
class TestShopImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void importsTheWholeShop();
    void refusesAndWritesNothing_data();
    void refusesAndWritesNothing();
    void missingTablesAreSkipped();
    void repeatedProductCodesComeOverAndAreNamed();
    void toolsMenuImportsAndAnEarlierUserLogsIn();
    void commandImportsIntoTheInstallationsDatabase();

private:
    // Recreated in init and dropped in cleanup, so no test sees another test's rows.
    std::unique_ptr<TestDatabase> m_tdb;
    // Scripted answers for file dialogs and questions; it also records what was shown so the tests
    // can read back the confirmation and the final message.
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<ScopedClock> m_clock;
    Database& db() { return m_tdb->db(); }
    // A folder name with a space in it, so paths are exercised in dialogs, prompts and the command
    // line as well.
    QString sourceFolder() const { return m_tdb->work().file(QStringLiteral("dados antigos")); }
};

void TestShopImport::initTestCase() { KV_REQUIRE_TEST_ENGINE(); }

void TestShopImport::init()
{
    // Fixes the clock at 2024-01-15 08:30:05; the saved summary file name "…-20240115-083005.txt"
    // is derived from this moment.
    m_clock = std::make_unique<ScopedClock>(QDateTime(QDate(2024, 1, 15), QTime(8, 30, 5)));
    m_tdb = std::make_unique<TestDatabase>();
    // Stores the test database's table password in the settings before any import reads them.
    settings::setValue(QLatin1String(settings::tablePassword), TestDatabase::tablePassword);
    m_prompt = std::make_unique<ScriptedPrompt>();
}

void TestShopImport::cleanup()
{
    screens::setInterceptor({});
    // Every scripted answer queued by a test must have been consumed; a leftover answer means a
    // dialog or question that was expected never appeared.
    QVERIFY(m_prompt->queueEmpty());
    // Released in the reverse order of creation: prompt, then database, then clock.
    m_prompt.reset();
    m_tdb.reset();
    m_clock.reset();
}

void TestShopImport::importsTheWholeShop()
{
    QVERIFY(writeShop(sourceFolder(), earlierShop()));
    m_tdb->unlockUsers();
    QList<shopimport::Step> steps;
    // The callback records every progress step and returns true each time, so the run goes to the
    // end and the last step can be checked.
    const shopimport::Summary s = shopimport::importFolder(db(), sourceFolder(), [&](const shopimport::Step& step) {
        steps << step;
        return true;
    });
    QVERIFY2(s.ok(), qPrintable(s.error));
    // All 25 tables written by earlierShop are found, and all three users come over.
    QCOMPARE(s.found(), 25);
    QCOMPARE(s.users, 3);

    // Every record of every table, and the summary says so table by table.
    const QMap<QString, qint64> expected { { "USUARIOS", 3 }, { "Checkbox", 1 }, { "configExt", 1 },
        { "tb_mensagems", 1 }, { "logo", 1 }, { "tbPortaImpressora", 1 }, { "tbCamposRef", 1 }, { "empresa", 1 },
        { "tbCliente", 2 }, { "tbfornecedor", 1 }, { "tbFunciocario", 2 }, { "tbFuncao", 3 }, { "tbProdutos", 2 },
        { "tbCategoria", 2 }, { "tbMarcas", 2 }, { "tbMedidas", 2 }, { "tbReposicao", 2 }, { "TOrdemServico", 2 },
        { "tbitemsordem", 4 }, { "tbVendas", 2 }, { "tbItems", 2 }, { "tbreceber", 2 }, { "tbpagar", 1 },
        { "cadastro", 1 }, { "BD_NP", 1 } };
    // Checks each table's row count in the database together with the read and written figures of
    // its summary entry.
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        QCOMPARE(count(db(), it.key()), it.value());
        // Summary entries are matched through schema::table(...)->name, the catalogue name,
        // because the file names on disk differ in case.
        const auto summary = std::find_if(s.tables.begin(), s.tables.end(),
            [&](const shopimport::TableSummary& t) { return schema::table(t.table)->name == it.key(); });
        QVERIFY(summary != s.tables.end());
        QCOMPARE(summary->read, int(it.value()));
        QCOMPARE(summary->written, int(it.value()));
    }
    QCOMPARE(steps.last().done, steps.last().total);
    // 43 is the sum of every table's records in earlierShop: 3 users, 9 single-record tables, and
    // the rest as listed in the expected map.
    QCOMPARE(steps.last().total, qint64(43));
    // Steps name tables by the catalogue spelling "tbVendas.db", not by the file written as
    // "TBVENDAS.DB", and report per-table progress up to 2 of 2.
    QVERIFY(std::any_of(steps.begin(), steps.end(), [](const shopimport::Step& st) {
        return st.table == QLatin1String("tbVendas.db") && st.tableDone == 2 && st.tableTotal == 2;
    }));

    // A few records field by field, accents and memos whole.
    QCOMPARE(row(db(),
                 QStringLiteral("SELECT Data, Codigo, Nome, CIC, Fone, Endereco, Email, Obs, UF, Cidade, CEP, CARRO, "
                                "MODELO, Msg, Celular FROM tbCliente WHERE Codigo = 41")),
        QVariantList({ "2019-07-01", 41, "JOÃO DA CONCEIÇÃO", "123.456.789-09", "(81)3333-4444", "RUA DO SOSSEGO 7",
            "joao@exemplo.com.br", "Cliente desde a inauguração; paga sempre à vista.", "PE", "RECIFE", "50050-000",
            "BOA VISTA", "A", "Lembrar da revisão em março.", "(81)99999-0000" }));
    QCOMPARE(row(db(), QStringLiteral("SELECT Mensagem1, Mensagem2 FROM tb_mensagems")),
        QVariantList({ longMessage, "Recebi o aparelho em perfeito estado." }));
    QCOMPARE(row(db(), QStringLiteral("SELECT LogoCaminho, Logo3 FROM logo")),
        QVariantList({ "C:\\LOJA\\LOGO.JPG", picture }));
    QCOMPARE(row(db(), QStringLiteral("SELECT Empresa, \"end\", Cidade, Uf, Cnpj FROM empresa")),
        QVariantList({ "ASSISTÊNCIA SÃO JOÃO LTDA", "AV. AGAMENON, 1000", "CARUARU", "PE", "12.345.678/0001-90" }));
    QCOMPARE(row(db(), QStringLiteral("SELECT \"01\", \"02\", \"18\" FROM Checkbox")),
        QVariantList({ "True", "False", "True" }));
    QCOMPARE(row(db(), QStringLiteral("SELECT Desconto FROM configExt")).value(0).toDouble(), 12.5);
    QCOMPARE(row(db(), QStringLiteral("SELECT Porta, Imprimir, Daruma FROM tbPortaImpressora")),
        QVariantList({ "LPT1", "S", "E" }));
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Funcao FROM tbFuncao ORDER BY Funcao")).rows,
        (QList<QVariantList> { { "ATENDENTE" }, { "GERENTE" }, { "TÉCNICO" } }));
    QCOMPARE(sql::select(db(), QStringLiteral("SELECT Marca FROM tbMarcas ORDER BY Marca")).rows,
        (QList<QVariantList> { { "AÇÚCAR" }, { "GENÉRICA" } }));
    // The supplier number was an integer field in the source; it comes back as the number 7.0.
    QCOMPARE(row(db(), QStringLiteral("SELECT Codigo, Nome FROM tbfornecedor")).value(0).toDouble(), 7.0);
    QCOMPARE(row(db(), QStringLiteral("SELECT NFiscal, Hora FROM tbReposicao WHERE Qtd = 10")),
        QVariantList({ 555.0, "09:30:00" }));
    QCOMPARE(row(db(), QStringLiteral("SELECT Codigo, Reci, \"dia mes\", \"nendereço\", Obs FROM cadastro")),
        QVariantList({ 12, "JOÃO DA CONCEIÇÃO", "14 de maio", "RUA DO SOSSEGO 7", "Recibo da segunda parcela." }));
    QCOMPARE(row(db(), QStringLiteral("SELECT Valor, \"data extenso\" FROM BD_NP WHERE Codigo = 3")),
        QVariantList({ "R$ 300,00", "Caruaru, 1 de junho de 2023" }));
    // DtModifica, written as a date and time at midnight, comes back as the date alone; HrVenda
    // keeps its seconds as "16:20:00".
    QCOMPARE(row(db(),
                 QStringLiteral("SELECT DtVenda, CodVendedor, NomeCliente, VrVenda, Finalizada, DtModifica, HrVenda "
                                "FROM tbVendas WHERE CodVenda = 57")),
        QVariantList({ "2023-04-05", 2.0, "JOÃO DA CONCEIÇÃO", 119.7, "S", "2023-04-05", "16:20:00" }));
    QCOMPARE(row(db(),
                 QStringLiteral("SELECT Data, OsOc, Andamento, NomeCliente, VrTotal, DtOs, HrOs FROM TOrdemServico "
                                "WHERE Codigo = 41")),
        QVariantList({ "2023-03-01", "PV", "FINALIZADO", "JOÃO DA CONCEIÇÃO", 119.9, "2023-03-03", "14:05:10" }));

    // An open bill and a paid one, as the bills screens tell them apart.
    QCOMPARE(
        sql::select(db(), QStringLiteral("SELECT Codigo, Observacoes FROM tbreceber WHERE DataPagamento IS NULL")).rows,
        (QList<QVariantList> { { 10.0, "Primeira parcela do carnê." } }));
    QCOMPARE(row(db(), QStringLiteral("SELECT Codigo, DataPagamento FROM tbreceber WHERE DataPagamento IS NOT NULL")),
        QVariantList({ 11.0, "2023-05-14" }));
    QCOMPARE(row(db(), QStringLiteral("SELECT Intrucao FROM tbpagar WHERE DataPagamento IS NULL")).value(0).toString(),
        QStringLiteral("Pagar no banco."));

    // Items found through their sale and order by the new Chave, which is not the old one.
    QCOMPARE(
        sql::select(db(),
            QStringLiteral("SELECT i.Descricao, i.Qtd, i.CodVenda FROM tbItems i JOIN tbVendas v ON v.Chave = i.Link "
                           "WHERE v.CodVenda = ?"),
            { 57 })
            .rows,
        (QList<QVariantList> { { "CARREGADOR USB-C", 3.0, 57.0 } }));
    // The sale with CodVenda 57 got a new Chave, so the join just above can only succeed if the
    // import rewrote each item's Link to the new key.
    QVERIFY(row(db(), QStringLiteral("SELECT Chave FROM tbVendas WHERE CodVenda = 57")).value(0).toInt() != 30);
    // Order items are found through o.Chave = i.CodVenda; order 41 (old Chave 20) yields its two
    // items in their original order.
    QCOMPARE(sql::select(db(),
                 QStringLiteral("SELECT i.Descricao FROM tbitemsordem i JOIN TOrdemServico o ON o.Chave = i.CodVenda "
                                "WHERE o.Codigo = ? ORDER BY i.Chave"),
                 { 41 })
                 .rows,
        (QList<QVariantList> { { "CARREGADOR USB-C" }, { "MÃO DE OBRA" } }));
    // The item whose order was gone points at nothing, so no new order adopts it.
    QCOMPARE(count(db(), QStringLiteral("tbitemsordem"))
            - sql::select(db(), QStringLiteral("SELECT COUNT(CodVenda) FROM tbitemsordem")).scalar().toLongLong(),
        1);

    // The stock: 15 in, 3 + 1 sold, 2 used by the finished order (the quote's 3 and the orphan's 1
    // count nothing); the stored 99 of the earlier edition gave way.
    const auto stock = stock::of(db(), double(barcode));
    QVERIFY(stock);
    // Worked out: 10 + 5 replenished = 15, minus 3 + 1 sold = 11, minus 2 from finished order 41 =
    // 9.
    QCOMPARE(stock->stock(), 9.0);
    // The Estoque column itself is rewritten to the computed 9 rather than keeping the 99 from the
    // source.
    QCOMPARE(row(db(), QStringLiteral("SELECT Estoque FROM tbProdutos WHERE Codigo = ?"), { double(barcode) })
                 .value(0)
                 .toDouble(),
        9.0);

    // Numbering goes on where the earlier edition stopped.
    QCOMPARE(orders::nextNumber(db()), 43);
    // The highest earlier CodVenda is 58, so the next sale is 59.
    QCOMPARE(counter::nextSaleNumber(db()), 59);

    // The users log in with their earlier passwords, as typed into the lower-case password box;
    // the earlier administrator is now the first record, and nothing is stored in the clear.
    const auto admin = permissions::checkLogin(db(), QStringLiteral("QZW"), QStringLiteral("antiga"));
    QVERIFY(admin);
    QCOMPARE(admin->outcome, permissions::LoginResult::Ok);
    QCOMPARE(admin->level, QStringLiteral("S"));
    QVERIFY(permissions::checkAdministratorPassword(db(), QStringLiteral("antiga")));
    // The delivered administrator password no longer logs in, which shows the imported USUARIOS
    // replaced the delivered user rather than adding beside it.
    QCOMPARE(permissions::checkLogin(db(), QStringLiteral("QZW"), TestDatabase::adminPassword)->outcome,
        permissions::LoginResult::Invalid);
    // MARIA's source password "Maria123" has a capital, and she logs in with "maria123"; this one
    // password is the one the summary later reports as having had capitals.
    const auto maria = permissions::checkLogin(db(), QStringLiteral("MARIA"), QStringLiteral("maria123"));
    QCOMPARE(maria->outcome, permissions::LoginResult::Ok);
    QCOMPARE(maria->name, QStringLiteral("MARIA JOSÉ"));
    // JOSE's STATUS "N" makes his login come back Blocked even though the password is right.
    QCOMPARE(permissions::checkLogin(db(), QStringLiteral("JOSE"), QStringLiteral("jose"))->outcome,
        permissions::LoginResult::Blocked);
    // Every stored password must be an argon2id hash string, so no row keeps the earlier clear
    // text.
    for (const QVariantList& r : sql::select(db(), QStringLiteral("SELECT SENHA FROM USUARIOS")).rows)
        QVERIFY2(r[0].toString().startsWith(QStringLiteral("$argon2id$")), qPrintable(r[0].toString()));

    // The summary, kept in the work folder for the owner's eyes only.
    QString error;
    // Returns the saved path, or an empty string with the reason in error.
    const QString saved = shopimport::saveSummary(s, &error);
    QVERIFY2(!saved.isEmpty(), qPrintable(error));
    // The file lands directly in the work folder, and its name comes from the fixed clock set in
    // init.
    QCOMPARE(QFileInfo(saved).absolutePath(), QFileInfo(folders::work()).absoluteFilePath());
    QCOMPARE(QFileInfo(saved).fileName(), QStringLiteral("importacao-base-anterior-20240115-083005.txt"));
    // Neither group nor others may read it (the "user" bits repeat the owner's for its owner).
    QCOMPARE(int(QFile::permissions(saved)) & 0x7077, int(QFile::ReadOwner | QFile::WriteOwner));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(text.contains(QStringLiteral("Resultado: importação concluída.")), qPrintable(text));
    // The table line shows 4 read and 4 written and points to the observations, which hold the
    // orphan item's note checked next.
    QVERIFY2(text.contains(
                 QRegularExpression(QStringLiteral("\ntbitemsordem\\.db +4 +4  importada \\(ver observações\\)\n"))),
        qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(
                 "tbitemsordem.db: 1 item apontava para um registro de TOrdemServico.DB que não existe")),
        qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\nTotal +43 +43\n"))), qPrintable(text));
    // All eighteen logical flags are listed in one sentence, joined with commas and a final "e",
    // each converted to 5-character text.
    QVERIFY2(text.contains(
                 QStringLiteral("\n- Checkbox.db: os campos \"01\", \"02\", \"03\", \"04\", \"05\", \"06\", \"07\", "
                                "\"08\", \"09\", \"10\", \"11\", \"12\", \"13\", \"14\", \"15\", \"16\", \"17\" e "
                                "\"18\" (lógico na origem) foram convertidos em texto de 5 caracteres\n")),
        qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(
                 "\n- tbVendas.db: o campo \"DtModifica\" (data e hora na origem) foi convertido em data\n")),
        qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("USUARIOS.DB: 1 senha tinha letras maiúsculas")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Usuários importados: 3.")), qPrintable(text));
    // None of the earlier passwords, in either case, may appear in the summary text.
    for (const char* clear : { "antiga", "Maria123", "maria123" })
        QVERIFY2(!text.contains(QLatin1String(clear)), clear);
    // Nor does the database file hold them, anywhere.
    if (!testengine::postgres()) {
        QFile dbFile(db().filePath());
        QVERIFY(dbFile.open(QIODevice::ReadOnly));
        const QByteArray bytes = dbFile.readAll();
        for (const char* clear : { "antiga", "Maria123", "maria123" })
            QVERIFY2(!bytes.contains(clear), clear);
    }
}

// Each row names a damage applied before the import and a fragment the refusal message must
// contain.
void TestShopImport::refusesAndWritesNothing_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("expected");

    QTest::newRow("the shop's data already here") << "client"
                                                  << "O banco de dados já tem dados da loja (tbCliente.DB)";
    QTest::newRow("another user already here") << "user"
                                               << "O banco de dados já tem dados da loja (USUARIOS.DB)";
    QTest::newRow("a table cut short") << "truncated"
                                       << "tbitems.db";
    QTest::newRow("a table that is not one") << "garbage"
                                             << "Não foi possível abrir a tabela";
    QTest::newRow("a memo file gone") << "no memos"
                                      << "o arquivo de memorandos tbCliente.MB não foi encontrado";
    // The source declares Nome 80 wide and the second client's value is 60 characters long, while
    // this database's column accepts 50.
    QTest::newRow("a text longer than ours")
        << "long name"
        << "tbCliente.DB, registro 2 (Codigo 42): O campo \"Nome\" (tbCliente) aceita "
           "no máximo 50 caracteres; o valor informado tem 60.";
    QTest::newRow("a field of another kind")
        << "date amount"
        << "tbVendas.db: o campo \"VrVenda\" é data de 4 bytes na origem e número neste "
           "banco de dados";
    // A fractional value in cadastro's Codigo, which the source declares as a number field and
    // this database holds as integers.
    QTest::newRow("a fraction in a whole number") << "fraction"
                                                  << "o campo \"Codigo\" guarda números inteiros e o valor é 12.5.";
    // A non-midnight time on DtModifica, which is stored here as a date only.
    QTest::newRow("a time on a date") << "timestamp"
                                      << "o campo \"DtModifica\" guarda só a data e o valor tem a hora 10:15:00.";
    QTest::newRow("a number in a text field")
        << "number text"
        << "tbReposicao.DB, registro 2 (Codigo 7891234567895): o campo \"NFiscal\": \"1.234\" não é um número.";
    QTest::newRow("a field we do not have")
        << "extra field"
        << "tbProdutos.db, registro 1 (Codigo 7891234567895): o campo \"Prateleira\" da "
           "origem não existe neste banco de dados e tem valor";
}

// Applies the row's damage, imports, and checks that the import refused with the expected reason
// and left the database exactly as it was.
void TestShopImport::refusesAndWritesNothing()
{
    QFETCH(QString, damage);
    QFETCH(QString, expected);
    Shop shop = earlierShop();
    // Damages made through the fixture data come before writeShop; damages to the files or the
    // database come after it.
    if (damage == u"long name") {
        shop[QStringLiteral("tbCliente")].fields
            = fieldsOf(QStringLiteral("tbCliente"), { { QStringLiteral("Nome"), pxfAlpha, 80 } });
        shop[QStringLiteral("tbCliente")].records[1][QStringLiteral("Nome")] = QStringLiteral("M").repeated(60);
    } else if (damage == u"date amount") {
        shop[QStringLiteral("tbVendas")].fields
            = fieldsOf(QStringLiteral("tbVendas"), { { QStringLiteral("VrVenda"), pxfDate, 4 } });
        shop[QStringLiteral("tbVendas")].records[0][QStringLiteral("VrVenda")] = QDate(2023, 1, 1);
    } else if (damage == u"fraction") {
        shop[QStringLiteral("cadastro")].records[0][QStringLiteral("Codigo")] = 12.5;
    } else if (damage == u"timestamp") {
        shop[QStringLiteral("tbVendas")].records[1][QStringLiteral("DtModifica")]
            = QDateTime(QDate(2023, 4, 6), QTime(10, 15));
    } else if (damage == u"number text") {
        shop[QStringLiteral("tbReposicao")].records[1][QStringLiteral("NFiscal")] = QStringLiteral("1.234");
    } else if (damage == u"extra field") {
        // An extra source field with a value; the message says it matters because the field has a
        // value.
        shop[QStringLiteral("tbProdutos")].fields << Field { QStringLiteral("Prateleira"), pxfAlpha, 10 };
        shop[QStringLiteral("tbProdutos")].records[0][QStringLiteral("Prateleira")] = QStringLiteral("A3");
    }
    QVERIFY(writeShop(sourceFolder(), shop));
    m_tdb->unlockUsers();
    // A row already in tbCliente, or a second user beside the delivered one, is enough for the
    // import to refuse.
    if (damage == u"client")
        QVERIFY(sql::exec(db(), QStringLiteral("INSERT INTO tbCliente (Codigo, Nome) VALUES (1, 'JÁ AQUI')")).ok());
    if (damage == u"user")
        QVERIFY(sql::exec(
            db(), QStringLiteral("INSERT INTO USUARIOS (LOGIN, NOME, ADMIN) VALUES ('OPER', 'OPERADOR', 'O')"))
                    .ok());
    // Cuts 2148 bytes off the end of tbitems.db, so the file is shorter than its header promises;
    // the refusal names that file.
    if (damage == u"truncated") {
        QFile f(sourceFolder() + QStringLiteral("/tbitems.db"));
        QVERIFY(f.resize(f.size() - 2048 - 100));
    }
    // Overwrites the table with 300 bytes of 0x7f, which is not a readable table at all.
    if (damage == u"garbage") {
        QFile f(sourceFolder() + QStringLiteral("/tbPortaImpressora.db"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(300, '\x7f'));
    }
    // The fixture wrote a memo file beside tbCliente.DB; removing it must succeed, and the import
    // must then name the missing file.
    if (damage == u"no memos")
        QVERIFY(QFile::remove(sourceFolder() + QStringLiteral("/tbCliente.MB")));

    const QMap<QString, qint64> before = counts(db());
    // Kept so the test can show the delivered administrator's ID and password hash survive the
    // refusal unchanged.
    const QVariantList adminBefore = row(db(), QStringLiteral("SELECT ID, SENHA FROM USUARIOS WHERE LOGIN = 'QZW'"));
    const shopimport::Summary s = shopimport::importFolder(db(), sourceFolder());
    QVERIFY2(!s.ok(), qPrintable(s.text()));
    QVERIFY2(s.error.contains(expected), qPrintable(s.error));
    // Every refusal message says that nothing was written.
    QVERIFY2(s.error.contains(QStringLiteral("nada foi")), qPrintable(s.error));
    QCOMPARE(counts(db()), before);
    QCOMPARE(row(db(), QStringLiteral("SELECT ID, SENHA FROM USUARIOS WHERE LOGIN = 'QZW'")), adminBefore);
    // After a refusal no transaction may be left open on the connection.
    QCOMPARE(db().transactionDepth(), 0);
    // Summary entries may still report rows read, but none may report rows written.
    for (const shopimport::TableSummary& t : s.tables)
        QCOMPARE(t.written, 0);
    QVERIFY2(s.text().contains(QStringLiteral("não gravada")), qPrintable(s.text()));
}

void TestShopImport::missingTablesAreSkipped()
{
    Shop shop = earlierShop();
    // Keeps only tbCliente and tbMarcas; QMap::keys returns a separate list, so removing entries
    // inside the loop does not disturb it.
    for (const QString& keep : shop.keys())
        if (keep != u"tbCliente" && keep != u"tbMarcas")
            shop.remove(keep);
    QVERIFY(writeShop(sourceFolder(), shop));
    m_tdb->unlockUsers();
    const QMap<QString, qint64> before = counts(db());
    const shopimport::Summary s = shopimport::importFolder(db(), sourceFolder());
    QVERIFY2(s.ok(), qPrintable(s.error));
    // Two tables found, and no users, because USUARIOS.DB is absent.
    QCOMPARE(s.found(), 2);
    QCOMPARE(s.users, 0);
    QCOMPARE(count(db(), QStringLiteral("tbCliente")), 2);
    QCOMPARE(count(db(), QStringLiteral("tbMarcas")), 2);
    // What the database was delivered with stays where the folder has nothing to put instead.
    QMap<QString, qint64> after = counts(db());
    after[QStringLiteral("tbCliente")] = 0;
    after[QStringLiteral("tbMarcas")] = 0;
    QCOMPARE(after, before);
    // With no users imported, the delivered administrator still logs in with the delivered
    // password.
    QCOMPARE(permissions::checkLogin(db(), QStringLiteral("QZW"), TestDatabase::adminPassword)->outcome,
        permissions::LoginResult::Ok);
    const QString text = s.text();
    QVERIFY2(
        text.contains(QRegularExpression(QStringLiteral("\nUSUARIOS\\.DB +- +-  não encontrada na pasta: ignorada\n"))),
        qPrintable(text));
    // The total is 2 + 2 = 4 records, and 25 − 2 = 23 tables reported as skipped.
    QVERIFY2(
        text.contains(QRegularExpression(QStringLiteral("\nTotal +4 +4  23 tabelas ignoradas\n"))), qPrintable(text));

    // An empty folder has nothing to import.
    QDir().mkpath(m_tdb->work().file(QStringLiteral("vazia")));
    // A folder with no earlier table in it is an error of its own rather than an empty success.
    const shopimport::Summary none = shopimport::importFolder(db(), m_tdb->work().file(QStringLiteral("vazia")));
    QVERIFY(none.error.startsWith(QStringLiteral("Nenhuma tabela da edição anterior foi encontrada")));
}

void TestShopImport::repeatedProductCodesComeOverAndAreNamed()
{
    // The earlier edition let two products share a code; both come over, and the code is named
    // until one of them is given another.
    Shop shop = earlierShop();
    SourceTable& products = shop[QStringLiteral("tbProdutos")];
    // Gives the second product the first product's thirteen-digit code.
    products.records[1][QStringLiteral("Codigo")] = products.records[0][QStringLiteral("Codigo")];
    QVERIFY(writeShop(sourceFolder(), shop));
    m_tdb->unlockUsers();
    const shopimport::Summary s = shopimport::importFolder(db(), sourceFolder());
    QVERIFY2(s.ok(), qPrintable(s.error));
    QCOMPARE(count(db(), QStringLiteral("tbProdutos")), 2);
    // The summary names the shared code, formatted from the qint64 so it appears without a decimal
    // point.
    QVERIFY2(s.text().contains(QStringLiteral("mesmo código: %1").arg(barcode)), qPrintable(s.text()));
    // While two rows share a code, the product-code index cannot exist.
    QVERIFY(!productcodes::indexed(db()));
    QVERIFY(sql::exec(db(), QStringLiteral("UPDATE tbProdutos SET Codigo = 100 WHERE Descricao = ?"),
        { QStringLiteral("MÃO DE OBRA") })
                .ok());
    // Once the two codes differ again, the index can be built.
    QVERIFY(productcodes::ensureIndex(db()));
}

void TestShopImport::toolsMenuImportsAndAnEarlierUserLogsIn()
{
    QVERIFY(writeShop(sourceFolder(), earlierShop()));
    // Points the import alias at a different folder, "outra", so the test can see the screen offer
    // it first and then take the folder chosen through the browse button instead.
    settings::setAliasPath(QLatin1String(settings::importAlias), m_tdb->work().file(QStringLiteral("outra")));
    TFormMenu menu(db());
    {
        // Logs in before the import with the delivered administrator, whose level makes the import
        // entry visible.
        screens::ScopedInterceptor i(LoginAs { QStringLiteral("QZW"), TestDatabase::adminPassword });
        QVERIFY(menu.startSession());
    }
    QAction* entry = menu.action(QStringLiteral("Importar Base Anterior"));
    QVERIFY(entry);
    QVERIFY(entry->isVisible());

    QString statusSeen, summaryShown;
    int progressMaximum = 0;
    {
        // Drives the import screen from inside the interceptor; any other dialog is rejected.
        screens::ScopedInterceptor i([&](QDialog* d) {
            auto* screen = qobject_cast<ShopImportScreen*>(d);
            if (!screen)
                return int(QDialog::Rejected);
            screen->show();
            // The folder the import alias names is offered; the one chosen in the dialog replaces it.
            [&] {
                QCOMPARE(
                    screen->folderBox()->text(), QDir::toNativeSeparators(m_tdb->work().file(QStringLiteral("outra"))));
            }();
            // Queues the folder the browse dialog will return, and then the "yes" that answers the
            // confirmation question raised by the import button.
            m_prompt->file(sourceFolder());
            QTest::mouseClick(screen->browseButton(), Qt::LeftButton);
            m_prompt->yes();
            QTest::mouseClick(screen->importButton(), Qt::LeftButton);
            // Status, progress range and summary are read while the screen is still open, before
            // the close button is pressed.
            statusSeen = screen->status()->text();
            progressMaximum = screen->progress()->maximum();
            summaryShown = screen->summary()->toPlainText();
            QTest::mouseClick(screen->closeButton(), Qt::LeftButton);
            return screen->result();
        });
        // Triggering the entry opens the screen, which the interceptor above drives to the end
        // before trigger returns.
        entry->trigger();
    }
    QCOMPARE(statusSeen, QStringLiteral("Importação concluída."));
    // The progress bar's maximum is the 43 records of the whole shop.
    QCOMPARE(progressMaximum, 43);
    // The screen's summary shows the catalogue spelling "tbItems.DB" for the file written as
    // "tbitems.db".
    QVERIFY2(summaryShown.contains(QRegularExpression(QStringLiteral("\ntbItems\\.DB +2 +2  importada\n"))),
        qPrintable(summaryShown));
    QVERIFY2(summaryShown.contains(QStringLiteral("Resumo salvo em ")), qPrintable(summaryShown));
    // The confirmation question is the second-to-last thing shown; the final message is the last.
    QVERIFY(m_prompt->shown.size() >= 2);
    QCOMPARE(m_prompt->shown[m_prompt->shown.size() - 2].kind, ScriptedPrompt::Shown::Question);
    QVERIFY(m_prompt->shown[m_prompt->shown.size() - 2].text.startsWith(
        QStringLiteral("Importar a base anterior da pasta \"%1\"?").arg(QDir::toNativeSeparators(sourceFolder()))));
    QVERIFY2(m_prompt->lastMessage().startsWith(
                 QStringLiteral("Base anterior importada: 25 tabelas.\n\n3 usuários importados com as senhas")),
        qPrintable(m_prompt->lastMessage()));
    QCOMPARE(count(db(), QStringLiteral("tbVendas")), 2);

    // The earlier operator logs in with the earlier password and is not offered the import.
    {
        // Logging off and in again as MARIA uses the lowercase form of her earlier password; her
        // level "O" hides the import entry.
        screens::ScopedInterceptor i(LoginAs { QStringLiteral("MARIA"), QStringLiteral("maria123") });
        QVERIFY(menu.logOff());
    }
    QCOMPARE(menu.accessLevel(), QStringLiteral("O"));
    QVERIFY(!entry->isVisible());
}

void TestShopImport::commandImportsIntoTheInstallationsDatabase()
{
    QVERIFY(writeShop(sourceFolder(), earlierShop()));
    // The installation's database, as Kelvora.ini names it.
    if (testengine::postgres()) {
        // With PostgreSQL the command finds the database only through the ini file, so the test
        // database's location is written there first.
        QSettings ini(folders::iniFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Database/Driver"), QStringLiteral("postgresql"));
        ini.setValue(QStringLiteral("Database/Host"), m_tdb->location().host);
        ini.setValue(QStringLiteral("Database/Port"), m_tdb->location().port);
        ini.setValue(QStringLiteral("Database/Name"), m_tdb->location().name);
        ini.setValue(QStringLiteral("Database/User"), m_tdb->location().user);
    }
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // A password source that never supplies a password, passed to every run.
    const auto noPassword = []() -> std::optional<QString> { return std::nullopt; };

    // Without a folder argument the command prints its usage to err, returns 2 and imports
    // nothing.
    QCOMPARE(importcommand::run({}, out, err, noPassword, false), 2);
    QVERIFY(errText.startsWith(QStringLiteral("uso: kelvora-import PASTA")));
    QCOMPARE(count(db(), QStringLiteral("tbVendas")), 0);

    errText.clear();
    // A folder that does not exist returns 1 and names the folder in the error.
    QCOMPARE(importcommand::run({ m_tdb->work().file(QStringLiteral("nenhuma")) }, out, err, noPassword, false), 1);
    QVERIFY2(errText.startsWith(QStringLiteral("kelvora-import: a pasta \""))
            && errText.contains(QStringLiteral("não existe")),
        qPrintable(errText));

    errText.clear();
    // A full import returns 0, writes nothing to err, and prints the summary and the saved path to
    // out.
    QCOMPARE(importcommand::run({ sourceFolder() }, out, err, noPassword, false), 0);
    QVERIFY2(errText.isEmpty(), qPrintable(errText));
    QVERIFY2(outText.contains(QStringLiteral("Resultado: importação concluída.")), qPrintable(outText));
    QVERIFY2(outText.contains(QStringLiteral("Resumo salvo em ")), qPrintable(outText));
    QCOMPARE(count(db(), QStringLiteral("tbVendas")), 2);
    QCOMPARE(count(db(), QStringLiteral("tbitemsordem")), 4);

    // A second run finds the shop's data there and changes nothing.
    outText.clear();
    // The second run returns 1, and its refusal appears in out, not in err, since the summary text
    // is printed there; the row counts stay as the first run left them.
    QCOMPARE(importcommand::run({ sourceFolder() }, out, err, noPassword, false), 1);
    QVERIFY2(outText.contains(QStringLiteral("O banco de dados já tem dados da loja")), qPrintable(outText));
    QCOMPARE(count(db(), QStringLiteral("tbVendas")), 2);
}

// Generates main for the test class; the .moc include supplies the meta-object code this file's
// Q_OBJECT class needs.
QTEST_MAIN(TestShopImport)
#include "tst_shopimport.moc"

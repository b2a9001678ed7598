// Every page the program prints, laid out twice from a database filled by the table catalogue:
// once with the values a shop types every day, whose pages must come out where they always have
// (the positions are kept in layouts/<name>.txt), and once with the widest value each field can
// hold, whose pages must keep every text inside its box, its frame and the paper.
//
// KELVORA_LAYOUT_OUT=<folder> also writes each page model there as text and each document as a PDF,
// for a look with pdftoppm; a changed layout is recorded by copying its text file into layouts/.
#include "TestDatabase.h"

#include "cash/BillReports.h"
#include "cash/ReceiptLayouts.h"
#include "counter/ExchangeRules.h"
#include "counter/SaleDocument.h"
#include "counter/TillReports.h"
#include "counter/TillSessions.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/Table.h"
#include "platform/Formats.h"
#include "printing/Layout.h"
#include "printing/Painting.h"
#include "registries/ClientReports.h"
#include "registries/Company.h"
#include "registries/EmployeeRules.h"
#include "registries/LabelSheets.h"
#include "registries/ProductReport.h"
#include "registries/RecordSheet.h"
#include "registries/SupplierRules.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportQueries.h"
#include "service_orders/OrderDocuments.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QTest>
#include <functional>
#include <memory>

using namespace printing;

namespace {

enum class Fill { Ordinary, Widest };

// A fixed day, so that every date Shop::fill writes and every period the reports read lands in the
// same place on each run; the page times and the test clock use the same day.
const QDate today(2024, 3, 28);
// The reports built with this period only see records dated inside it. Shop::fill dates its
// orders, sales and session a day or so before the fixed day, so they always fall within it.
const reports::Period period { QDate(2024, 3, 1), QDate(2024, 3, 31) };

// A PIX "copia e cola" of the usual length, printed under the totals of a sale or an order paid by PIX.
const QString pixPayload = QStringLiteral(
    "00020126580014BR.GOV.BCB.PIX0136123e4567-e12b-12d1-a456-4266554400005204000053039865406123.455802BR5913"
    "BOA VISTA LTDA6006RECIFE62100506OS012363041D3D");

// --- Values --------------------------------------------------------------------------------------

// What a shop types every day, by field name ("table.field" where tables differ).
const QHash<QString, QVariant>& ordinaryValues()
{
    // Built once on the first call. valueFor tries "table.field" first and then the bare field
    // name, so a bare key such as "Nome" serves every table that has such a field but no qualified
    // entry of its own.
    static const QHash<QString, QVariant> v = {
        // The shop.
        { "empresa.Empresa", "ASSISTENCIA TECNICA BOA VISTA" },
        { "empresa.End", "RUA DA AURORA, 1200" },
        { "empresa.Cidade", "RECIFE" },
        { "empresa.Bairro", "BOA VISTA" },
        { "empresa.Telefone", "(81)3030-4040" },
        { "empresa.Telefone2", "(81)99999-1234" },
        { "empresa.Telefone3", "(81)3222-1111" },
        { "empresa.Site", "www.boavista.com.br" },
        { "empresa.Email", "contato@boavista.com.br" },
        { "empresa.Cep", "50050-000" },
        { "empresa.Cnpj", "12.345.678/0001-90" },
        { "empresa.IE", "0123456-78" },
        { "empresa.Uf", "PE" },
        // Clients, suppliers, employees.
        { "tbCliente.Nome", "MARIA APARECIDA DOS SANTOS" },
        { "tbCliente.CIC", "123.456.789-09" },
        { "tbCliente.RG", "1234567" },
        { "tbCliente.Fone", "(81)3030-4040" },
        { "tbCliente.Celular", "(81)99876-5432" },
        { "tbCliente.Endereco", "RUA DO SOSSEGO, 45" },
        { "tbCliente.Email", "maria@exemplo.com.br" },
        { "tbCliente.Obs", "CLIENTE DESDE 2019" },
        { "tbCliente.Apelido", "MARIA" },
        { "tbCliente.UF", "PE" },
        { "tbCliente.Cidade", "RECIFE" },
        { "tbCliente.CEP", "50100-010" },
        { "tbCliente.CARRO", "BOA VISTA" },
        { "tbfornecedor.Nome", "DISTRIBUIDORA NORDESTE LTDA" },
        { "tbfornecedor.Contato", "PAULO" },
        { "tbfornecedor.CNPJ_CPF", "98.765.432/0001-10" },
        { "tbfornecedor.TipoServico", "PEÇAS DE CELULAR" },
        { "tbfornecedor.Transportadora", "CORREIOS" },
        { "tbfornecedor.CndPagamento", "30 DIAS" },
        { "tbfornecedor.Desconto", 5.0 },
        { "tbfornecedor.EntregaDias", 7.0 },
        { "tbfornecedor.Situacao", "ATIVO" },
        { "tbfornecedor.Telefone", "(81)3333-2222" },
        { "tbFunciocario.Nome", "CARLOS TECNICO" },
        { "tbFunciocario.CPF", "987.654.321-00" },
        { "tbFunciocario.RG", "7654321" },
        { "tbFunciocario.Comissao", 10.0 },
        { "tbFunciocario.Comissionario", "S" },
        { "tbFunciocario.Cargo", "TECNICO" },
        { "tbFunciocario.CEP", "50070-000" },
        { "tbFunciocario.Endereco", "RUA DO HOSPICIO, 80" },
        { "tbFunciocario.Bairro", "SANTO AMARO" },
        { "tbFunciocario.Cidade", "RECIFE" },
        { "tbFunciocario.Telefone", "(81)3456-7890" },
        { "tbFunciocario.Celular", "(81)98888-7777" },
        { "tbFunciocario.Email", "carlos@boavista.com.br" },
        { "tbFunciocario.Funcao", "TÉCNICO" },
        { "tbFunciocario.UF", "PE" },
        // Products.
        { "tbProdutos.Descricao", "CARREGADOR USB-C 20W" },
        { "tbProdutos.Valor", 59.9 },
        { "tbProdutos.Estoque", 12.0 },
        { "tbProdutos.Unidade", "UN" },
        { "tbProdutos.Marca", "MOTOROLA" },
        { "tbProdutos.Categoria", "ACESSORIOS" },
        { "tbProdutos.PrecoCusto", 31.5 },
        { "tbProdutos.MonitorarEstq", "S" },
        // Service orders and their items.
        { "TOrdemServico.OsOc", "PV" },
        { "TOrdemServico.Andamento", "FINALIZADO" },
        { "TOrdemServico.Atendente", "ANA" },
        { "TOrdemServico.Tecnico", "CARLOS TECNICO" },
        { "TOrdemServico.NomeCliente", "MARIA APARECIDA DOS SANTOS" },
        { "TOrdemServico.CPFCNPJ", "123.456.789-09" },
        { "TOrdemServico.Fone", "(81)3030-4040" },
        { "TOrdemServico.Celular", "(81)99876-5432" },
        { "TOrdemServico.Equopamento", "SMARTPHONE MOTO G54" },
        { "TOrdemServico.NumSerie", "356789012345678" },
        { "TOrdemServico.DefeitoReclama", "NÃO LIGA, TELA QUEBRADA" },
        { "TOrdemServico.Obs", "ACOMPANHA CAPA" },
        { "TOrdemServico.HoraEntrega", QTime(17, 30) },
        { "TOrdemServico.HrOs", QTime(9, 15) },
        { "TOrdemServico.Desconto", 10.0 },
        { "TOrdemServico.ForPagamento", "DINHEIRO" },
        { "tbitemsordem.Descricao", "TROCA DE TELA" },
        { "tbitemsordem.Qtd", 1.0 },
        { "tbitemsordem.ValorUni", 250.0 },
        // Sales and their items.
        { "tbVendas.NomeCliente", "MARIA APARECIDA DOS SANTOS" },
        { "tbVendas.ForPagamento", "DINHEIRO" },
        { "tbVendas.VLDesconto", 5.0 },
        { "tbVendas.Finalizada", "S" },
        { "tbVendas.VenOs", "PV" },
        { "tbVendas.HrVenda", QTime(10, 42) },
        { "tbVendas.Operador", "ANA" },
        { "tbVendas.Obs", "ENTREGAR NA LOJA" },
        { "tbItems.Descricao", "CAPA SILICONE MOTO G54" },
        { "tbItems.Qtd", 2.0 },
        { "tbItems.ValorUni", 29.9 },
        // Bills.
        { "Fantasia", "VENDA A PRAZO" },
        { "Nome", "JOSE FERREIRA LIMA" },
        { "Valordocumento", 150.0 },
        { "Observacoes", "PARCELA DO CARNÊ" },
        // Receipts and notes.
        { "cadastro.Reci", "JOSE FERREIRA LIMA" },
        { "cadastro.End", "RUA DO SOSSEGO, 45" },
        { "cadastro.Importancia", "Cem Reais" },
        { "cadastro.Referente", "CONSERTO DE TELEVISOR" },
        { "cadastro.Cidade", "RECIFE" },
        { "cadastro.Dia mes", "28 de março de 2024" },
        { "cadastro.Emitente", "ASSISTENCIA TECNICA BOA VISTA" },
        { "cadastro.Cpf", "12.345.678/0001-90" },
        { "cadastro.End2", "RUA DA AURORA, 1200" },
        { "cadastro.Valor2", "100,00" },
        { "cadastro.Cpfpagador", "123.456.789-09" },
        { "cadastro.Rgemitente", "1234567" },
        { "cadastro.UF", "PE" },
        { "cadastro.Obs_recibo", "PAGO EM DINHEIRO" },
        { "BD_NP.Valor", "1.500,00" },
        { "BD_NP.Aos", "Ao(s) cinco dia(s) do mes de abril do ano de dois mil e vinte e quatro" },
        { "BD_NP.Pagarei", "ASSISTENCIA TECNICA BOA VISTA" },
        { "BD_NP.Cpf", "12.345.678/0001-90" },
        { "BD_NP.Dia", 5.0 },
        { "BD_NP.Mes", "04" },
        { "BD_NP.Ano", 2024.0 },
        { "BD_NP.Ou", "Um Mil, e Quinhentos Reais" },
        { "BD_NP.Cidade", "RECIFE" },
        { "BD_NP.Uf", "PE" },
        { "BD_NP.Data extenso", "28 de março de 2024" },
        { "BD_NP.Emitente", "JOSE FERREIRA LIMA" },
        { "BD_NP.Cpf_emitente", "123.456.789-09" },
        { "BD_NP.End_emitente", "RUA DO SOSSEGO, 45" },
        { "BD_NP.Msg", "PAGAMENTO EM DINHEIRO OU PIX" },
        // Footer messages.
        { "tb_mensagems.Mensagem1", "GARANTIA DE 90 DIAS PARA O SERVIÇO EXECUTADO." },
        { "tb_mensagems.Mensagem2", "APARELHO ENTREGUE TESTADO." },
    };
    // A reference to the static map, valid for the whole run.
    return v;
}

// The widest number a field is given: product codes have 13 digits; record numbers are shown with
// six; amounts stay within what the program writes in words (999.999,99); quantities, stocks and
// days within four digits; percentages within two.
QVariant widestNumber(const QString& table, const QString& field)
{
    // Lowercased so that a rule matches whatever case the schema spells the field in, for example
    // "CodBarra" and "codbarra" alike.
    const QString f = field.toLower();
    // Only these two tables treat "Codigo" as a product code. A "Codigo" in any other table falls
    // through to the six-digit record-number rule below.
    const bool productTable = table == QLatin1String("tbProdutos") || table == QLatin1String("tbReposicao");
    // Any "CodBarra" field, in any table, gets the 13-digit code.
    if ((productTable && f == QLatin1String("codigo")) || f == QLatin1String("codbarra"))
        return 7898888888888.0; // 13 digits, a valid EAN-13
    // Percentages. "Desconto" counts as a percentage only in tbfornecedor. In other tables it is
    // an amount and falls through to 999999.99.
    if (f == QLatin1String("comissao") || f == QLatin1String("margem")
        || (table == QLatin1String("tbfornecedor") && f == QLatin1String("desconto")))
        return 99.99;
    // Counts and day spans are held to four digits.
    if (f == QLatin1String("qtd") || f == QLatin1String("estoque") || f == QLatin1String("estoqueminimo")
        || f == QLatin1String("qtdatacado") || f == QLatin1String("entregadias") || f == QLatin1String("parcelas"))
        return 9999.0;
    // 28 is a day that every month has.
    if (f == QLatin1String("dia"))
        return 28.0;
    // A four-digit year.
    if (f == QLatin1String("ano"))
        return 2043.0;
    // Every remaining field whose name starts with "cod", such as "CodCliente" or "CodVendedor",
    // plus document and order numbers, gets six digits. "codbarra" and the product "codigo" have
    // already been caught above.
    if (f.startsWith(QLatin1String("cod")) || f == QLatin1String("docparcela") || f == QLatin1String("nf")
        || f == QLatin1String("numeropedido"))
        return 999999.0;
    // Everything else is an amount: the largest value with two decimals that stays below a
    // million.
    return 999999.99;
}

// The widest text a memo is given: a long note typed without a break.
constexpr int memoCharacters = 1000;

// Capital W is the widest letter of the report fonts.
QString widestText(int characters) { return QString(characters, u'W'); }

// The Ordinary fill looks the value up by name; the Widest fill derives it from the field's type
// and width. An invalid QVariant comes back for AutoInc and Graphic fields, and for Ordinary
// fields with no entry. Shop::insert leaves those columns out of the INSERT entirely.
QVariant valueFor(Fill fill, const schema::TableDef& table, const schema::Field& field)
{
    using schema::FieldType;
    if (fill == Fill::Ordinary) {
        const auto& ordinary = ordinaryValues();
        // For example, tbCliente.Nome is found under its qualified key. A "Nome" field in a table
        // without its own entry, such as tbreceber, falls back to the bare "Nome" key.
        const QString qualified = table.name + u'.' + field.name;
        if (ordinary.contains(qualified))
            return ordinary.value(qualified);
        // A field with no entry under either key gets a default-constructed, invalid QVariant, so
        // its column is skipped.
        return ordinary.value(field.name);
    }
    switch (field.type) {
    case FieldType::Text:
        // A text field of width 0 is treated as unbounded and gets as many W's as a memo.
        return widestText(field.width > 0 ? field.width : memoCharacters);
    case FieldType::Memo:
        return widestText(memoCharacters);
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::Integer:
        return widestNumber(table.name, field.name);
    case FieldType::Date:
        // Dates and times take fixed values in the widest fill too. The records therefore stay
        // inside the test period, and every time field uses two digits per part.
        return today;
    case FieldType::Time:
        return QTime(23, 58, 58);
    // AutoInc columns are numbered by the database, and Graphic columns get no value. Both come
    // back invalid and are skipped.
    case FieldType::AutoInc:
    case FieldType::Graphic:
        break;
    }
    return {};
}

// The records of the tests' shop, one fill at a time.
class Shop {
public:
    // Only a reference is held, so the Database must outlive the Shop. TestPageLayouts declares
    // m_shop after m_db, so the shop is destroyed first.
    explicit Shop(Database& db)
        : m_db(db)
    {
    }

    // Empties the tables and fills them anew with the given fill. On any error it fails the
    // running test with every message and returns false.
    bool fill(Fill fill, const QString& logoFile);

private:
    // One record of a table: every field from the fill, then the fields the screens set themselves.
    QVariant insert(const QString& table, const QVariantMap& set);

    // Every statement in insert and fill runs on this connection.
    Database& m_db;
    // Read by insert through valueFor. fill sets it before the first insert.
    Fill m_fill = Fill::Ordinary;
    // Collects "table: message; " entries over one fill, so a single failure report can name every
    // table that went wrong.
    QString m_error;
};

// Values in `set` take precedence over the fill. The remaining fields come from valueFor. The row
// goes in as a parameterised INSERT, and the key of the new record is returned, or an invalid
// QVariant on error or when the table has no key.
QVariant Shop::insert(const QString& tableName, const QVariantMap& set)
{
    // An unknown table is recorded and yields an invalid key. Any record that refers to that key
    // then leaves its reference column out, because the value is invalid.
    const schema::TableDef* table = schema::table(tableName);
    if (!table) {
        m_error += QStringLiteral("no table %1; ").arg(tableName);
        return {};
    }
    QStringList columns, marks;
    QVariantList values;
    for (const schema::Field& f : table->fields) {
        // An entry in `set` wins even when it is invalid. The bills pass an invalid DataPagamento
        // for unpaid ones, so that column is left out rather than filled with a date.
        QVariant v = set.contains(f.name) ? set.value(f.name) : valueFor(m_fill, *table, f);
        // An AutoInc field is skipped even when `set` names it, so the database always numbers it.
        if (!v.isValid() || f.type == schema::FieldType::AutoInc)
            continue;
        columns << schema::quote(f.name);
        marks << QStringLiteral("?");
        // Values are converted according to the field's schema type before binding.
        values << schema::toStorage(f, v);
    }
    // Columns, placeholders and values are built in the same loop, so the i-th "?" binds the i-th
    // value.
    const sql::Result r = sql::exec(m_db,
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(schema::quote(table->name), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values);
    // On failure the error is kept and an invalid key is returned. Child rows inserted with that
    // key simply lack the reference column, and the fill carries on to report everything at the
    // end.
    if (!r.ok()) {
        m_error += tableName + QStringLiteral(": ") + r.error + QStringLiteral("; ");
        return {};
    }
    // Tables without a key yield nothing. The callers that use the result (orders, sales, the till
    // session) all insert into keyed tables.
    if (table->key.isEmpty())
        return {};
    // The largest key is taken as the one just inserted. Each table has been emptied at the start
    // of fill and is only added to afterwards.
    return sql::select(
        m_db, QStringLiteral("SELECT MAX(%1) FROM %2").arg(schema::quote(table->key), schema::quote(table->name)))
        .scalar();
}

// Empties every table in the list, then inserts the company, clients, supplier, employees,
// products, orders, sales, bills, till session, receipt, note, messages and logo, in that order.
// Later records refer to the keys and codes of earlier ones.
bool Shop::fill(Fill fill, const QString& logoFile)
{
    // Set first, because every insert below consults it through valueFor.
    m_fill = fill;
    // Errors from an earlier fill must not fail this one.
    m_error.clear();
    const bool wide = fill == Fill::Widest;
    for (const char* t :
        { "empresa", "tbCliente", "tbfornecedor", "tbFunciocario", "tbProdutos", "TOrdemServico", "tbitemsordem",
            "tbVendas", "tbItems", "tbreceber", "tbpagar", "cadastro", "BD_NP", "tbCamposRef", "tb_mensagems", "logo",
            "tbCaixaSessao", "tbCaixaMovimento", "tbCaixaVenda", "tbCaixaContagem", "tbGarantiaOS", "USUARIOS" }) {
        // USUARIOS is the only listed table that is never emptied.
        if (QByteArray(t) == "USUARIOS")
            continue; // the operator's name is handed to the sale document directly
        // A table that cannot be emptied is recorded, and the fill still goes on with the inserts.
        if (!sql::exec(m_db, QStringLiteral("DELETE FROM %1").arg(schema::quote(QString::fromLatin1(t)))).ok())
            m_error += QStringLiteral("cannot empty %1; ").arg(QString::fromLatin1(t));
    }

    // In the widest fill a number is mirrored into six digits: 15 becomes 999984, 123 becomes
    // 999876, and 2 becomes 999997. Distinct numbers stay distinct, and every reference built with
    // `number` still matches its target.
    auto number = [wide](double ordinary) { return wide ? QVariant(999999.0 - ordinary) : QVariant(ordinary); };
    // Both lists hold four 13-digit codes. The first widest code is the one widestNumber gives
    // CodBarra fields.
    const QStringList productCodes = wide
        ? QStringList { "7898888888888", "7898888888895", "7898888888901", "7898888888918" }
        : QStringList { "7891234567895", "7896543210982", "7890000012345", "7894900011517" };
    const QStringList ordinaryProducts
        = { "CARREGADOR USB-C 20W", "PELICULA DE VIDRO 3D", "TROCA DE CONECTOR", "BATERIA MOTO G54" };
    // The same name is written into employee 1 and into each order's Tecnico, so anything matching
    // orders to technicians by name finds them in both fills.
    const QString technician = wide ? widestText(100) : QStringLiteral("CARLOS TECNICO");

    // One company record, with every field taken from the fill.
    insert(QStringLiteral("empresa"), {});
    // Three clients, codes 15, 16 and 17 (999984, 999983 and 999982 when widest). In the ordinary
    // fill each name gets a letter suffix, for example "… A", "… B", "… C".
    for (int i = 0; i < 3; ++i)
        insert(QStringLiteral("tbCliente"),
            { { "Codigo", number(15 + i) }, { "Data", today },
                { "Nome",
                    wide ? widestText(50)
                         : ordinaryValues().value("tbCliente.Nome").toString() + u' ' + QString(QChar(u'A' + i)) } });
    // One supplier, code 3.
    insert(QStringLiteral("tbfornecedor"), { { "Codigo", number(3) } });
    // Flags the reports select on keep their meaning in both fills.
    const QString yes = QStringLiteral("S"), no = QStringLiteral("N");
    // Employee 1 is the technician and employee 2 the attendant. Both are commission earners in
    // either fill. Orders name employee 1 as seller; sales name employee 2.
    insert(QStringLiteral("tbFunciocario"),
        { { "Codigo", number(1) }, { "Nome", technician }, { "Funcao", QStringLiteral("TÉCNICO") },
            { "Comissionario", yes } });
    insert(QStringLiteral("tbFunciocario"),
        { { "Codigo", number(2) }, { "Nome", wide ? widestText(100) : QStringLiteral("ANA ATENDENTE") },
            { "Funcao", QStringLiteral("ATENDENTE") }, { "Comissionario", yes } });
    // Four products with the four codes. The first three carry stock of 12, 13 and 14 (9999 when
    // widest). The fourth has 0, or -9999 when widest.
    for (int i = 0; i < productCodes.size(); ++i)
        insert(QStringLiteral("tbProdutos"),
            { { "Codigo", productCodes[i].toDouble() }, { "MonitorarEstq", yes },
                { "Descricao", wide ? widestText(50) : ordinaryProducts[i] },
                // The last product has run out, for the list of what is missing.
                { "Estoque", i == productCodes.size() - 1 ? (wide ? -9999.0 : 0.0) : (wide ? 9999.0 : 12.0 + i) } });

    // Two orders. Order o is dated o days before the fixed day, belongs to client 15 + o, and is
    // due two days after the fixed day.
    for (int o = 0; o < 2; ++o) {
        // The key returned here links the order's items and guarantee to it.
        const QVariant order = insert(QStringLiteral("TOrdemServico"),
            { { "Codigo", number(123 + o) }, { "Data", today.addDays(-o) }, { "DtOs", today.addDays(-o) },
                { "DataEntrega", today.addDays(2) }, { "CodCliente", number(15 + o) }, { "Tecnico", technician },
                { "CodVendedor", number(1) }, { "OsOc", QStringLiteral("PV") },
                { "Andamento", QStringLiteral("FINALIZADO") }, { "VrTotal", wide ? 999999.99 : 540.0 } });
        // Three items per order, coded with the first three products. Item 0 is a service: its
        // Monitorar is N and its ordinary description is the repair. The other two are parts.
        for (int i = 0; i < 3; ++i)
            insert(QStringLiteral("tbitemsordem"),
                { { "CodVenda", order }, { "CodBarra", productCodes[i].toDouble() }, { "Monitorar", i == 0 ? no : yes },
                    { "Descricao",
                        wide ? widestText(255)
                             : (i == 0 ? QStringLiteral("TROCA DE TELA")
                                       : ordinaryProducts[i]) } }); // Delivered with services and parts guaranteed
                                                                    // until different days.
        insert(QStringLiteral("tbGarantiaOS"),
            { { "Ordem", order }, { "Inicio", today.addDays(-o) }, { "FimServico", today.addDays(90 - o) },
                { "FimProduto", today.addDays(365 - o) },
                { "Termos",
                    wide ? widestText(memoCharacters)
                         : QStringLiteral("A garantia cobre os serviços executados e as peças trocadas, a contar da "
                                          "entrega. Não cobre mau uso, quedas ou contato com líquidos.") } });
    }
    // Two sales. Sale s has number 57 + s, is dated s days before the fixed day, belongs to client
    // 15 + s and is sold by employee 2.
    for (int s = 0; s < 2; ++s) {
        const QVariant sale = insert(QStringLiteral("tbVendas"),
            { { "CodVenda", number(57 + s) }, { "DtVenda", today.addDays(-s) }, { "CodCliente", number(15 + s) },
                { "CodVendedor", number(2) }, { "VrVenda", wide ? 999999.99 : 114.6 },
                { "VrRecebido", wide ? 999999.99 : 120.0 }, { "DtModifica", today }, { "VenOs", QStringLiteral("PV") },
                { "Finalizada", yes } });
        // Each item names its sale twice: by the sale's key in Link and by the sale's number in
        // CodVenda.
        for (int i = 0; i < 3; ++i)
            insert(QStringLiteral("tbItems"),
                { { "Link", sale }, { "CodVenda", number(57 + s) }, { "CodBarra", productCodes[i].toDouble() },
                    { "Monitorar", yes }, { "Descricao", wide ? widestText(50) : ordinaryProducts[i] } });
    }
    // Four bills in each of tbreceber and tbpagar, codes 700 to 703. They fall due 10 and 5 days
    // before the fixed day, on it, and 5 days after. Bills 0 and 1 are paid (on the day and the
    // day before); bills 2 and 3 are open.
    for (const char* bills : { "tbreceber", "tbpagar" })
        for (int i = 0; i < 4; ++i)
            insert(QString::fromLatin1(bills),
                { { "Codigo", number(700 + i) }, { "DocParcela", wide ? 999999.0 : double(i + 1) },
                    { "DataEmissao", today.addDays(-20) }, { "DataVencimento", today.addDays(-10 + 5 * i) },
                    { "DataPagamento", i < 2 ? QVariant(today.addDays(-i)) : QVariant() } });
    // A till session of the day, closed with a difference, that took the first sale.
    const QString cashier = wide ? widestText(50) : QStringLiteral("ANA ATENDENTE");
    // A session opened and closed on the fixed day. In the ordinary fill it expected 429.2 and
    // counted 419.2, a difference of -10. That equals the two per-form counts below, -5 each.
    const QVariant session = insert(QStringLiteral("tbCaixaSessao"),
        { { "Operador", cashier }, { "Computador", wide ? widestText(100) : QStringLiteral("CAIXA-01") },
            { "DataAbertura", today }, { "HoraAbertura", QTime(8, 0) }, { "Troco", wide ? 999999.99 : 100.0 },
            { "Fechado", yes }, { "DataFechamento", today }, { "HoraFechamento", QTime(18, 30) },
            { "FechadoPor", wide ? widestText(50) : QStringLiteral("MARIA GERENTE") },
            { "Esperado", wide ? 999999.99 : 429.2 }, { "Contado", wide ? 999999.99 : 419.2 },
            { "Diferenca", wide ? -999999.99 : -10.0 },
            { "Obs", wide ? widestText(255) : QStringLiteral("FALTOU MOEDA DE 5 CENTAVOS") } });
    // Ties the session to the sale with the smallest key, the first one inserted above.
    insert(QStringLiteral("tbCaixaVenda"),
        { { "Sessao", session },
            { "Venda", sql::select(m_db, QStringLiteral("SELECT MIN(Chave) FROM tbVendas")).scalar() } });
    // One withdrawal and one supply, by the same cashier at the same time.
    for (const char* kind : { "SANGRIA", "SUPRIMENTO" })
        insert(QStringLiteral("tbCaixaMovimento"),
            { { "Sessao", session }, { "Tipo", QString::fromLatin1(kind) }, { "Valor", wide ? 999999.99 : 40.0 },
                { "Motivo", wide ? widestText(100) : QStringLiteral("DEPOSITO NO BANCO") }, { "Operador", cashier },
                { "Data", today }, { "Hora", QTime(11, 0) } });
    // One count per payment form. In the ordinary fill, 214.6 expected and 209.6 counted give -5
    // each.
    for (const char* form : { "DINHEIRO", "PIX" })
        insert(QStringLiteral("tbCaixaContagem"),
            { { "Sessao", session }, { "Forma", QString::fromLatin1(form) }, { "Esperado", wide ? 999999.99 : 214.6 },
                { "Contado", wide ? 999999.99 : 209.6 }, { "Diferenca", wide ? -999999.99 : -5.0 } });
    // One receipt record and one note record, codes 42 and 8. The cash layouts read them by their
    // byCodigo index.
    insert(QStringLiteral("cadastro"), { { "Codigo", number(42) } });
    insert(QStringLiteral("BD_NP"), { { "Codigo", number(8) } });
    // tbCamposRef is filled only for the widest pages. In the ordinary fill it stays empty after
    // the deletion above.
    if (wide)
        insert(QStringLiteral("tbCamposRef"), {});
    insert(QStringLiteral("tb_mensagems"), {});
    // Points the logo record at the image saved in initTestCase.
    insert(QStringLiteral("logo"), { { "LogoCaminho", logoFile } });
    // Fails the running test with every error at once. The false result makes layOut return an
    // empty document.
    if (!m_error.isEmpty())
        QTest::qFail(qPrintable(m_error), __FILE__, __LINE__);
    return m_error.isEmpty();
}

// --- Layouts -------------------------------------------------------------------------------------

// A report and what it reads from while it is laid out.
struct Built {
    // The report as its builder returned it. It is handed to layoutReport as is.
    Report report;
    // Owns whatever the report reads while it is laid out, such as the Table in overTable. It is
    // empty for reports that need nothing kept alive.
    std::shared_ptr<void> keep;
};

struct PageLayout {
    // Names the test row, the recorded file layouts/<name>.txt and the files written to
    // KELVORA_LAYOUT_OUT.
    QString name;
    // Builds the report for the current fill from the filled database. Some builders also take the
    // fill or the logo path.
    std::function<Built(Database&, Fill, const QString& logoFile)> build;
};

// Opens the table, in the named index order when one is given, and returns its first record as a
// map. The map is empty when the table cannot be opened or has no rows.
QVariantMap firstRecord(Database& db, const QString& table, const QString& order = {})
{
    Table t(db, table);
    if (!order.isEmpty())
        t.setIndexName(order);
    if (!t.open() || !t.first())
        return {};
    return registry::currentRecord(t);
}

// The Table is created on the heap and stored in Built::keep. `make` only gets a reference to it,
// and the report keeps reading it until layOut has laid it out.
Built overTable(
    Database& db, const QString& table, const QString& order, const std::function<Report(const Table&)>& make)
{
    auto t = std::make_shared<Table>(db, table);
    t->setIndexName(order);
    t->open();
    Built b { make(*t), t };
    return b;
}

// Gathers the order document from the order that comes first in ByChave order, then adds the PIX
// payload printed under its totals.
orderdocs::OrderDocumentData orderData(Database& db)
{
    orderdocs::OrderDocumentData d
        = orderdocs::gather(db, firstRecord(db, QStringLiteral("TOrdemServico"), QStringLiteral("ByChave")));
    d.pixPayload = pixPayload;
    return d;
}

// The sale and the client are each the first record in their own index order. The two lookups are
// separate, and the client is not looked up through the sale's CodCliente.
counter::SaleDocumentData saleData(Database& db, const QString& logoFile)
{
    counter::SaleDocumentData d;
    d.sale = firstRecord(db, QStringLiteral("tbVendas"), QStringLiteral("byCodVenda"));
    d.client = firstRecord(db, QStringLiteral("tbCliente"), QStringLiteral("byCodigo"));
    // The sale's items are fetched by the sale's key.
    d.items = counter::saleItems(db, d.sale.value(QStringLiteral("Chave")).toLongLong());
    d.company = company::read(db);
    // The operator is read from the sale record, because USUARIOS is not filled.
    d.operatorName = d.sale.value(QStringLiteral("Operador")).toString();
    d.discountText
        = fmt::formatFloat(QStringLiteral("#,##0.00"), d.sale.value(QStringLiteral("VLDesconto")).toDouble());
    // Discount and total are formatted with different patterns.
    d.totalText = fmt::formatFloat(QStringLiteral("###,##0.00"), d.sale.value(QStringLiteral("VrVenda")).toDouble());
    d.logoFile = logoFile;
    // A fixed print time, so that the printed timestamp is the same on every run.
    d.printedAt = QDateTime(today, QTime(10, 45, 12));
    d.pixPayload = pixPayload;
    return d;
}

// Every product ordered by code, as four named columns. Codigo and Valor are turned into doubles
// before the label sheets get them.
std::shared_ptr<RowsDataSource> productRows(Database& db)
{
    const sql::Result r
        = sql::select(db, QStringLiteral("SELECT Codigo, Descricao, Valor, Unidade FROM tbProdutos ORDER BY Codigo"));
    auto rows = std::make_shared<RowsDataSource>(QStringList {
        QStringLiteral("Codigo"), QStringLiteral("Descricao"), QStringLiteral("Valor"), QStringLiteral("Unidade") });
    for (const QVariantList& row : r.rows)
        rows->append({ row[0].toDouble(), row[1], row[2].toDouble(), row[3] });
    return rows;
}

// Orders by key, in the eight columns the state report reads. Data and DataEntrega keep only their
// first ten characters, parsed as an ISO date, so a stored date followed by a time still parses.
// Codigo and VrTotal become doubles.
RowsDataSource stateRows(Database& db)
{
    const QStringList fields = { QStringLiteral("Data"), QStringLiteral("Codigo"), QStringLiteral("NomeCliente"),
        QStringLiteral("Andamento"), QStringLiteral("VrTotal"), QStringLiteral("Equopamento"),
        QStringLiteral("DataEntrega"), QStringLiteral("Tecnico") };
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT Data, Codigo, NomeCliente, Andamento, VrTotal, Equopamento, DataEntrega, Tecnico "
                       "FROM TOrdemServico ORDER BY Chave"));
    RowsDataSource rows(fields);
    // Each row is a copy, so it can be changed in place and then moved into the data source.
    for (QVariantList row : r.rows) {
        for (int i : { 0, 6 })
            row[i] = QDate::fromString(row[i].toString().left(10), Qt::ISODate);
        for (int i : { 1, 4 })
            row[i] = row[i].toDouble();
        rows.append(std::move(row));
    }
    return rows;
}

// A voucher for the first sale's client, with the place and date taken from the company record.
// The widest fill types a longer value and 255 characters of notes.
exchange::Voucher voucher(Database& db, Fill fill)
{
    exchange::Voucher v;
    v.typedValue = fill == Fill::Widest ? QStringLiteral("777777,77") : QStringLiteral("150,00");
    v.clientName = firstRecord(db, QStringLiteral("tbVendas"), QStringLiteral("byCodVenda"))
                       .value(QStringLiteral("NomeCliente"))
                       .toString();
    v.placeAndDate = exchange::placeAndDate(company::read(db), today);
    v.notes = fill == Fill::Widest ? widestText(255) : QStringLiteral("TROCA DE TAMANHO");
    return v;
}

// Built once on first use. The list order is the order of the test rows.
const QList<PageLayout>& pageLayouts()
{
    using K = orderdocs::Kind;
    // Wraps a report that needs nothing else kept alive.
    auto report = [](Report r) { return Built { std::move(r), {} }; };
    // The entries that use `report` capture it by copy. The overTable entries capture nothing.
    static const QList<PageLayout> all = {
        // Registries.
        { "client-card",
            [=](Database& db, Fill, const QString&) {
                return report(clients::clientCard(firstRecord(db, "tbCliente", "byCodigo")));
            } },
        { "client-list",
            [](Database& db, Fill, const QString&) {
                // The client list runs over tbCliente opened in byCodigo order, and the Table is
                // held in the Built result.
                return overTable(db, "tbCliente", "byCodigo", clients::clientList);
            } },
        { "product-report",
            [=](Database& db, Fill, const QString&) { return report(*products::productReport(db, {})); } },
        { "standard-labels",
            [=](Database& db, Fill, const QString&) { return report(barcodes::standardLabels(productRows(db))); } },
        { "shelf-labels",
            [=](Database& db, Fill, const QString&) { return report(barcodes::shelfLabels(productRows(db))); } },
        { "barcode-sheet",
            [=](Database&, Fill fill, const QString&) {
                // A code typed with a wrong check digit prints its digits only; a right one its bars.
                return report(barcodes::barcodeSheet(fill == Fill::Widest ? "7898888888888" : "7898888888886"));
            } },
        { "employee-sheet",
            [=](Database& db, Fill, const QString&) {
                // The first employee in ByCodigo order.
                return report(employees::employeeSheet(firstRecord(db, "tbFunciocario", "ByCodigo")));
            } },
        { "supplier-sheet",
            [=](Database& db, Fill, const QString&) {
                return report(suppliers::supplierSheet(firstRecord(db, "tbfornecedor", "byCodigo")));
            } },
        // Service orders.
        { "service-order",
            [=](Database& db, Fill, const QString&) {
                // The four order documents are all built from the same gathered data and differ
                // only by kind.
                return report(orderdocs::build(K::ServiceOrder, orderData(db)));
            } },
        { "quote-with-prices",
            [=](Database& db, Fill, const QString&) {
                return report(orderdocs::build(K::QuoteWithPrices, orderData(db)));
            } },
        { "quote-without-prices",
            [=](Database& db, Fill, const QString&) {
                return report(orderdocs::build(K::QuoteWithoutPrices, orderData(db)));
            } },
        { "delivery-receipt",
            [=](Database& db, Fill, const QString&) {
                return report(orderdocs::build(K::DeliveryReceipt, orderData(db)));
            } },
        { "orders-by-state",
            [=](Database& db, Fill, const QString&) {
                // The state report gets the period's bounds as text.
                return report(orderdocs::stateReport(stateRows(db), "01/03/2024", "31/03/2024"));
            } },
        // The counter.
        { "sale-document",
            [=](Database& db, Fill, const QString& logo) {
                // The sale document and the small-paper coupon are built from the same sale data.
                return report(counter::saleDocument(saleData(db, logo)));
            } },
        { "small-paper-coupon",
            [=](Database& db, Fill, const QString& logo) {
                return report(counter::smallPaperCoupon(saleData(db, logo)));
            } },
        { "exchange-voucher",
            [=](Database& db, Fill fill, const QString&) {
                const exchange::Voucher v = voucher(db, fill);
                // The voucher's texts are derived from the voucher itself and passed in next to
                // it.
                return report(exchange::voucherReport(v, exchange::voucherTexts(v), company::names(db)));
            } },
        // Cash.
        { "receivables-list",
            [](Database& db, Fill, const QString&) {
                // Receivables and the booklet both run over tbreceber in BydataVenc order.
                // Payables run over tbpagar in Bydataven order.
                return overTable(db, "tbreceber", "BydataVenc", bills::receivablesList);
            } },
        { "payables-list",
            [](Database& db, Fill, const QString&) {
                return overTable(db, "tbpagar", "Bydataven", bills::payablesList);
            } },
        { "booklet",
            [](Database& db, Fill, const QString&) {
                return overTable(db, "tbreceber", "BydataVenc", bills::booklet);
            } },
        { "personalised-receipt",
            [=](Database& db, Fill, const QString&) {
                return report(receipts::personalisedReceipt(firstRecord(db, "cadastro", "byCodigo")));
            } },
        { "standard-receipt",
            [=](Database& db, Fill, const QString& logo) {
                return report(receipts::standardReceipt(firstRecord(db, "cadastro", "byCodigo"), 2, logo));
            } },
        { "promissory-note",
            [=](Database& db, Fill, const QString&) {
                return report(receipts::promissoryNote(firstRecord(db, "BD_NP", "byCodigo")));
            } },
        // Reports.
        { "cash-flow",
            [=](Database& db, Fill, const QString&) {
                QImage chart(1600, 800, QImage::Format_RGB32);
                chart.fill(Qt::white);
                // The summary gets the period's cash flow and a plain white 1600×800 image as its
                // chart.
                return report(reports::cashFlowSummaryReport(reports::cashFlow(db, period), period, chart));
            } },
        { "cash-flow-entries",
            [=](Database& db, Fill, const QString&) {
                return report(reports::cashFlowEntriesReport(reports::cashFlow(db, period), period));
            } },
        { "cash-flow-exits",
            [=](Database& db, Fill, const QString&) {
                return report(reports::cashFlowExitsReport(reports::cashFlow(db, period), period));
            } },
        { "order-details",
            [=](Database& db, Fill, const QString&) {
                return report(reports::orderDetailsReport(reports::orderDetails(db, period), period));
            } },
        { "sale-details",
            [=](Database& db, Fill, const QString&) {
                return report(reports::saleDetailsReport(reports::saleDetails(db, period), period));
            } },
        { "price-list",
            [=](Database& db, Fill, const QString&) {
                return report(reports::priceListReport(reports::priceList(db)));
            } },
        { "stock-list",
            [=](Database& db, Fill, const QString&) {
                return report(reports::stockListReport(reports::stockList(db)));
            } },
        { "out-of-stock",
            [=](Database& db, Fill, const QString&) {
                return report(reports::outOfStockReport(reports::outOfStock(db)));
            } },
        { "counter-sales",
            [=](Database& db, Fill, const QString&) {
                return report(reports::counterSalesReport(reports::counterSales(db, period), period));
            } },
        { "order-entries",
            [=](Database& db, Fill, const QString&) {
                // The order entries are laid out with the counter-sales report builder.
                return report(reports::counterSalesReport(reports::orderEntries(db, period), period));
            } },
        { "sale-entries",
            [=](Database& db, Fill, const QString&) {
                return report(reports::saleEntriesReport(reports::saleEntries(db, period), period));
            } },
        { "order-receipts",
            [=](Database& db, Fill, const QString&) {
                // Only orders in the "FINALIZADO" state are read. Shop::fill gives both orders
                // that state in both fills.
                return report(reports::orderReceiptsReport(reports::orderReceipts(db, period, "FINALIZADO"), period));
            } },
        { "best-sellers",
            [=](Database& db, Fill, const QString&) {
                return report(reports::bestSellersReport(reports::bestSellers(db, period), period));
            } },
        { "general-cash",
            [=](Database& db, Fill, const QString&) {
                return report(reports::generalCashReport(reports::generalCash(db, period), period));
            } },
        { "profit",
            [=](Database& db, Fill, const QString&) {
                return report(reports::profitReport(reports::profit(db, period), period));
            } },
        { "seller-commission",
            [=](Database& db, Fill fill, const QString&) {
                // The seller code follows Shop::fill's `number` rule: 2 in the ordinary fill,
                // 999999 − 2 in the widest. Either way it is employee 2, the seller of both sales.
                const double seller = fill == Fill::Widest ? 999997.0 : 2.0;
                const auto c = reports::sellerCommission(db, seller, period, reports::CommissionKind::All);
                // The code is shown with at least three digits, so 2 prints as "002" and 999997
                // prints in full.
                return report(reports::sellerCommissionReport(
                    c, reports::CommissionKind::All, period, fmt::formatFloat("000", seller), c.seller.nome));
            } },
        { "till-closing",
            [=](Database& db, Fill, const QString&) {
                // The session with the largest key. Shop::fill inserts only one.
                const qint64 session
                    = sql::select(db, QStringLiteral("SELECT MAX(Chave) FROM tbCaixaSessao")).scalar().toLongLong();
                // Printed one minute after the session's closing time.
                return report(till::closingReport(
                    till::closing(db, session), company::read(db), QDateTime(today, QTime(18, 31))));
            } },
        { "till-closings",
            [=](Database& db, Fill, const QString&) {
                // Closed sessions from the first to the last day of the period.
                return report(till::closedSessionsReport(
                    till::closedSessions(db, period.from, period.to, false), period.from, period.to));
            } },
        { "technician-commission",
            [=](Database& db, Fill, const QString&) {
                return report(reports::technicianCommissionReport(reports::technicianCommission(db, period), period));
            } },
    };
    return all;
}

// The documents the shop hands to its clients show every text as it was typed, however long.
bool wholeTexts(const QString& layout)
{
    // Only these six layouts are checked with `whole` set in misplacedTexts, so none of their
    // texts may be cut short.
    static const QStringList documents = { QStringLiteral("service-order"), QStringLiteral("quote-with-prices"),
        QStringLiteral("quote-without-prices"), QStringLiteral("delivery-receipt"), QStringLiteral("sale-document"),
        QStringLiteral("small-paper-coupon") };
    return documents.contains(layout);
}

// --- Page models as text -------------------------------------------------------------------------

// Where a text's letters land: its measured width and the font's height, placed in its box as the
// painter aligns them.
class Ink {
public:
    // A 1×1 image serves only as a paint device at 1200 dpi. 1200 / 0.0254 is about 47244.09 dots
    // per metre, rounded to 47244.
    Ink()
        : m_device(1, 1, QImage::Format_RGB32)
    {
        const int dotsPerMeter = int(std::lround(dpi / 0.0254));
        m_device.setDotsPerMeterX(dotsPerMeter);
        m_device.setDotsPerMeterY(dotsPerMeter);
    }

    // Measures at the device's resolution and converts to millimetres: 1200 device pixels give
    // 25.4 mm. Right alignment wins over horizontal centring; anything else starts at the box's
    // left edge. Bottom wins over vertical centring; anything else starts at the top. The height
    // is the font's full line height, not the height of the letters.
    QRectF of(const Document& doc, const TextBox& t) const
    {
        const QFontMetricsF fm(doc.fonts.value(t.font).toFont(), &m_device);
        const double w = fm.horizontalAdvance(t.text) / dpi * 25.4;
        const double h = fm.height() / dpi * 25.4;
        const QRectF& r = t.rectMm;
        double x = r.left();
        if (t.align & Qt::AlignRight)
            x = r.right() - w;
        else if (t.align & Qt::AlignHCenter)
            x = r.center().x() - w / 2;
        double y = r.top();
        if (t.align & Qt::AlignBottom)
            y = r.bottom() - h;
        else if (t.align & Qt::AlignVCenter)
            y = r.center().y() - h / 2;
        return QRectF(x, y, w, h);
    }

    // The letters' own outline within that: a rule may pass through the room a font keeps above
    // its capitals (the bars over a code's digits do) without touching a letter.
    QRectF letters(const Document& doc, const TextBox& t) const
    {
        // tightBoundingRect is measured from the baseline, so its top is negative above the
        // baseline. Adding the ascent turns it into an offset from the line's top: with an ascent
        // of 40 px and a glyph top of -30 px, the letters start 10 px below it.
        const QFontMetricsF fm(doc.fonts.value(t.font).toFont(), &m_device);
        const QRectF line = of(doc, t);
        const QRectF glyphs = fm.tightBoundingRect(t.text);
        const double k = 25.4 / dpi;
        return QRectF(line.left() + glyphs.left() * k, line.top() + (fm.ascent() + glyphs.top()) * k,
            glyphs.width() * k, glyphs.height() * k);
    }

private:
    // All measurements are converted to millimetres by dividing by this and multiplying by 25.4.
    static constexpr double dpi = 1200;
    QImage m_device;
};

// Two decimals. This is the form the recorded layouts hold and the form firstDifference parses
// back.
QString mm(double v) { return QString::number(v, 'f', 2); }

// One line per thing on paper, page by page: texts where their letters land, then shapes and pictures.
QStringList describe(const Document& doc)
{
    // One measuring device, shared by every call.
    static const Ink ink;
    QStringList out;
    for (int p = 0; p < doc.pages.size(); ++p) {
        const Page& page = doc.pages[p];
        // Each line starts with its kind and ends with the text itself, which may contain spaces.
        // Its word count is then part of what firstDifference compares.
        out << QStringLiteral("page %1").arg(p + 1);
        for (const TextBox& t : page.texts) {
            const QRectF r = ink.of(doc, t);
            out << QStringLiteral("text %1 %2 %3 %4 %5")
                       .arg(mm(r.x()), mm(r.y()), mm(r.width()), mm(r.height()), t.text);
        }
        // Texts, rules, rects and pictures are listed in that order on every page. Changing the
        // order changes every recorded layout.
        for (const LineShape& l : page.lines)
            out << QStringLiteral("line %1 %2 %3 %4 %5")
                       .arg(mm(l.fromMm.x()), mm(l.fromMm.y()), mm(l.toMm.x()), mm(l.toMm.y()), mm(l.widthMm));
        // Filled rects are written as "bar" and the others as "rect". The last number is the pen
        // width.
        for (const RectShape& r : page.rects)
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(r.filled ? QStringLiteral("bar") : QStringLiteral("rect"), mm(r.rectMm.x()),
                           mm(r.rectMm.y()), mm(r.rectMm.width()), mm(r.rectMm.height()), mm(r.penMm));
        for (const PictureBox& pic : page.pictures)
            out << QStringLiteral("picture %1 %2 %3 %4")
                       .arg(mm(pic.rectMm.x()), mm(pic.rectMm.y()), mm(pic.rectMm.width()), mm(pic.rectMm.height()));
    }
    return out;
}

// Two descriptions agree when they name the same things in the same order, each within 0,02 mm.
QString firstDifference(const QStringList& expected, const QStringList& actual)
{
    // Runs to the longer list. QStringList::value gives an empty string past the end, so one extra
    // or missing line is reported as a difference.
    for (int i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        const QString e = expected.value(i), a = actual.value(i);
        if (e == a)
            continue;
        const QStringList ep = e.split(u' '), ap = a.split(u' ');
        // The kind word and the number of words must match before any number is compared.
        bool same = ep.size() == ap.size() && ep.value(0) == ap.value(0);
        for (int k = 1; same && k < ep.size(); ++k) {
            bool eNumber = false, aNumber = false;
            const double ev = ep[k].toDouble(&eNumber), av = ap[k].toDouble(&aNumber);
            // Two words that both parse as numbers agree within 0.0201. The extra 0.0001 lets two
            // values that differ by 0.02 when printed agree, even though their difference as
            // doubles can land just above 0.02. Any other word, including words of the text
            // itself, must match exactly.
            same = eNumber && aNumber ? std::abs(ev - av) <= 0.0201 : ep[k] == ap[k];
        }
        if (!same)
            return QStringLiteral("line %1: expected \"%2\", got \"%3\"").arg(i + 1).arg(e, a);
    }
    return {};
}

// Less than this is touching, not overprinting: a twentieth of a millimetre.
constexpr double touch = 0.05;

// Both sides of the intersection must exceed `touch`. Two boxes overlapping by 0.03 mm along a
// shared edge do not count, and neither do boxes with no intersection, whose width and height come
// out as zero.
bool overlaps(const QRectF& a, const QRectF& b)
{
    const QRectF both = a.intersected(b);
    return both.width() > touch && both.height() > touch;
}

// What a rule of some width covers on paper.
QRectF stroke(QPointF from, QPointF to, double width)
{
    // The box between the two ends, widened on every side by half the width. A rule from (0, 10)
    // to (50, 10) of width 0.2 covers x from -0.1 to 50.1 and y from 9.9 to 10.1.
    return QRectF(from, to).normalized().adjusted(-width / 2, -width / 2, width / 2, width / 2);
}

// Everything wrong with where the texts of a document landed; empty when nothing is. `whole`: a
// document the shop hands to a client, on which no typed text may be cut short.
QStringList misplacedTexts(const Document& doc, bool whole)
{
    static const Ink ink;
    QStringList out;
    // The paper's rectangle in millimetres, with its origin at the top-left corner, the same
    // coordinates as the texts.
    const QRectF paper(0, 0, doc.setup.widthMm, doc.setup.heightMm);
    for (int p = 0; p < doc.pages.size(); ++p) {
        const Page& page = doc.pages[p];
        const QString where = QStringLiteral("page %1: ").arg(p + 1);
        // Problems quote at most the first 40 characters of a text.
        auto quote = [](const TextBox& t) { return u'"' + t.text.left(40) + u'"'; };
        // Frames and rules as the areas their strokes cover; bars and pictures whole.
        QList<QPair<QRectF, QString>> shapes;
        for (const LineShape& l : page.lines)
            shapes.append({ stroke(l.fromMm, l.toMm, l.widthMm), QStringLiteral("a rule") });
        // Filled bars count as solid areas. Open frames count only as their four stroked edges, so
        // text written inside a frame is fine as long as no letter touches an edge.
        for (const RectShape& r : page.rects) {
            if (r.filled) {
                shapes.append({ r.rectMm, QStringLiteral("a bar") });
                continue;
            }
            const QRectF& f = r.rectMm;
            for (const auto& [a, b] :
                { std::pair { f.topLeft(), f.topRight() }, std::pair { f.topRight(), f.bottomRight() },
                    std::pair { f.bottomLeft(), f.bottomRight() }, std::pair { f.topLeft(), f.bottomLeft() } })
                shapes.append({ stroke(a, b, r.penMm), QStringLiteral("a frame") });
        }
        // Both outlines are measured once per text, before the pairwise checks.
        QList<QRectF> inks, letters;
        for (const TextBox& t : page.texts) {
            inks << ink.of(doc, t);
            letters << ink.letters(doc, t);
        }
        for (int i = 0; i < page.texts.size(); ++i) {
            const TextBox& t = page.texts[i];
            const QRectF& r = inks[i];
            // The box is grown by `touch` on every side, so ink that reaches its edge by less than
            // a twentieth of a millimetre still counts as inside.
            if (!t.rectMm.adjusted(-touch, -touch, touch, touch).contains(r))
                out << where + quote(t) + QStringLiteral(" is larger than its box");
            if (!paper.contains(r))
                out << where + quote(t) + QStringLiteral(" runs off the paper");
            // Any cut text must end in an ellipsis.
            if (t.cut && !t.text.endsWith(u'…'))
                out << where + quote(t) + QStringLiteral(" was cut without a mark");
            // On the six client documents no cut is allowed at all, with or without a mark.
            if (whole && t.cut)
                out << where + quote(t) + QStringLiteral(" was cut on a client's document");
            // Starting at i + 1 reports each overprinting pair once.
            for (int j = i + 1; j < page.texts.size(); ++j)
                if (overlaps(r, inks[j]))
                    out << where + quote(t) + QStringLiteral(" overprints ") + quote(page.texts[j]);
            // Rules, frames and bars are checked against the letters' tight outline. Texts and
            // paper are checked against the full line box.
            for (const auto& [area, what] : shapes)
                if (overlaps(letters[i], area))
                    out << where + quote(t) + QStringLiteral(" is struck through by ") + what;
            // Written onto a picture is the form's way; half on one is overprinting.
            for (const PictureBox& pic : page.pictures)
                if (overlaps(r, pic.rectMm) && !pic.rectMm.contains(r))
                    out << where + quote(t) + QStringLiteral(" runs into a picture");
        }
    }
    return out;
}

} // namespace

class TestPageLayouts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ordinaryValuesKeepTheirPlaces_data();
    void ordinaryValuesKeepTheirPlaces();
    void widestValuesStayInTheirBoxes_data();
    void widestValuesStayInTheirBoxes();

private:
    Document layOut(const QString& name, Fill fill);

    // Set to the fixed day and the same time that saleData prints.
    ScopedClock m_clock { QDateTime(today, QTime(10, 45, 12)) };
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Shop> m_shop;
    QString m_logo;
    // Empty until the first fill. layOut refills only when the requested fill differs from this
    // one.
    std::optional<Fill> m_filled;
};

// Creates the database and the shop, then saves a plain 300×200 image as logo.png in the
// database's work folder. Every fill points its logo record there.
void TestPageLayouts::initTestCase()
{
    KV_REQUIRE_TEST_ENGINE();
    m_db = std::make_unique<TestDatabase>();
    m_shop = std::make_unique<Shop>(m_db->db());
    QImage logo(300, 200, QImage::Format_RGB32);
    logo.fill(QColor(30, 90, 160));
    m_logo = m_db->work().file(QStringLiteral("logo.png"));
    QVERIFY(logo.save(m_logo));
}

Document TestPageLayouts::layOut(const QString& name, Fill fill)
{
    // An empty optional compares unequal to any Fill, so the first call always fills.
    if (m_filled != fill) {
        // m_filled is left unchanged on failure, so the next call tries the fill again.
        if (!m_shop->fill(fill, m_logo))
            return {};
        m_filled = fill;
    }
    // Layouts are looked up by name, one pass through the list.
    for (const PageLayout& l : pageLayouts()) {
        if (l.name != name)
            continue;
        // `built` stays in scope until the layout is done, so whatever keep owns is still open
        // while layoutReport reads it.
        const Built built = l.build(m_db->db(), fill, m_logo);
        LayoutResult laid = layoutReport(built.report);
        if (!laid.ok()) {
            QTest::qFail(qPrintable(laid.error), __FILE__, __LINE__);
            return {};
        }
        // When the variable is set, the text model and a PDF go to that folder: for example
        // client-list.txt and client-list.pdf, or client-list-widest.txt for the widest fill.
        const QString out = qEnvironmentVariable("KELVORA_LAYOUT_OUT");
        if (!out.isEmpty()) {
            const QString base
                = QDir(out).filePath(name + (fill == Fill::Widest ? QStringLiteral("-widest") : QString()));
            QFile file(base + QStringLiteral(".txt"));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(describe(laid.document).join(u'\n').toUtf8() + '\n');
            writePdf(laid.document, base + QStringLiteral(".pdf"));
        }
        return std::move(laid.document);
    }
    // Reached only when no layout has this name.
    QTest::qFail(qPrintable(QStringLiteral("no layout %1").arg(name)), __FILE__, __LINE__);
    return {};
}

void TestPageLayouts::ordinaryValuesKeepTheirPlaces_data()
{
    // One row per layout, named after it. The widest test reuses the same rows.
    QTest::addColumn<QString>("layout");
    for (const PageLayout& l : pageLayouts())
        QTest::newRow(qPrintable(l.name)) << l.name;
}

void TestPageLayouts::ordinaryValuesKeepTheirPlaces()
{
    QFETCH(QString, layout);
    const Document doc = layOut(layout, Fill::Ordinary);
    // An empty document means the fill, the layout or the lookup has already failed the test
    // through qFail.
    QVERIFY(!doc.pages.isEmpty());
    // QFINDTESTDATA yields an empty path when there is no recorded file for this layout.
    const QString fixture = QFINDTESTDATA(QStringLiteral("layouts/") + layout + QStringLiteral(".txt"));
    QVERIFY2(!fixture.isEmpty(), qPrintable(QStringLiteral("no recorded layout for %1").arg(layout)));
    QFile file(fixture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Trailing empty lines are dropped, since a recorded file ends in a newline and describe adds
    // none of its own.
    QStringList expected = QString::fromUtf8(file.readAll()).split(u'\n');
    while (!expected.isEmpty() && expected.last().isEmpty())
        expected.removeLast();
    const QString difference = firstDifference(expected, describe(doc));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// The widest pages use the same rows as the ordinary ones.
void TestPageLayouts::widestValuesStayInTheirBoxes_data() { ordinaryValuesKeepTheirPlaces_data(); }

void TestPageLayouts::widestValuesStayInTheirBoxes()
{
    QFETCH(QString, layout);
    const Document doc = layOut(layout, Fill::Widest);
    QVERIFY(!doc.pages.isEmpty());
    // Client documents are checked with `whole` set. Other pages may cut text, as long as the cut
    // is marked.
    const QStringList problems = misplacedTexts(doc, wholeTexts(layout));
    // The count covers every problem, but at most twelve are printed.
    QVERIFY2(problems.isEmpty(),
        qPrintable(QStringLiteral("%1 problem(s):\n").arg(problems.size()) + problems.mid(0, 12).join(u'\n')));
}

QTEST_MAIN(TestPageLayouts)
#include "tst_pagelayouts.moc"

#pragma once

#include "data/Query.h"
#include "printing/Coupons.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Database;

// The money, stock and commission figures of the cash-flow screen and the report centre, each a
// bound query over the shared tables. Screens, printed reports, tests and benchmarks all read them
// here. Only counter sales of kind "PV" and service orders of kind "PV" ever count; a sale counts
// as money only once finalized and a service order only once finished and received (its DtOs).
//
// Every list comes back as an sql::Result whose columns carry the names given with each function
// (the same on both engines) and whose dates are QDate values.
namespace reports {

// Two dates, both inclusive. A period with an empty date is not a period: the screens do nothing
// with it, and the functions here refuse it with an empty result.
struct Period {
    QDate from;
    QDate to;
    bool isValid() const { return from.isValid() && to.isValid(); }
};

// The first and the last day of the month of a date.
Period monthOf(const QDate& day);

// --- Cash flow ---------------------------------------------------------------------------------

// One day of the period with money moving: what came in (settled receivables, received service
// orders, finalized sales), what went out (settled payables) and the balance since the period began.
struct DayFlow {
    QDate day;
    double in = 0;
    double out = 0;
    double balance = 0;
};

struct CashFlow {
    sql::Result entries; // Cliente, Entrada, Valor: receivables settled in the period, by payment date
    sql::Result exits; // Cliente, saida, Valor: payables settled in the period
    double receivables = 0; // E
    double payables = 0; // S
    double orders = 0; // OS
    double sales = 0; // V
    QList<DayFlow> days; // days with any movement, in date order
    QString error;

    bool ok() const { return error.isEmpty(); }
    double totalIn() const { return receivables + orders + sales; }
    double balance() const { return totalIn() - payables; }
};

CashFlow cashFlow(Database& db, const Period& period);

// Chave, Data_OS, HrOS, Cod_OS, NomeCliente, ForPagamento, VLDesconto, Total_Venda; newest first.
sql::Result orderDetails(Database& db, const Period& period);
// Chave, Data_Venda, HrVenda, CodVenda, CodVendedor, NomeCliente, ForPagamento, VLDesconto,
// Total_Venda; finalized sales only, highest number first.
sql::Result saleDetails(Database& db, const Period& period);
// Descricao, Qtd, ValorUni, SubTotal of one service order (by its Chave) or one sale (by its Chave).
sql::Result orderItems(Database& db, qint64 orderKey);
sql::Result saleItems(Database& db, qint64 saleKey);

// The plain-text cash-flow report for the coupon printer, as bytes for the port.
struct CouponHeader {
    QString empresa, end, bairro, cidade, uf, telefone, telefone2, cnpj, ie;
};
QByteArray cashFlowCoupon(const CouponHeader& company, const CashFlow& flow, const Period& period, const QDateTime& now,
    bool darumaCut, coupon::CodePage page = coupon::CodePage::Windows1252);

// The three texts at the foot of the cash-flow screen (and of its printed summary).
QString totalInText(const CashFlow& flow);
QString totalOutText(const CashFlow& flow);
QString balanceText(const CashFlow& flow);

// --- Report centre ------------------------------------------------------------------------------

// Codigo, Descricao, Unidade, Valor of every product, by description.
sql::Result priceList(Database& db);

// Writes the computed stock of every product into tbProdutos.Estoque, in one transaction, telling
// progress(done, total) as it goes (a false answer stops and keeps nothing). Returns the number of
// products written, or nullopt with error.
std::optional<int> recomputeStock(
    Database& db, const std::function<bool(int, int)>& progress = {}, QString* error = nullptr);
// Codigo, Descricao, Marca, Categoria, Valor, Estoque of the products whose stock is watched.
sql::Result stockList(Database& db);
// Codigo, Descricao, Estoque of watched products with a stored stock of 0 or less.
sql::Result outOfStock(Database& db);

// DtVenda, HrVenda, CodVenda, CodVendedor, NomeCliente, ForPagamento, VLDesconto, Total; one line
// per finalized sale, newest first.
sql::Result counterSales(Database& db, const Period& period);
// DtVenda, ForPagamento, Total: finalized sales of the period by day and payment kind.
sql::Result saleEntries(Database& db, const Period& period);
// The counter-sales columns for service orders received in the period (their opening date in
// DtVenda, HrOs in HrVenda, Codigo in CodVenda, Desconto in VLDesconto); newest first.
sql::Result orderEntries(Database& db, const Period& period);
// ForPagamento, Quantidade, Total: orders in a state received in the period, most orders first.
sql::Result orderReceipts(Database& db, const Period& period, const QString& state);
// The states an order can be in, as the service-order screen offers them.
QStringList orderStates();

// Codigo (the highest code of the group), Descricao, Qtd, Total: items of service orders received
// in the period, by description, largest quantity first. With a category, only items whose
// product has it, grouped by description and code.
sql::Result bestSellers(Database& db, const Period& period, const std::optional<QString>& category = {});
QStringList categories(Database& db);

struct GeneralCash {
    double sales = 0; // finalized counter sales dated in the period
    double orders = 0; // service orders received in the period
    QString error;
    double total() const { return sales + orders; }
};
GeneralCash generalCash(Database& db, const Period& period);

// Codigo, Descricao, Qtd, Valor, PrecoCusto, CustoTotal, TotalVenda, Lucro, Percentual: items of
// service orders opened in the period with their product, by description. Percentual is null when
// the cost total is 0 (nothing to compare the sale with).
sql::Result profit(Database& db, const Period& period);

// --- Commissions --------------------------------------------------------------------------------

enum class CommissionKind { All, Products, Services };

struct Employee {
    bool found = false;
    double codigo = 0;
    QString nome;
    double comissao = 0;
    bool comissionario = false;
};
Employee employeeByCode(Database& db, double codigo);
Employee employeeByName(Database& db, const QString& nome);
QStringList employeeNames(Database& db);

struct SellerCommission {
    Employee seller;
    double sales = 0; // V
    double orders = 0; // O
    QString error;
    double total() const { return sales + orders; }
    double commission() const { return total() * seller.comissao / 100.0; }
};
SellerCommission sellerCommission(Database& db, double sellerCode, const Period& period, CommissionKind kind);

// Codigo, Nome, Total, Comissao: the services of each technician's orders opened in the period.
sql::Result technicianCommission(Database& db, const Period& period);

} // namespace reports

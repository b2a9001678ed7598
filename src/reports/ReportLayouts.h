#pragma once

#include "printing/Report.h"
#include "reports/ReportQueries.h"

#include <QImage>

// The printed form of each report: A4 portrait, 10 mm margins, the period under the title where
// the report has one, and the page number at the foot. Each takes the rows its query returned.
namespace reports {

// The cash flow: the one-page summary (with the day-by-day chart when one is given), the settled
// receivables, the settled payables, and the service-order or sale details.
printing::Report cashFlowSummaryReport(const CashFlow& flow, const Period& period, const QImage& chart = {});
printing::Report cashFlowEntriesReport(const CashFlow& flow, const Period& period);
printing::Report cashFlowExitsReport(const CashFlow& flow, const Period& period);
printing::Report orderDetailsReport(const sql::Result& rows, const Period& period);
printing::Report saleDetailsReport(const sql::Result& rows, const Period& period);

printing::Report priceListReport(const sql::Result& rows);
printing::Report stockListReport(const sql::Result& rows);
printing::Report outOfStockReport(const sql::Result& rows);
// Counter sales, and the service orders received, which print in the same layout.
printing::Report counterSalesReport(const sql::Result& rows, const Period& period);
printing::Report saleEntriesReport(const sql::Result& rows, const Period& period);
printing::Report orderReceiptsReport(const sql::Result& rows, const Period& period);
printing::Report bestSellersReport(const sql::Result& rows, const Period& period);
printing::Report generalCashReport(const GeneralCash& cash, const Period& period);
printing::Report profitReport(const sql::Result& rows, const Period& period);

// The seller's code and name as the screen shows them.
printing::Report sellerCommissionReport(const SellerCommission& commission, CommissionKind kind, const Period& period,
    const QString& codeText, const QString& nameText);
printing::Report technicianCommissionReport(const sql::Result& rows, const Period& period);

} // namespace reports

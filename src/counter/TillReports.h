#pragma once

#include "counter/TillSessions.h"
#include "printing/Coupons.h"
#include "printing/Report.h"
#include "registries/Company.h"

#include <QByteArray>
#include <QDateTime>

// The till on paper: the closing of a session on A4 and on the coupon printer, and the list of
// closed sessions with what each count missed.
namespace till {

// "Fechamento de Caixa": the session, the drawer's parts, expected, counted and difference per
// form with their totals, the withdrawals and top-ups, the remark and two signature lines.
printing::Report closingReport(const Closing& closing, const company::Company& company, const QDateTime& printedAt);

// The same for the coupon printer, in the coupons' conventions (condensed print, lines of 50, the
// money lines as the sale coupon's totals), ending with the model's paper cut.
QByteArray closingCoupon(
    const coupon::Company& company, const Closing& closing, const coupon::Printer& printer, const QDateTime& now);

// "Fechamentos de Caixa": the rows of closedSessions() for a period, with the totals.
printing::Report closedSessionsReport(const sql::Result& rows, const QDate& from, const QDate& to);

} // namespace till

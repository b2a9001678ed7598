#pragma once

#include "printing/Coupons.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// The list of bills to pay as plain text for the coupon printer.
namespace payables {

struct CouponBill {
    QDate dataPagamento; // empty for an open bill, printed as blanks
    QString fantasia;
    double valor = 0;
};

// The bytes for the printer: the shop's header, the period as the search page shows it ("De:" and
// "A:"), one 62-character record per bill followed by CR LF so the printer starts each on a new
// line, and the total of the bills listed.
QByteArray couponReport(const coupon::Company& company, const QList<CouponBill>& bills, const QString& from,
    const QString& to, const QDateTime& now, coupon::CodePage page = coupon::CodePage::Windows1252);

} // namespace payables

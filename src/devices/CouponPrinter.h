#pragma once

#include "printing/Coupons.h"

#include <QString>
#include <functional>

class Database;
class QWidget;

// The coupon printer setting (tbPortaImpressora, and the code page kept among the shop's settings)
// and the steps every coupon goes through.
namespace couponprinter {

struct Settings {
    QString porta;
    bool imprimir = false; // print by itself when a sale is closed
    coupon::Model model = coupon::Model::Other;
    coupon::CodePage page = coupon::CodePage::Windows1252;
    coupon::Printer printer() const { return { model, page }; }
};

Settings read(Database& db);

coupon::CodePage codePage(Database& db);
bool setCodePage(Database& db, coupon::CodePage page);

// Re-reads the setting; with no port, says so and opens the port screen instead of printing.
// Otherwise builds the stream for the printer, writes it and shows either the system's error or
// message(model). True when the coupon went out whole.
bool print(Database& db, QWidget* parent, const std::function<QByteArray(const coupon::Printer&)>& build,
    const std::function<QString(coupon::Model)>& message = coupon::successMessage);

coupon::Company companyHeader(Database& db);

// Writes the bytes to the port, after the command that selects the printer's code page. The port may
// keep us waiting up to its deadlines (a printer out of paper, a pipe nobody reads): meanwhile the
// window keeps painting under a busy cursor, and what the user types waits for the answer. False,
// with the reason in error, when the bytes did not all go.
bool send(const Settings& settings, const QByteArray& bytes, QString* error);

} // namespace couponprinter

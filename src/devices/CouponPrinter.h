#pragma once

#include "printing/Coupons.h"

#include <QString>
#include <functional>

class Database;
class QWidget;

// The coupon printer setting (tbPortaImpressora) and the steps every coupon goes through.
namespace couponprinter {

struct Settings {
    QString porta;
    bool imprimir = false; // print by itself when a sale is closed
    coupon::Model model = coupon::Model::Other;
};

Settings read(Database& db);

// Re-reads the setting; with no port, says so and opens the port screen instead of printing.
// Otherwise builds the stream for the model, writes it and shows either the system's error or
// message(model). True when the coupon went out whole.
bool print(Database& db, QWidget* parent, const std::function<QByteArray(coupon::Model)>& build,
    const std::function<QString(coupon::Model)>& message = coupon::successMessage);

coupon::Company companyHeader(Database& db);

// Writes the bytes to the port. The port may keep us waiting up to its deadlines (a printer out of
// paper, a pipe nobody reads): meanwhile the window keeps painting under a busy cursor, and what the
// user types waits for the answer. False, with the reason in error, when the bytes did not all go.
bool send(const QString& porta, const QByteArray& bytes, QString* error);

} // namespace couponprinter

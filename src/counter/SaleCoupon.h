#pragma once

#include "printing/Coupons.h"

#include <QString>

class Database;

namespace counter {

// The coupon of a stored sale (by its Chave) as the counter prints it: its number, client, items
// in the order they were rung up, discount, total, payment (with the PIX code when paid by PIX),
// seller and the operator at the counter now.
coupon::Sale saleCoupon(Database& db, qint64 saleKey, const QString& operatorName);

// The sale whose coupon "Reimprimir último cupom" prints: the one this counter finalized last
// when it is still a finalized sale, otherwise the finalized sale with the highest number (the
// counter was opened again since). 0 when no sale is finalized.
qint64 lastFinalizedSale(Database& db, qint64 finalizedHere = 0);

} // namespace counter

#pragma once

#include "printing/Report.h"

class Table;

// The printed lists of bills and the instalment booklet, over the bills a screen shows.
namespace bills {

// "Entradas": Letter portrait, margins 10 mm.
printing::Report receivablesList(const Table& table);
// "SAÍDAS": A4 portrait, margins 10 mm.
printing::Report payablesList(const Table& table);
// The booklet (carnê): one coupon about 73 mm high per bill, a stub on the left and the body on
// the right, A4 portrait.
printing::Report booklet(const Table& table);

} // namespace bills

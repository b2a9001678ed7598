#pragma once

#include "printing/Report.h"

#include <QString>

class Database;

// The product list printed from the products screen: code, description, brand, category and unit
// price of every product that passes the chosen filter, with the count and the value of the
// stock (price × computed stock) at the end.
namespace products {

struct ReportFilter {
    enum class Kind { All, Services, Goods };
    Kind kind = Kind::All;
    QString category; // products whose category begins with this (empty: any)
    QString brand;    // products whose brand begins with this (empty: any)
    bool byDescription = false; // "A - Z"; code order otherwise
};

// nullopt with error when the products could not be read.
std::optional<printing::Report> productReport(Database& db, const ReportFilter& filter, QString* error = nullptr);

} // namespace products

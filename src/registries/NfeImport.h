#pragma once

#include "registries/NfeInvoice.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class Database;

// Taking a supplier's invoice into stock: each item finds its product (by barcode, by the
// supplier's code remembered from an earlier invoice, or as the user chooses or creates it), and
// confirming writes one stock entry per item, all in one transaction.
namespace nfeimport {

enum class Match {
    None, // still to be chosen or created
    Barcode, // the item's GTIN is one of our product codes
    SupplierCode, // the supplier's code was taken into stock before as this product
    Chosen, // chosen by the user
    New, // a product created from the item when the invoice is confirmed
};

// A product to create from an item, as the products screen would: the price from the cost and
// the margin.
struct NewProduct {
    double code = 0;
    QString description;
    QString unit; // empty unless the item's unit is one of the shop's units
    double cost = 0;
    double margin = 0;
    double price = 0;
};

struct Line {
    nfe::Item item;
    Match match = Match::None;
    double product = -1; // our product code; -1 while none
    QString productDescription;
    double factor = 1; // units of ours in one of the supplier's units (a box of 12: 12)
    NewProduct created; // when match is New

    // What enters the stock: the quantity in our units and the cost of one of them.
    double quantity() const { return item.quantity * factor; }
    double unitCost() const { return factor > 0 ? item.unitPrice / factor : 0; }
};

struct Plan {
    nfe::Invoice invoice;
    QList<Line> lines;
    QString supplierName; // the registered supplier's name, or the issuer's as it will be registered
    bool supplierKnown = false;
};

// The message that refuses an invoice taken in before (naming that import); nullopt when it is new.
std::optional<QString> earlierImport(Database& db, const QString& accessKey);

// Matches every item. error tells when the database could not answer.
std::optional<Plan> match(Database& db, const nfe::Invoice& invoice, QString* error = nullptr);

struct Product {
    double code = 0;
    QString description;
};
std::optional<Product> findProduct(Database& db, double code);

// The product an item would be created as: its GTIN as the code when it has one, else the next
// free in-store EAN-13 (prefix 2) not in taken; its description; its cost per unit of ours; the
// sale price from margin.
NewProduct proposeProduct(Database& db, const Line& line, double margin, const QSet<qint64>& taken = {});

// What keeps the plan from being written (a line without product, a bad factor or new product);
// nullopt when it may be confirmed.
std::optional<QString> problem(Database& db, const Plan& plan);

struct Outcome {
    bool ok = false;
    QString error;
    int entries = 0;
    int productsCreated = 0;
    bool supplierAdded = false;
};

// Writes the plan in one transaction: the supplier when its tax id is not registered, the products
// to create, one stock entry per line (quantity × factor at the price ÷ factor, the invoice's
// number, supplier and date of issue), what each supplier code is for the next invoice, the stored
// stock of the products touched and the access key. Any failure leaves the database as it was.
Outcome write(Database& db, const Plan& plan, const QDateTime& now);

// Tax ids compared by their digits: "11.222.333/0001-81" is "11222333000181".
QString digitsOf(const QString& text);

} // namespace nfeimport

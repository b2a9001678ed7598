#pragma once

#include <QString>
#include <optional>

class Database;

// The rules of the products screen that need no window.
namespace products {

// Sale price from cost and margin in percent, unrounded: 10 and 15 give 11,5.
double salePrice(double cost, double margin);

// What a product needs before it is stored (new or edited): a code, a description and a price.
// The message to show, or nullopt when the product may be saved.
std::optional<QString> missingFields(const QString& code, const QString& description, const QString& price);

// Whether a product with this code is already stored (other than the row exceptRow).
bool codeExists(Database& db, double code, qint64 exceptRow = -1);

// "Esse Codigo de Produto Já foi Cadastrado!"
QString codeTakenMessage();

// The rules of every store of a product (see recordrules): code, description and price given, the
// code of at most 13 digits and no other product's, prices not negative and within range. And the
// rules of the three lookup lists (brands, units, categories): a name, and none already listed,
// compared without regard to case or accents.
void installRules();

// Stock entries of the product: a product that has them cannot be deleted.
bool hasStockEntries(Database& db, double code);

// The picture to show for a product: its own file when it names one that exists, else the
// "no picture" image shipped beside the program.
QString pictureFile(const QString& stored);
QString noPictureFile();

// The code as a product shows it (13 digits) and as the counter's and service order's code boxes
// take it (plain digits, no leading zeros).
QString codeText(double code);
QString plainCode(double code);

} // namespace products

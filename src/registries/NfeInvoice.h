#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

class QIODevice;

// The supplier's electronic invoice (NF-e) as its XML file brings it: who issued it, its number and
// date, and its items. Only what taking goods into stock needs is read.
namespace nfe {

struct Item {
    int number = 0; // nItem, 1 to 990
    QString supplierCode; // cProd: the supplier's own code
    QString gtin; // cEAN as digits; empty when the item has none ("SEM GTIN")
    QString description; // xProd
    QString ncm;
    QString unit; // uCom
    double quantity = 0; // qCom, in the supplier's unit (a box, a pack)
    double unitPrice = 0; // vUnCom, per supplier's unit
    double total = 0; // vProd
};

struct Invoice {
    QString accessKey; // the 44 characters of infNFe's Id: digits, and the issuer's CNPJ letters if any
    qint64 number = 0; // nNF
    int series = 0; // serie
    QDate issueDate; // dhEmi, as written (the issuer's own time)
    QTime issueTime;
    QString issuerTaxId; // emit/CNPJ (14 characters, letters in capitals) or emit/CPF (11 digits)
    QString issuerName; // emit/xNome
    QList<Item> items;
};

struct ReadResult {
    Invoice invoice;
    QString error; // in Portuguese, for the user; empty when the invoice was read

    bool ok() const { return error.isEmpty(); }
};

// The layout's own limit of items per invoice.
inline constexpr int maxItems = 990;
// Larger files are refused before any parsing: an invoice of the most items stays far below.
inline constexpr qint64 maxFileSize = 32 * 1024 * 1024;

// Reads an invoice (root nfeProc or NFe) with a streaming reader. A document type declaration is
// refused outright, so no entity is ever defined or expanded and nothing outside the file is read.
// A file that is not an NF-e, is damaged, or has no items gives the reason in error.
ReadResult read(QIODevice& device);
ReadResult readFile(const QString& path);

// Whether the 44 characters of an access key end in their check digit (modulus 11 over the first
// 43, each character counting its code minus 48).
bool validAccessKey(const QString& key);

} // namespace nfe

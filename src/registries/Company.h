#pragma once

#include <QString>
#include <QStringList>

class Database;

// The shop's own data (empresa.DB), as receipts, service-order documents and coupons print it.
namespace company {

struct Company {
    bool found = false; // false when no company record has been saved (every text is then empty)
    QString empresa;
    QString end;
    QString cidade;
    QString telefone;
    QString bairro;
    QString site;
    QString email;
    QString cep;
    QString cnpj;
    QString ie;
    QString telefone2;
    QString telefone3;
    QString uf;
};

// The first company record: the one the company screen edits.
Company read(Database& db);
// The company record of that name (the first one, should two share it); found is false when none has it.
Company read(Database& db, const QString& empresa);
// The names of all company records, in name order, for the issuer and payee drop-downs.
QStringList names(Database& db);

} // namespace company

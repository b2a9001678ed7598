#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The catalogue of the tables of the main database (the shop's 25, two of the program's own for
// the invoices taken into stock, four for the till sessions and one for the running stock): names,
// fields in their order, types, widths and named orders. This is the one place where the tables are defined.
namespace schema {

enum class FieldType { Text, Number, Money, Integer, AutoInc, Date, Time, Memo, Graphic };

struct Field {
    QString name;
    FieldType type = FieldType::Text;
    int width = 0; // characters for text; 0 = no limit

    bool isNumeric() const
    {
        return type == FieldType::Number || type == FieldType::Money || type == FieldType::Integer
            || type == FieldType::AutoInc;
    }
    bool isText() const { return type == FieldType::Text || type == FieldType::Memo; }
};

struct Index {
    QString name;
    QStringList fields;
    bool unique = false;
    QString where; // a partial index: the rows that meet this condition only (SQL of the program)
};

struct TableDef {
    QString name;        // SQL name: the file name without its extension
    QString fileName;    // the file name as the program spells it ("tbCliente.DB")
    QString key;         // the autoincrement identity (Chave, ID), empty when the table has none
    QList<Field> fields; // in the table's field order
    QList<Index> indexes;

    const Field* field(const QString& name) const;    // without regard to case
    const Index* index(const QString& name) const;    // without regard to case
    int fieldIndex(const QString& name) const;        // -1 when absent
};

// All tables, in catalogue order.
const QList<TableDef>& tables();
// Finds a table by name, with or without ".db" in any case ("tbProdutos.DB" = "tbprodutos").
const TableDef* table(const QString& name);

// Checks that a value fits a field. Returns the message to show when it does not. A null or empty
// value always fits (empty is NULL). Text must fit its width; numbers must be finite numbers (and
// whole for integers); dates and times must be valid.
std::optional<QString> check(const TableDef& table, const Field& field, const QVariant& value);

// Converts a value to what the database stores (ISO text for dates and times, NULL for empty).
QVariant toStorage(const Field& field, const QVariant& value);
// Converts a stored value back to the field's C++ type (QDate, QTime, double, qlonglong, QString).
QVariant fromStorage(const Field& field, const QVariant& stored);

// The open-bill condition over DataPagamento of the bills tables (empty, or before 01/01/1990), as
// SQL text: the index of open bills holds the rows that meet it, and a filter written with the
// same text lets the database read that index.
QString openBillCondition(const QString& field = QStringLiteral("DataPagamento"));

// Quotes an identifier for SQL, in lower case (see Dialect). Only names from the catalogue may
// ever be quoted into SQL.
QString quote(const QString& identifier);

inline constexpr int passwordHashWidth = 128;

} // namespace schema

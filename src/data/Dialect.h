#pragma once

#include <QString>
#include <QStringList>

namespace schema {
struct Field;
struct Index;
struct TableDef;
}

// The two engines the data layer runs on.
enum class Engine { SQLite, PostgreSQL };

// What differs between the engines, said once for each. Statements elsewhere are written once
// and take from here the few fragments that cannot be written the same way on both.
//
// Names: tables and fields are lower case on PostgreSQL (so that SQL written with the catalogue's
// mixed-case names, quoted or not, finds them); SQLite matches names without regard to case, so
// the same quoted lower-case name serves both.
// Case: text fields compare and order without regard to ASCII case on both (SQLite's NOCASE,
// PostgreSQL's citext over the byte order of the "C" collation), so orders, look-ups and LIKE
// behave the same.
class Dialect {
public:
    explicit Dialect(Engine engine = Engine::SQLite)
        : m_engine(engine)
    {
    }
    Engine engine() const { return m_engine; }
    bool isPostgres() const { return m_engine == Engine::PostgreSQL; }

    // A quoted identifier (table, field, index). Only names of the program may be quoted into SQL.
    QString identifier(const QString& name) const;
    // The column that identifies a row of the table for as long as it lives: the table's own
    // numbered key, or, for a table without one, SQLite's row id or our own "_rowid" column.
    QString rowKey(const schema::TableDef& table) const;
    // An ascending ORDER BY term. Empty values come first on both engines (PostgreSQL would put
    // them last): a blank date sorts before any date, as the shop's data always did.
    QString ascending(const QString& expression) const;
    // The same order walked backwards: empty values come last.
    QString descending(const QString& expression) const;
    // "expression = ?" compared with regard to case (logins, exact look-ups).
    QString exactEquals(const QString& expression) const;
    // An expression as text, for LIKE over a field that is not text.
    QString asText(const QString& expression) const;
    // ASCII case folding of a text expression, as the text fields' order does it.
    QString fold(const QString& expression) const;
    // A date expression moved by a number of days (an expression: a bound "?" or a field).
    QString addDays(const QString& dateExpression, const QString& daysExpression) const;
    // The whole days from one date expression to another.
    QString daysBetween(const QString& fromDate, const QString& toDate) const;
    // INSERT ... or, when a row with the same conflict fields exists, UPDATE of the other fields.
    // Values are bound in the order of fields.
    QString upsert(const QString& table, const QStringList& fields, const QStringList& conflictFields) const;
    // " LIMIT ?" and " LIMIT ? OFFSET ?" are the same on both; kept here so that no caller wonders.
    QString limit() const { return QStringLiteral(" LIMIT ?"); }

    // Statement that, inside a transaction, keeps every other connection from numbering the table
    // until the transaction ends; empty on SQLite, where the transaction already holds the one
    // write lock of the file.
    QString lockNumbering(const schema::TableDef& table) const;
    // Appended to a SELECT of one row that is about to be checked and written.
    QString forUpdate() const { return isPostgres() ? QStringLiteral(" FOR UPDATE") : QString(); }

    // The statement that starts the outermost transaction. On SQLite it takes the write lock at
    // once, so that a read-then-write step cannot be overtaken by another program between the two.
    QString beginTransaction() const;

    // The statements that create the catalogue's tables and indexes on an empty database.
    QStringList createStatements() const;
    // The statements that create one table and its indexes (a table added by a later version).
    QStringList createStatements(const schema::TableDef& table) const;
    // The statement that creates one index of a table (an index added by a later version).
    QString createIndex(const schema::TableDef& table, const schema::Index& index) const;
    // SQL type of a field in a new table.
    QString columnType(const schema::TableDef& table, const schema::Field& field) const;

private:
    Engine m_engine;
};

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Database;

// Bringing a shop over from the earlier edition: every table of its data folder (Paradox tables
// with the same names and fields as ours, memos in the .MB files) into a database that holds none
// of the shop's own data yet, in one transaction. Codes, numbers and dates are kept; Chave is given
// anew and the items follow their sale or order to its new Chave; users' clear-text passwords become
// our salted hashes; each product's stock is computed from the movements that came with it.
namespace shopimport {

// The tables of the earlier edition, by the file names the program spells.
QStringList earlierTables();

struct TableSummary {
    QString table; // as the catalogue spells its file ("tbVendas.db")
    QString source; // the file found in the folder; empty when there was none
    int read = 0;
    int written = 0;
    QStringList notes; // conversions made, links left empty, problems
};

struct Summary {
    QString folder;
    QDateTime at;
    QList<TableSummary> tables; // in catalogue order
    int users = 0; // users brought over
    QString error; // why nothing was written; empty when the import was written
    bool ok() const { return error.isEmpty(); }
    int found() const;
    // The report shown at the end and saved in the work folder.
    QString text() const;
};

// Where the copy is: the table being copied with its records done and total, and the records done
// and total of the whole folder. Answering false cancels the import (nothing is written).
struct Step {
    QString table;
    int tableDone = 0;
    int tableTotal = 0;
    qint64 done = 0;
    qint64 total = 0;
};
using Progress = std::function<bool(const Step&)>;

// The shop's own data already in the database: the tables holding it, empty when there is none. A
// new database is empty in this sense although it holds what it was delivered with (the settings
// records, the job roles "TÉCNICO" and "ATENDENTE" and the administrator "QZW"): the import replaces
// those. Any other record — a client, a product, a sale, another user or role — is the shop's.
QStringList shopData(Database& db, QString* error = nullptr);

// Imports every table of the earlier edition found in folder. Nothing is written when the database
// already holds shop data, when a table cannot be read or has a field whose values cannot be taken
// without loss, or when progress cancels; the summary says why. A table missing from the folder is
// reported and skipped (a settings table then keeps what the database was delivered with).
Summary importFolder(Database& db, const QString& folder, const Progress& progress = {});

// Saves the summary as a text file in the work folder, readable by its owner only; the path, or an
// empty text with error set.
QString saveSummary(const Summary& summary, QString* error = nullptr);

} // namespace shopimport

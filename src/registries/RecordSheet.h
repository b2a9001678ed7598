#pragma once

#include "printing/Report.h"

#include <QList>
#include <QVariantMap>

class Table;

// The one-record sheets of the registry screens: a title and a few lines of bold captions, each
// followed by its value, on an A4 page saved as PDF by default.
namespace registry {

// The current record of a table (the pending values while it is being edited), by field name.
QVariantMap currentRecord(const Table& table);

struct SheetEntry {
    QString caption; // printed bold
    QString field; // the record's value printed after it
    double captionMm;
    double valueMm;
    QString mask = {}; // for numbers
};
using SheetLine = QList<SheetEntry>;

// The entries of each line are placed from the left margin, one after the other.
printing::Report recordSheet(const QString& title, const QVariantMap& record, const QList<SheetLine>& lines);

} // namespace registry

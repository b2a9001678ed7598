/*
 * Writes a tabular report to an .xlsx workbook through libxlsxwriter, and turns display masks into
 * spreadsheet number formats. exportXlsx first checks the report and the target folder. It then
 * opens the workbook in constant-memory mode and writes a bold header row. After that it walks the
 * data row by row and picks each cell's writer from the value's type. Errors come back as
 * Portuguese text, and an empty string means the file was written.
 */
#include "printing/XlsxExport.h"

#include "printing/Report.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <xlsxwriter.h>

namespace printing {

// Scans the mask once and gathers literal text into a pending run: characters inside single or
// double quotes, and any character other than # 0 . , ; %. flush() wraps that run in double quotes
// just before the next placeholder and at the end. Example: mask R$ #,##0.00 collects "R$ " as
// literal, flushes it at the first '#', and gives "R$ "#,##0.00.
QString spreadsheetNumberFormat(const QString& mask)
{
    // Only the positive section matters to a cell; the others come back with ';'.
    QString out;
    QString literal;
    // Null while outside quotes, otherwise the quote character that opened the current run, so
    // only that same character closes it and the other kind is kept as text.
    QChar quote;
    auto flush = [&] {
        if (!literal.isEmpty())
            out += u'"' + literal + u'"';
        literal.clear();
    };
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                literal += c;
            continue;
        }
        // The quote characters themselves are dropped, and an unclosed quote turns the rest of the
        // mask into literal text.
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (QStringLiteral("#0.,;%").contains(c)) {
            flush();
            out += c;
        } else {
            literal += c;
        }
    }
    // Text after the last placeholder is emitted here, since no placeholder follows it to trigger
    // a flush.
    flush();
    return out;
}

namespace {

    // Strips the characters a worksheet name may not contain and cuts the name to 31 characters,
    // the sheet-name limit. A title left empty falls back to Planilha1.
    QString sheetName(const QString& title)
    {
        QString name = title;
        for (QChar bad : QStringLiteral("[]:*?/\\"))
            name.remove(bad);
        name = name.trimmed().left(31);
        return name.isEmpty() ? QStringLiteral("Planilha1") : name;
    }

    lxw_datetime toLxw(const QDateTime& at)
    {
        const QDate d = at.date();
        const QTime t = at.time();
        // Milliseconds go into the fractional seconds field, so 10:20:30.250 becomes second 30.25.
        return { d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0 };
    }

} // namespace

QString exportXlsx(const Report& report, const QString& path)
{
    const QString failure
        = QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(QDir::toNativeSeparators(path));
    // Checked before anything touches the disk, so a report that is not tabular creates no file.
    if (!report.isTabular())
        return QStringLiteral("Este relatório não pode ser salvo como planilha.");
    const QFileInfo info(path);
    // Catches a missing folder or a read-only existing file up front and returns the same message
    // a failed write would.
    if (!info.absoluteDir().exists() || (info.exists() && !info.isWritable()))
        return failure;

    // encodeName gives the path in the local file-system encoding that the C library takes.
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE; // rows are written in order, so big reports stay small in memory
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book)
        return failure;
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName(report.title()).toUtf8().constData());

    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "dd/mm/yyyy");
    lxw_format* dateTimeFormat = workbook_add_format(book);
    format_set_num_format(dateTimeFormat, "dd/mm/yyyy hh:mm:ss");
    lxw_format* timeFormat = workbook_add_format(book);
    format_set_num_format(timeFormat, "hh:mm:ss");

    const auto& columns = report.columns();
    // One entry per column, null where the column has no mask, so numberFormats[c] lines up with
    // column c and a null entry writes with the default format.
    QList<lxw_format*> numberFormats;
    for (int c = 0; c < columns.size(); ++c) {
        lxw_format* f = nullptr;
        if (!columns[c].mask.isEmpty()) {
            f = workbook_add_format(book);
            format_set_num_format(f, spreadsheetNumberFormat(columns[c].mask).toUtf8().constData());
        }
        numberFormats << f;
        // Column width in characters of the default font, from the printed width.
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::max(8.0, columns[c].widthMm / 2.0), nullptr);
        worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c].header.toUtf8().constData(), header);
    }

    const ReportDataSource* data = report.data();
    const int rows = report.rowCount();
    for (int r = 0; r < rows; ++r) {
        const RowAccess row(data, r);
        // Row 0 holds the headings, so record 0 goes to sheet row 1.
        const auto sheetRow = lxw_row_t(r + 1);
        for (int c = 0; c < columns.size(); ++c) {
            // A column without a value function yields an invalid QVariant, which the switch
            // leaves as an empty cell.
            const QVariant value = columns[c].value ? columns[c].value(row) : QVariant();
            const auto col = lxw_col_t(c);
            switch (value.typeId()) {
            case QMetaType::UnknownType:
            case QMetaType::Nullptr:
                break;
            case QMetaType::Double:
            case QMetaType::Float:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                worksheet_write_number(sheet, sheetRow, col, value.toDouble(), numberFormats[c]);
                break;
            case QMetaType::QDate: {
                const QDate d = value.toDate();
                if (d.isValid()) {
                    // A bare date is written as midnight of that day with the date-only format.
                    lxw_datetime at = toLxw(QDateTime(d, QTime(0, 0)));
                    worksheet_write_datetime(sheet, sheetRow, col, &at, dateFormat);
                }
                break;
            }
            case QMetaType::QDateTime: {
                const QDateTime dt = value.toDateTime();
                if (dt.isValid()) {
                    lxw_datetime at = toLxw(dt);
                    worksheet_write_datetime(sheet, sheetRow, col, &at, dateTimeFormat);
                }
                break;
            }
            case QMetaType::QTime: {
                const QTime t = value.toTime();
                if (t.isValid()) {
                    // Year, month and day are left zero so that only the time of day is written.
                    lxw_datetime at { 0, 0, 0, t.hour(), t.minute(), t.second() + t.msec() / 1000.0 };
                    worksheet_write_datetime(sheet, sheetRow, col, &at, timeFormat);
                }
                break;
            }
            default: {
                // Anything else is written as its string form. An empty string leaves the cell
                // blank rather than writing an empty text cell.
                const QString text = value.toString();
                if (!text.isEmpty())
                    worksheet_write_string(sheet, sheetRow, col, text.toUtf8().constData(), nullptr);
            }
            }
        }
    }
    // The file is finished on close, so write errors show up here and return the same failure
    // message.
    if (workbook_close(book) != LXW_NO_ERROR)
        return failure;
    return {};
}

} // namespace printing

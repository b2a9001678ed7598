/*
 * Reads the non-fiscal coupon printer's settings and sends coupon bytes to its port. The port, the
 * print switch and the model come from the first row of tbPortaImpressora, and the code page from
 * a shop setting. print is the usual entry: it reads the settings, sends the operator to the port
 * screen when no port is set, builds the bytes for the configured printer, sends them and reports
 * the outcome with a prompt.
 */
#include "devices/CouponPrinter.h"

#include "data/Database.h"
#include "data/Table.h"
#include "devices/PrinterPortScreen.h"
#include "platform/PortWriter.h"
#include "platform/Prompt.h"
#include "registries/Company.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

namespace couponprinter {

namespace {
    const QString codePageSetting = QStringLiteral("impressora.pagina_codigo");
}

Settings read(Database& db)
{
    Settings s;
    Table t(db, QStringLiteral("tbPortaImpressora"));
    t.setReportErrors(false);
    // When the table does not open or has no row, the settings keep their defaults, so print finds
    // no port.
    if (t.open() && t.first()) {
        s.porta = t.text(QStringLiteral("Porta")).trimmed();
        // Printing is on only when the column holds S, compared after trimming and upper-casing.
        s.imprimir = t.text(QStringLiteral("Imprimir")).trimmed().toUpper() == QLatin1String("S");
        s.model = coupon::modelFromCode(t.text(QStringLiteral("Daruma")));
    }
    s.page = codePage(db);
    return s;
}

coupon::CodePage codePage(Database& db) { return coupon::codePageFromCode(db.shopSetting(codePageSetting)); }

bool setCodePage(Database& db, coupon::CodePage page)
{
    return db.setShopSetting(codePageSetting, coupon::codePageCode(page));
}

bool print(Database& db, QWidget* parent, const std::function<QByteArray(const coupon::Printer&)>& build,
    const std::function<QString(coupon::Model)>& message)
{
    const Settings s = read(db);
    if (s.porta.isEmpty()) {
        Prompt::instance().information(QStringLiteral("Porta Impressora Não fiscal não foi informada!"));
        TFormPortaImpressora::open(db, parent);
        return false;
    }
    QString error;
    if (!send(s, build(s.printer()), &error)) {
        Prompt::instance().error(error);
        return false;
    }
    Prompt::instance().information(message(s.model));
    return true;
}

bool send(const Settings& settings, const QByteArray& bytes, QString* error)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The code page selection goes ahead of every payload. Events other than user input are
    // processed during the write, so the window repaints while the wait cursor is shown.
    const bool ok
        = port::write(settings.porta, coupon::selectCodePage(settings.printer()) + bytes, error, port::guardedFolders(),
            port::defaultDeadlines(), [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    QGuiApplication::restoreOverrideCursor();
    return ok;
}

coupon::Company companyHeader(Database& db)
{
    const company::Company c = company::read(db);
    return { c.empresa, c.end, c.bairro, c.cidade, c.uf, c.telefone, c.telefone2, c.cnpj, c.ie };
}

} // namespace couponprinter

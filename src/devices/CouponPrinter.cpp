#include "devices/CouponPrinter.h"

#include "data/Table.h"
#include "devices/PrinterPortScreen.h"
#include "platform/PortWriter.h"
#include "platform/Prompt.h"
#include "registries/Company.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

namespace couponprinter {

Settings read(Database& db)
{
    Settings s;
    Table t(db, QStringLiteral("tbPortaImpressora"));
    t.setReportErrors(false);
    if (t.open() && t.first()) {
        s.porta = t.text(QStringLiteral("Porta")).trimmed();
        s.imprimir = t.text(QStringLiteral("Imprimir")).trimmed().toUpper() == QLatin1String("S");
        s.model = coupon::modelFromCode(t.text(QStringLiteral("Daruma")));
    }
    return s;
}

bool print(Database& db, QWidget* parent, const std::function<QByteArray(coupon::Model)>& build,
    const std::function<QString(coupon::Model)>& message)
{
    const Settings s = read(db);
    if (s.porta.isEmpty()) {
        Prompt::instance().information(QStringLiteral("Porta Impressora Não fiscal não foi informada!"));
        TFormPortaImpressora::open(db, parent);
        return false;
    }
    QString error;
    if (!send(s.porta, build(s.model), &error)) {
        Prompt::instance().error(error);
        return false;
    }
    Prompt::instance().information(message(s.model));
    return true;
}

bool send(const QString& porta, const QByteArray& bytes, QString* error)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = port::write(porta, bytes, error, port::guardedFolders(), port::defaultDeadlines(),
        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    QGuiApplication::restoreOverrideCursor();
    return ok;
}

coupon::Company companyHeader(Database& db)
{
    const company::Company c = company::read(db);
    return { c.empresa, c.end, c.bairro, c.cidade, c.uf, c.telefone, c.telefone2, c.cnpj, c.ie };
}

} // namespace couponprinter

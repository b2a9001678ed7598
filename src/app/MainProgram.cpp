#include "app/MainProgram.h"

#include "app/CloseRequest.h"
#include "app/MainWindow.h"
#include "app/SplashScreen.h"
#include "cash/BillRules.h"
#include "cash/DocumentRules.h"
#include "counter/SaleRules.h"
#include "data/Database.h"
#include "platform/System.h"
#include "registries/ClientRules.h"
#include "registries/EmployeeRules.h"
#include "registries/JobRoles.h"
#include "registries/ProductRules.h"
#include "registries/SupplierRules.h"
#include "service_orders/OrderRules.h"

#include <QApplication>
#include <QTimer>

namespace mainprogram {

int run(Database& db, const Options& options)
{
    // Every record's rules hold from the start, whichever screen or program part stores it.
    products::installRules();
    roles::installRules();
    orders::installRules();
    counter::installRules();
    bills::installRules();
    receipts::installRules();
    clients::installRules();
    suppliers::installRules();
    employees::installRules();

    TFormInicial splash;
    splash.setStartDelay(options.splashDelayMs);
    TFormMenu menu(db);
    bool startBackup = false;
    QObject::connect(&menu, &TFormMenu::leaving, qApp, [&](bool backup) {
        startBackup = backup;
        QApplication::quit();
    });
    // Giving up the login ends the program there and then. QApplication::quit() would first close
    // every window, and closing the main window asks the leaving questions (and may start the
    // backup program) on behalf of somebody who never logged in.
    QObject::connect(
        &menu, &TFormMenu::loginCancelled, qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);

    CloseRequestListener closer;
    closer.listen(QStringLiteral("Kelvora_VA3"));
    QObject::connect(&closer, &CloseRequestListener::closeRequested, &menu, &QWidget::close);

    QObject::connect(&splash, &TFormInicial::ready, &menu, [&] {
        menu.showMaximized();
        splash.stop();
        // The login comes once the window is on screen.
        QTimer::singleShot(0, &menu, [&] { menu.startSession(); });
    });
    splash.start();
    const int code = QApplication::exec();
    menu.hide();
    db.close();
    if (startBackup && !sys::startProgram(QStringLiteral("Vera-Vo")))
        return 1;
    return code;
}

} // namespace mainprogram

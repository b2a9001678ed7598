#include "app/AdminPasswordDialog.h"
#include "app/CloseRequest.h"
#include "app/MainWindow.h"
#include "app/SplashScreen.h"
#include "app/Startup.h"
#include "data/Database.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/System.h"
#include "widgets/Theme.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvora"));
    QApplication::setApplicationVersion(QStringLiteral(KELVORA_VERSION));
    theme::apply();

    WidgetPrompt prompt;
    Prompt::setInstance(&prompt);

    SingleInstance instance(QStringLiteral("Kelvora_va3"));
    if (!instance.tryLock()) {
        Prompt::instance().information(QStringLiteral("Atenção o programa já está aberto!."), QStringLiteral("Atenção"));
        return 0;
    }

    if (!startup::ensurePrivateFolder())
        Prompt::instance().show(QStringLiteral("Não foi possível criar o sub-diretório MeuSubDir."));
    Database db;
    const auto opened = startup::openMainDatabase(db, []() -> std::optional<QString> {
        AdminPasswordDialog dialog(settings::aliasPath(QLatin1String(settings::dataAlias)));
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.password();
    });
    if (!opened.ok) {
        Prompt::instance().error(opened.error, QStringLiteral("Kelvora"));
        return 1;
    }
    startup::ensureListFiles();

    TFormInicial splash;
    TFormMenu menu(db);
    bool startBackup = false;
    QObject::connect(&menu, &TFormMenu::leaving, &app, [&](bool backup) {
        startBackup = backup;
        QApplication::quit();
    });

    QObject::connect(&menu, &TFormMenu::loginCancelled, &app, &QApplication::quit, Qt::QueuedConnection);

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
    const int code = app.exec();
    db.close();
    if (startBackup && !sys::startProgram(QStringLiteral("Vera-Vo")))
        return 1;
    return code;
}

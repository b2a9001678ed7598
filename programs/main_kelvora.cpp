#include "app/AdminPasswordDialog.h"
#include "app/Startup.h"
#include "data/Database.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kelvora"));
    QApplication::setApplicationVersion(QStringLiteral(KELVORA_VERSION));

    WidgetPrompt prompt;
    Prompt::setInstance(&prompt);

    Database db;
    const auto result = startup::openMainDatabase(db, [] () -> std::optional<QString> {
        AdminPasswordDialog dialog(settings::aliasPath(QLatin1String(settings::dataAlias)));
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.password();
    });
    if (!result.ok) {
        Prompt::instance().error(result.error, QStringLiteral("Kelvora"));
        return 1;
    }

    // The main window of the shop arrives with the start-up screens; until then this one says
    // which data the program is working on.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kelvora_VA3"));
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* title = new QLabel(QStringLiteral("<h2>Kelvora</h2>"));
    auto* where = new QLabel(QStringLiteral("Banco de dados em uso:<br><b>%1</b><br><br>Configurações: %2")
                                 .arg(QDir::toNativeSeparators(db.filePath()).toHtmlEscaped(),
                                     QDir::toNativeSeparators(folders::iniFile()).toHtmlEscaped()));
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(title);
    layout->addWidget(where);
    layout->addStretch();
    window.setCentralWidget(central);
    window.resize(640, 360);
    window.show();
    return app.exec();
}

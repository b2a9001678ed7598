#include "platform/Prompt.h"
#include "widgets/Theme.h"
#include "widgets/Translations.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rovudidor"));
    QApplication::setApplicationVersion(QStringLiteral(KELVORA_VERSION));
    theme::apply();
    translations::install();
    WidgetPrompt prompt;
    Prompt::setInstance(&prompt);

    // The screens of this program arrive with its own work; the window already stands.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Rovudidor"));
    auto* label = new QLabel(QStringLiteral("Atualização do programa pela internet."));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(480, 200);
    window.show();
    return app.exec();
}

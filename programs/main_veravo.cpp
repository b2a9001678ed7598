#include "platform/Prompt.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vera-Vo"));
    QApplication::setApplicationVersion(QStringLiteral(KELVORA_VERSION));
    WidgetPrompt prompt;
    Prompt::setInstance(&prompt);

    // The screens of this program arrive with its own work; the window already stands.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vera-Vo"));
    auto* label = new QLabel(QStringLiteral("Back-up e restauração do banco de dados."));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(480, 200);
    window.show();
    return app.exec();
}

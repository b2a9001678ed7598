#include "platform/System.h"
#include "platform/Prompt.h"
#include "platform/System.h"
#include "updater/UpdaterWindow.h"
#include "widgets/Theme.h"
#include "widgets/Translations.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    sys::keepNewFilesPrivate();
    sys::ignoreBrokenPipe();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rovudidor"));
    QApplication::setApplicationVersion(QStringLiteral(KELVORA_VERSION));
    theme::apply();
    translations::install();
    WidgetPrompt prompt;
    Prompt::setInstance(&prompt);

    UpdaterWindow window(UpdaterWindow::installed());
    // A tool window does not end the program by closing, so the updater says when it is done.
    QObject::connect(&window, &UpdaterWindow::closed, &app, &QApplication::quit);
    window.show();
    // The connection check starts once the window is on screen, so its message has a parent.
    QTimer::singleShot(0, &window, &UpdaterWindow::start);
    return app.exec();
}

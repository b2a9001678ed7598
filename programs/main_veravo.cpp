#include "platform/System.h"
#include "backup/BackupPanel.h"
#include "backup/StagedRestore.h"
#include "backup/VeraVoWindow.h"
#include "platform/Prompt.h"
#include "platform/System.h"
#include "widgets/Theme.h"
#include "widgets/Translations.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>

int main(int argc, char** argv)
{
    sys::keepNewFilesPrivate();
    sys::ignoreBrokenPipe();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vera-Vo"));
    QApplication::setApplicationVersion(QStringLiteral(KELVORA_VERSION));

    // A restore that was cut short leaves its staging files beside the data folder; settle them
    // before anything reads that folder.
    StagedRestore::recover(BackupPanel::dataFolder());

    theme::apply();
    translations::install();
    WidgetPrompt prompt;
    Prompt::setInstance(&prompt);
    TFBackupVeraVo window;

    window.start();
    window.show();
    const int status = app.exec();
    Prompt::setInstance(nullptr);
    return status;
}

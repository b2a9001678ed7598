#include "app/AdminPasswordDialog.h"
#include "app/MainProgram.h"
#include "app/Startup.h"
#include "data/Database.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/System.h"
#include "updater/ProgramVersion.h"
#include "updater/ReleaseManifest.h"
#include "updater/UpdateDownload.h"
#include "web/WebWindows.h"
#include "widgets/Theme.h"
#include "widgets/Translations.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>

// The updater and the vendor's release tool read the installed program's version from here.
static const char programMarker[] = KELVORA_PROGRAM_MARKER("Kelvora_VA3", KELVORA_VERSION);

int main(int argc, char** argv)
{
    sys::keepNewFilesPrivate();
    sys::ignoreBrokenPipe();
    webwindows::prepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvora"));
    // Taken from the marker, so the marker is part of every build of this file.
    QApplication::setApplicationVersion(release::markerVersion(programMarker));
    theme::apply();
    translations::install();

    WidgetPrompt prompt;
    Prompt::setInstance(&prompt);

    SingleInstance instance(QStringLiteral("Kelvora_va3"));
    if (!instance.tryLock()) {
        Prompt::instance().information(QStringLiteral("Atenção o programa já está aberto!."), QStringLiteral("Atenção"));
        return 0;
    }
    if (const QString notice = instance.fallbackNotice(); !notice.isEmpty())
        Prompt::instance().warning(notice, QStringLiteral("Atenção"));
    // This program has started, so an update that put it in place no longer needs the old file.
    update::forgetPrevious(folders::executable(QString::fromLatin1(update::programName)));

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

    return mainprogram::run(db);
}

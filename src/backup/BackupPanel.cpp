#include "backup/BackupPanel.h"

#include "backup/BackupFile.h"
#include "backup/BackupMessages.h"
#include "backup/DatabaseCopies.h"
#include "backup/ReplacingBackup.h"
#include "backup/RestoreAccess.h"
#include "backup/ServerBackup.h"
#include "backup/StagedRestore.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The largest volume of a split archive.
constexpr qint32 volumeSize = 1400000;

const QString archiveExtension = QStringLiteral("bck");

// The dialogs open where the user can write; the root folder seldom is.
QString dialogFolder() { return QDir::homePath(); }

// A name typed without an extension gets ".bck", as the dialogs' default extension promises.
QString withDefaultExtension(const QString& path)
{
    return QFileInfo(path).suffix().isEmpty() ? path + u'.' + archiveExtension : path;
}

class BusyScope {
public:
    explicit BusyScope(std::function<void(bool)> set)
        : m_set(std::move(set))
    {
        m_set(true);
    }
    ~BusyScope() { m_set(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::function<void(bool)> m_set;
};

const QString backupFailed = QStringLiteral("Não foi possível realizar o Back-up.");

// A backup that fails or is cancelled never destroys the last good archive of that name.
bool backupReplacing(TBackupFile& engine, const QStringList& patterns, const QString& archive)
{
    // A folder that is not there (a memory stick taken out, a mistyped name) is said as such.
    const QString folder = QFileInfo(archive).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        Prompt::instance().error(backupFailed
                + backupmessages::appended(
                    QStringLiteral("A pasta \"%1\" não existe.").arg(QDir::toNativeSeparators(folder))),
            QStringLiteral("Atenção"));
        return false;
    }
    QString problem;
    if (replacingbackup::run(engine, patterns, archive, &problem))
        return true;
    // The engine's own errors were shown through OnError; what went wrong after it was not.
    if (!problem.isEmpty()) {
        const QString why = engine.FilesDone() == 0
            ? QStringLiteral("Nenhum arquivo foi gravado no Back-up; o Back-up anterior foi mantido.")
            : QStringLiteral("O novo Back-up não pôde tomar o lugar do anterior, que foi mantido.\n(%1)").arg(problem);
        Prompt::instance().error(backupFailed + backupmessages::appended(why), QStringLiteral("Atenção"));
    }
    return false;
}

// The password of one of the archive's administrators, when it was made by another installation.
std::optional<QString> askArchivePassword(bool previousWrong)
{
    return Prompt::instance().password(restoreaccess::questionTitle(), restoreaccess::question(previousWrong));
}

} // namespace

BackupPanel::BackupPanel(AutomaticArchives archives, QWidget* parent)
    : QWidget(parent)
    , m_archives(std::move(archives))
{
    m_backupButton = new QPushButton(QStringLiteral("&Back-up"), this);
    m_restoreButton = new QPushButton(QStringLiteral("&Restaura"), this);
    auto* options = new QGroupBox(QStringLiteral("Back-up"), this);
    m_manual = new QRadioButton(QStringLiteral("Manual"), options);
    m_automatic = new QRadioButton(QStringLiteral("Automático"), options);
    m_automatic->setChecked(true);
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(m_manual);
    optionsLayout->addWidget(m_automatic);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_backupButton);
    buttons->addWidget(m_restoreButton);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(options, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_progress);

    connect(m_backupButton, &QPushButton::clicked, this, &BackupPanel::backup);
    connect(m_restoreButton, &QPushButton::clicked, this, &BackupPanel::restore);
}

QString BackupPanel::mainProgramArchive() { return folders::work() + QStringLiteral("/Orvel_DaVazuvi.bck"); }

QString BackupPanel::dailyArchive(const QDate& day)
{
    return folders::work() + u'/' + day.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".bck");
}

QString BackupPanel::dataFolder() { return settings::aliasPath(QLatin1String(settings::dataAlias)); }

void BackupPanel::setBusy(bool busy)
{
    m_busy = busy;
    m_backupButton->setEnabled(!busy);
    m_restoreButton->setEnabled(!busy);
    Q_EMIT busyChanged(busy);
}

void BackupPanel::configure(TBackupFile& engine)
{
    engine.setBackupTitle(QStringLiteral("Back-up"));
    engine.setBackupMode(TBackupFile::bmAll);
    engine.setCompressionLevel(TBackupFile::clFastest);
    engine.setRestoreMode(TBackupFile::rmAll);
    engine.setMaxSize(volumeSize);
    engine.setSetArchiveFlag(false);
    engine.setRestoreFullPath(false);
    engine.setSaveFileID(true);
    // No OnNeedDisk: the engine asks for the next disk itself, through the prompt service.
    // The bar reaches 100 only once the whole command succeeded (the engine also reports 100 at the
    // end of a run that failed).
    m_progress->setValue(0);
    engine.OnProgress
        = [this](TBackupFile&, const QString&, int percent, bool&) { m_progress->setValue(std::min(percent, 99)); };
    engine.OnError = [restoring = m_restoring](TBackupFile& sender, int, const QString&) {
        Prompt::instance().error(
            backupFailed + backupmessages::appended(backupmessages::engineReason(sender, restoring)),
            QStringLiteral("Atenção"));
    };
}

void BackupPanel::finishProgress(bool succeeded) { m_progress->setValue(succeeded ? 100 : 0); }

void BackupPanel::backup()
{
    if (m_busy)
        return;
    const BusyScope busy([this](bool on) { setBusy(on); });
    Prompt& prompt = Prompt::instance();
    const QStringList patterns { dataFolder() + QStringLiteral("/*.*") };
    TBackupFile engine;
    m_restoring = false;
    configure(engine);
    engine.setTieVolumes(true);
    // A database on a server is archived from a snapshot of it; the archive is the same.
    auto archiveTo = [&](const QString& archive) {
        if (!serverbackup::configured()) {
            // A new computer where nothing was started yet has nothing to save.
            if (!QFileInfo(dataFolder()).isDir()) {
                prompt.error(backupFailed
                        + backupmessages::appended(QStringLiteral("A pasta de dados \"%1\" não existe.")
                                                       .arg(QDir::toNativeSeparators(dataFolder()))),
                    QStringLiteral("Atenção"));
                return false;
            }
            // The database may be open in another program: it is archived from a consistent copy.
            databasefiles::ConsistentCopies copies(folders::priv());
            QString problem;
            if (!copies.prepare(engine, patterns, &problem)) {
                prompt.error(backupFailed
                        + backupmessages::appended(
                            QStringLiteral("O banco de dados não pôde ser lido por inteiro.\n(%1)").arg(problem)),
                    QStringLiteral("Atenção"));
                return false;
            }
            return backupReplacing(engine, patterns, archive);
        }
        QString error;
        const bool ok = serverbackup::backup(
            [&](const QStringList& snapshot) { return backupReplacing(engine, snapshot, archive); }, &error);
        if (!ok && !error.isEmpty())
            prompt.error(backupFailed + backupmessages::appended(error), QStringLiteral("Atenção"));
        return ok;
    };

    if (m_automatic->isChecked()) {
        if (prompt.ask(QStringLiteral("Realizar Back-up automático?"), QStringLiteral("Back-up Automático"),
                PromptIcon::Question, false)
            != PromptAnswer::Yes)
            return;
        const QString archive = m_archives.backup();
        const bool ok = archiveTo(archive);
        finishProgress(ok);
        if (ok) {
            const QString folder = QDir::toNativeSeparators(QFileInfo(archive).absolutePath() + u'/');
            prompt.information(QStringLiteral("Arquivo gravado em\n\"%1\"").arg(folder),
                QStringLiteral("Back-up automático efetuado"));
        }
        return;
    }

    QString archive = prompt.saveFile(QStringLiteral("Back-up"), dialogFolder(), QStringLiteral("Back-up (*.bck)"));
    if (archive.isEmpty())
        return;
    archive = withDefaultExtension(archive);
    const bool ok = archiveTo(archive);
    finishProgress(ok);
    if (ok)
        prompt.information(QStringLiteral("Back-up efetuado com sucesso."), QStringLiteral("Back-up efetuado"));
}

void BackupPanel::restore()
{
    if (m_busy)
        return;
    const BusyScope busy([this](bool on) { setBusy(on); });
    Prompt& prompt = Prompt::instance();
    TBackupFile engine;
    m_restoring = true;
    configure(engine);
    const QString failed = QStringLiteral("A Restauração Falhou");

    QString archive;
    QString failure;
    if (m_automatic->isChecked()) {
        if (prompt.ask(QStringLiteral("Se optar por sim o Banco de Dados será restaurado conforme a última versão do "
                                      "Back-up Automático.\nSe você tiver uma versão de Back-up Manual mais recente, "
                                      "é aconselhável restaurá-la ao invés do Automático."),
                QStringLiteral("Realizar Back-up automático?"), PromptIcon::Question, false)
            != PromptAnswer::Yes)
            return;
        archive = m_archives.restore();
        failure = QStringLiteral("Não foi Possivel restaurar o Banco de dados automaticamente.\nTente de forma manual");
    } else {
        archive
            = prompt.openFile(QStringLiteral("Restaurando Back-up"), dialogFolder(), QStringLiteral("Back-up(*.bck)"));
        if (archive.isEmpty())
            return;
        archive = withDefaultExtension(archive);
        failure = QStringLiteral("Não foi Possivel restaurar o Banco de dados.\nO arquivo de Back-up pode estar "
                                 "corrompido, ou o disco danificado.\nTente outro arquivo.");
    }

    // A backup of that name cut short between its renames is settled first: one whole archive.
    replacingbackup::recover(archive);
    QString why;
    const bool restored = serverbackup::configured() ? serverbackup::restore(engine, archive, &why, askArchivePassword)
                                                     : restoreIntoDataFolder(engine, archive, &why);
    finishProgress(restored);
    if (restored)
        prompt.information(QStringLiteral("Back-up restaurado com sucesso."), QStringLiteral("Back-up Restaurado"));
    else
        prompt.error(failure + backupmessages::appended(why), failed);
}

bool BackupPanel::restoreIntoDataFolder(TBackupFile& engine, const QString& archive, QString* why)
{
    QString folder;
    if (!folders::prepareDataFolder(&folder, why))
        return false;
    StagedRestore staged(folder);
    // The restored database must let this installation in before it takes the old one's place.
    staged.OnStaged = [](const QString& staging, QString* problem) {
        return restoreaccess::admit(staging, askArchivePassword, problem);
    };
    switch (staged.restore(engine, archive)) {
    case StagedRestore::Outcome::Restored:
        return true;
    case StagedRestore::Outcome::MissingArchive:
        *why = QStringLiteral("O arquivo \"%1\" não existe.").arg(QDir::toNativeSeparators(archive));
        return false;
    case StagedRestore::Outcome::ArchiveFailed:
        // The engine said why in its own box; a run stopped at a disk prompt has nothing more to say.
        if (engine.ErrorCode() == TBackupFile::errNone && !staged.problem().isEmpty())
            *why = staged.problem();
        return false;
    case StagedRestore::Outcome::DatabaseDamaged:
        *why = QStringLiteral("O banco de dados do Back-up está danificado; nada foi alterado.");
        return false;
    case StagedRestore::Outcome::SwapFailed:
        *why = QStringLiteral("Os arquivos restaurados não puderam ser postos na pasta de dados; os anteriores foram "
                              "mantidos.\n(%1)")
                   .arg(staged.problem());
        return false;
    case StagedRestore::Outcome::Refused:
        *why = staged.problem();
        return false;
    }
    return false;
}

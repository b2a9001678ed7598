#include "backup/BackupPanel.h"

#include "backup/BackupFile.h"
#include "backup/ReplacingBackup.h"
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

// A backup that fails or is cancelled never destroys the last good archive of that name.
bool backupReplacing(TBackupFile& engine, const QStringList& patterns, const QString& archive)
{
    QString problem;
    if (replacingbackup::run(engine, patterns, archive, &problem))
        return true;
    // The engine's own errors were shown through OnError; a failed rename was not.
    if (!problem.isEmpty())
        Prompt::instance().error(QStringLiteral("Não foi possível realizar o Back-up."), QStringLiteral("Atenção"));
    return false;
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
    engine.OnProgress = [this](TBackupFile&, const QString&, int percent, bool&) { m_progress->setValue(percent); };
    engine.OnError = [](TBackupFile&, int, const QString&) {
        Prompt::instance().error(QStringLiteral("Não foi possível realizar o Back-up."), QStringLiteral("Atenção"));
    };
}

void BackupPanel::backup()
{
    if (m_busy)
        return;
    const BusyScope busy([this](bool on) { setBusy(on); });
    Prompt& prompt = Prompt::instance();
    const QStringList patterns { dataFolder() + QStringLiteral("/*.*") };
    TBackupFile engine;
    configure(engine);
    // A database on a server is archived from a snapshot of it; the archive is the same.
    auto archiveTo = [&](const QString& archive) {
        if (!serverbackup::configured())
            return backupReplacing(engine, patterns, archive);
        QString error;
        const bool ok = serverbackup::backup(
            [&](const QStringList& snapshot) { return backupReplacing(engine, snapshot, archive); }, &error);
        if (!ok && !error.isEmpty())
            prompt.error(error, QStringLiteral("Atenção"));
        return ok;
    };

    if (m_automatic->isChecked()) {
        if (prompt.ask(QStringLiteral("Realizar Back-up automático?"), QStringLiteral("Back-up Automático"),
                PromptIcon::Question, false)
            != PromptAnswer::Yes)
            return;
        const QString archive = m_archives.backup();
        if (archiveTo(archive)) {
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
    if (archiveTo(archive))
        prompt.information(QStringLiteral("Back-up efetuado com sucesso."), QStringLiteral("Back-up efetuado"));
}

void BackupPanel::restore()
{
    if (m_busy)
        return;
    const BusyScope busy([this](bool on) { setBusy(on); });
    Prompt& prompt = Prompt::instance();
    TBackupFile engine;
    configure(engine);
    StagedRestore staged(dataFolder());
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

    QString serverError;
    const bool restored = serverbackup::configured() ? serverbackup::restore(engine, archive, &serverError)
                                                     : staged.restore(engine, archive) == StagedRestore::Outcome::Restored;
    if (restored)
        prompt.information(QStringLiteral("Back-up restaurado com sucesso."), QStringLiteral("Back-up Restaurado"));
    else
        prompt.error(serverError.isEmpty() ? failure : failure + QStringLiteral("\n\n") + serverError, failed);
}

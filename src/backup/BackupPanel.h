#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>

class QProgressBar;
class QPushButton;
class QRadioButton;
class TBackupFile;

// The body of the backup screen, shared by the main program and Vera-Vo: "&Back-up" and
// "&Restaura", the choice between the automatic archive and one the user picks, and the progress.
// The two programs differ only in the names of their automatic archives.
class BackupPanel : public QWidget {
    Q_OBJECT
public:
    struct AutomaticArchives {
        std::function<QString()> backup; // where the automatic backup writes
        std::function<QString()> restore; // what the automatic restore reads
    };

    explicit BackupPanel(AutomaticArchives archives, QWidget* parent = nullptr);

    // The commands behind the two buttons.
    void backup();
    void restore();

    // True while a backup or restore runs; the windows refuse to close meanwhile, because the run
    // lets events through after every block.
    bool busy() const { return m_busy; }

    QPushButton* backupButton() const { return m_backupButton; }
    QPushButton* restoreButton() const { return m_restoreButton; }
    QRadioButton* manualOption() const { return m_manual; }
    QRadioButton* automaticOption() const { return m_automatic; }
    QProgressBar* progressBar() const { return m_progress; }

    // The automatic archives: one for the main program, one per day for Vera-Vo, in the work folder.
    static QString mainProgramArchive();
    static QString dailyArchive(const QDate& day);
    // The data folder every command saves and restores.
    static QString dataFolder();

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    void configure(TBackupFile& engine);
    void setBusy(bool busy);
    void finishProgress(bool succeeded);
    bool restoreIntoDataFolder(TBackupFile& engine, const QString& archive, QString* why);

    AutomaticArchives m_archives;
    bool m_busy = false;
    bool m_restoring = false;
    QPushButton* m_backupButton = nullptr;
    QPushButton* m_restoreButton = nullptr;
    QRadioButton* m_manual = nullptr;
    QRadioButton* m_automatic = nullptr;
    QProgressBar* m_progress = nullptr;
};

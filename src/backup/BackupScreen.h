#pragma once

#include <QDialog>

class BackupPanel;
class Database;

// The backup screen of the main program: saves the data folder into an archive and restores one,
// with "Orvel_DaVazuvi.bck" in the work folder as the automatic archive.
class TFBackup : public QDialog {
    Q_OBJECT
public:
    explicit TFBackup(QWidget* parent = nullptr);

    BackupPanel* panel() const { return m_panel; }

    // The menu command: closes every connection to the database, shows the screen modally and opens
    // the database again when it closes. False when the database could not be opened again; the
    // reason has then been shown.
    static bool run(Database& db, QWidget* parent);

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    BackupPanel* m_panel = nullptr;
};

#pragma once

#include <QWidget>

class BackupPanel;

// The only window of Vera-Vo: the backup screen with one archive per day in the work folder. The
// automatic restore reads the archive of the day before.
class TFBackupVeraVo : public QWidget {
    Q_OBJECT
public:
    explicit TFBackupVeraVo(QWidget* parent = nullptr);

    BackupPanel* panel() const { return m_panel; }

    // What the program does before its window first shows: the backup command.
    void start();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    BackupPanel* m_panel = nullptr;
};

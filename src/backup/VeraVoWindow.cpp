/*
 * Builds the Vera-Vo window around a backup panel. The panel gets two archive choices: today's
 * daily archive and yesterday's, both read from the clock each time they are asked for. start()
 * runs the backup, and a close is refused while the panel is busy.
 */
#include "backup/VeraVoWindow.h"

#include "backup/BackupPanel.h"
#include "platform/Clock.h"

#include <QCloseEvent>
#include <QVBoxLayout>

TFBackupVeraVo::TFBackupVeraVo(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Back-up"));
    m_panel = new BackupPanel({
                                  [] { return BackupPanel::dailyArchive(Clock::instance().today()); },
                                  [] { return BackupPanel::dailyArchive(Clock::instance().today().addDays(-1)); },
                              },
        this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    resize(420, 170);
}

void TFBackupVeraVo::start() { m_panel->backup(); }

void TFBackupVeraVo::closeEvent(QCloseEvent* event)
{
    // The run lets events through after every block; closing now would end the program under it.
    if (m_panel->busy())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

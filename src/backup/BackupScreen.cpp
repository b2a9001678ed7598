/*
 * Shows the backup panel in a modal dialog that neither Escape nor the window's close button can
 * dismiss while the panel reports itself busy. The static run closes the database first, shows the
 * dialog, then reopens the database. A failed reopen is reported through the prompt.
 */
#include "backup/BackupScreen.h"

#include "backup/BackupPanel.h"
#include "data/Database.h"
#include "platform/Prompt.h"
#include "widgets/Screens.h"

#include <QCloseEvent>
#include <QVBoxLayout>

TFBackup::TFBackup(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Back-up"));
    m_panel = new BackupPanel({ &BackupPanel::mainProgramArchive, &BackupPanel::mainProgramArchive }, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    resize(420, 170);
}

void TFBackup::reject()
{
    // Escape while a run lets events through must not pull the screen from under it.
    if (!m_panel->busy())
        QDialog::reject();
}

void TFBackup::closeEvent(QCloseEvent* event)
{
    if (m_panel->busy())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

bool TFBackup::run(Database& db, QWidget* parent)
{
    db.close();
    {
        // The dialog lives only in this scope, so it is destroyed before the database is reopened.
        TFBackup screen(parent);
        screens::execModal(&screen);
    }
    if (db.reopen())
        return true;
    Prompt::instance().error(db.errorText());
    return false;
}

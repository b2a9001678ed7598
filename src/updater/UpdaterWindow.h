#pragma once

#include "updater/UpdateDownload.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class SingleInstance;

// " Orvel Atualização 3.0"
class UpdaterWindow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString server; // vendor's server, ending in '/'
        QString target; // full path of the main program file
        QByteArray publicKey; // raw Ed25519 key; empty: nothing is installed
        QString instanceName = QStringLiteral("Kelvora_va3"); // the main program's single-instance lock
        QString closeName = QString::fromLatin1(update::programName); // its close request
        QString platform = release::currentPlatform();
        QString runningVersion = release::buildVersion();
        QString recordPath = update::defaultRecordPath();
        update::Limits limits;
        int waitPollMs = 250;
        int connectionTimeoutMs = 8000;
    };
    // The options of the installed updater: settings, the program beside this one.
    static Options installed();

    explicit UpdaterWindow(Options options, QWidget* parent = nullptr);
    ~UpdaterWindow() override;

    // Checks the connection and shows "Rovudidor Agora" when the server answers.
    void start();

    QLabel* progressLabel() const { return m_progress; }
    QLabel* messageLabel() const { return m_message; }
    QPushButton* updateButton() const { return m_update; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* contactButton() const { return m_contact; }
    QPushButton* cancelButton() const { return m_cancel; }
    bool waitingForProgram() const { return m_wait.isActive(); }

Q_SIGNALS:
    void ready(); // the connection check has ended
    void done(update::UpdateDownload::Outcome outcome); // an update attempt has ended
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void connectionChecked(bool connected);
    void updateNow();
    void accepted(const release::Manifest& manifest);
    void pollProgram();
    void download();
    void downloaded(update::UpdateDownload::Outcome outcome);
    void cancel();
    void openNow();

    Options m_options;
    QLabel* m_progress;
    QLabel* m_message;
    QPushButton* m_update;
    QPushButton* m_open;
    QPushButton* m_contact;
    QPushButton* m_cancel;
    update::ConnectionCheck m_check;
    update::UpdateDownload m_download;
    std::unique_ptr<SingleInstance> m_lock;
    QTimer m_wait;
};

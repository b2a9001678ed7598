/*
 * Drives an update from a small tool window. start() asks whether the vendor's server answers, and
 * the update button appears only when it does and a public key is configured. Pressing the button
 * has UpdateDownload check the signed release first; only once checked() arrives is the main
 * program asked to close, and the window then retries its single-instance lock every waitPollMs
 * until it gets the lock, and only then installs. The lock is released in downloaded() and on
 * close, and the ready, done and closed signals report each stage to whoever owns the window.
 */
#include "updater/UpdaterWindow.h"

#include "widgets/Keys.h"

#include "app/CloseRequest.h"
#include "app/Vendor.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/System.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Fills only the server, the target and the key; every other option keeps its default from
// Options. The target is the main program's file as folders::executable finds it under
// programName.
UpdaterWindow::Options UpdaterWindow::installed()
{
    Options o;
    o.server = vendor::server();
    o.target = folders::executable(QString::fromLatin1(update::programName));
    o.publicKey = update::configuredPublicKey();
    return o;
}

// The widgets are created without a parent and are reparented to this window when the layout takes
// them. All four buttons start hidden, and the handlers below decide which of them appear.
UpdaterWindow::UpdaterWindow(Options options, QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_options(std::move(options))
    , m_progress(new QLabel(QStringLiteral("0 bytes")))
    , m_message(new QLabel)
    , m_update(new QPushButton(QStringLiteral("Rovudidor Agora")))
    , m_open(new QPushButton(QStringLiteral("Abrir Agora")))
    , m_contact(new QPushButton)
    , m_cancel(new QPushButton(QStringLiteral("Cancelar")))
{
    setWindowTitle(QStringLiteral(" Orvel Atualização 3.0"));
    m_progress->setAlignment(Qt::AlignCenter);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_update->setToolTip(QStringLiteral("Clique para atualizar!"));
    // Only one of the two is ever shown; Return presses it (keyPressEvent), wherever the focus is.
    m_update->setDefault(true);
    m_open->setDefault(true);
    for (QPushButton* b : { m_update, m_open, m_contact, m_cancel })
        b->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_progress);
    layout->addWidget(m_update);
    layout->addWidget(m_open);
    layout->addWidget(m_cancel);
    layout->addWidget(m_message);
    layout->addWidget(m_contact);
    resize(420, 200);
    // With no primary screen the window stays where the system puts it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(&m_check, &update::ConnectionCheck::finished, this, &UpdaterWindow::connectionChecked);
    connect(m_update, &QPushButton::clicked, this, &UpdaterWindow::updateNow);
    connect(m_open, &QPushButton::clicked, this, &UpdaterWindow::openNow);
    connect(m_cancel, &QPushButton::clicked, this, &UpdaterWindow::cancel);
    connect(m_contact, &QPushButton::clicked, this,
        [this] { sys::openUrl(m_options.server + QStringLiteral("contato/")); });
    connect(&m_download, &update::UpdateDownload::progress, this, [this](qint64 received, qint64 total) {
        m_progress->setText(update::progressText(received, total));
        // repaint() draws the new count at once rather than at a later paint event.
        m_progress->repaint();
    });
    connect(&m_download, &update::UpdateDownload::checked, this, &UpdaterWindow::accepted);
    connect(&m_download, &update::UpdateDownload::finished, this, &UpdaterWindow::downloaded);
    m_wait.setInterval(m_options.waitPollMs);
    connect(&m_wait, &QTimer::timeout, this, &UpdaterWindow::pollProgram);
    keys::reachEveryButton(this);
}

UpdaterWindow::~UpdaterWindow() = default;

// The answer arrives in connectionChecked(), which emits ready() in every branch.
void UpdaterWindow::start() { m_check.start(QUrl(m_options.server), m_options.connectionTimeoutMs); }

void UpdaterWindow::connectionChecked(bool connected)
{
    if (!connected) {
        Prompt::instance().show(QStringLiteral("Não há conexão com a Internet Verifique!"));
        m_message->setText(QStringLiteral("Sem Conexão com a internet corrija e tente novamente!"));
        m_open->hide();
        m_contact->setText(QStringLiteral("Verificar Conexão"));
        m_contact->show();
    } else if (m_options.publicKey.isEmpty()) {
        // Without the vendor's key no download could be trusted, so none is offered.
        m_progress->clear();
        m_message->setText(m_download.message(update::UpdateDownload::Outcome::NoPublicKey));
    } else {
        m_progress->clear();
        m_update->show();
        m_update->setFocus();
    }
    Q_EMIT ready();
}

void UpdaterWindow::updateNow()
{
    // Stays disabled while the check and the download run, so a second press cannot start another
    // request; downloaded() enables it again after a failure.
    m_update->setEnabled(false);
    // The release is checked before the main program is asked to close: when there is nothing
    // newer (or nothing trustworthy) on the server, the shop goes on working undisturbed.
    m_message->setText(QStringLiteral("Consultando a versão disponível..."));
    m_cancel->show();
    update::UpdateDownload::Request request;
    // The server file is named after the installed target, so both must carry the same file name.
    request.fileUrl = update::downloadAddress(m_options.server, QFileInfo(m_options.target).fileName());
    request.target = m_options.target;
    request.publicKey = m_options.publicKey;
    request.platform = m_options.platform;
    request.runningVersion = m_options.runningVersion;
    request.recordPath = m_options.recordPath;
    request.limits = m_options.limits;
    m_download.check(request);
}

void UpdaterWindow::accepted(const release::Manifest& manifest)
{
    m_message->setText(
        QStringLiteral("Versão %1 de %2.").arg(manifest.version, manifest.date.toString(QStringLiteral("dd/MM/yyyy"))));
    // The main program may refuse (a question on leaving, a sale open at the counter); its file is
    // only replaced once it has really ended and gave up its single-instance lock, which the
    // updater then holds so that nobody starts it half-written.
    CloseRequestListener::send(m_options.closeName);
    // A fresh lock is made for each attempt. tryLock() fails while the main program still holds
    // it, for example while it asks its questions before closing.
    m_lock = std::make_unique<SingleInstance>(m_options.instanceName);
    if (m_lock->tryLock()) {
        download();
        return;
    }
    m_message->setText(m_message->text()
        + QStringLiteral(" Aguardando o fechamento do programa principal... "
                         "Responda às perguntas dele, se houver, ou clique em Cancelar."));
    m_wait.start();
}

void UpdaterWindow::pollProgram()
{
    // No time limit applies here: polling goes on until the lock is taken or cancel() or a close
    // stops the timer.
    if (!m_lock->tryLock())
        return;
    m_wait.stop();
    download();
}

void UpdaterWindow::download()
{
    m_message->clear();
    m_download.install();
}

void UpdaterWindow::cancel()
{
    m_wait.stop();
    m_download.cancel();
}

void UpdaterWindow::downloaded(update::UpdateDownload::Outcome outcome)
{
    // Dropping the lock on every outcome lets the main program start again, whether it was
    // replaced or not.
    m_lock.reset();
    m_cancel->hide();
    if (outcome == update::UpdateDownload::Outcome::Installed) {
        m_progress->setText(QStringLiteral("Atualização concluída"));
        m_message->clear();
        m_update->hide();
        m_open->show();
        m_open->setFocus();
    } else {
        m_progress->clear();
        m_message->setText(m_download.message(outcome));
        // The update button stays visible, so the user can simply try again.
        m_update->setEnabled(true);
    }
    Q_EMIT done(outcome);
}

void UpdaterWindow::closeEvent(QCloseEvent* event)
{
    // Closing stops whatever runs; the download removes its half-written file.
    m_wait.stop();
    m_download.cancel();
    m_lock.reset();
    QWidget::closeEvent(event);
    Q_EMIT closed();
}

void UpdaterWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // m_open comes first. After an install the update button is hidden, so Return opens the
        // new program instead.
        for (QPushButton* b : { m_open, m_update }) {
            if (b->isVisibleTo(this) && b->isEnabled()) {
                b->click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

void UpdaterWindow::openNow()
{
    // On failure the window stays open, so the user can try again.
    if (!sys::startProgram(QString::fromLatin1(update::programName))) {
        Prompt::instance().error(QStringLiteral("Não foi possível abrir o programa."));
        return;
    }
    // close() runs closeEvent(), which releases any lock and emits closed().
    close();
}

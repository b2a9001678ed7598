/*
 * Copies the client table of the earlier edition into the current database. Clicking the first
 * option runs openSource, which checks the import alias folder and opens the source table; if it
 * cannot, it shows the reason, and if it can, it shows the record count. "IMPORTAR" then passes
 * the open source and the database to clients::importClients and follows its progress callback.
 * While a copy runs, m_importing blocks a second start, closing, Escape and clicks on the options.
 * This is needed because the copy runs inside importar on this window's stack and the callback
 * pumps the event loop.
 */
#include "registries/ClientImportScreen.h"

#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "registries/ClientImport.h"
#include "registries/ParadoxTable.h"
#include "widgets/Screens.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The source table is created closed; only a click on the first option opens it.
TFormImportarDados::TFormImportarDados(Database& db, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_source(std::make_unique<ParadoxTable>())
{
    setWindowTitle(QStringLiteral("Importaçõa de Dados - Orvel Veridorar"));
    setObjectName(QStringLiteral("TFormImportarDados"));
    auto* group = new QGroupBox(QStringLiteral("Selecione a Base de Clientes que Deseja Importar?"), this);
    auto* groupLayout = new QVBoxLayout(group);
    m_options = new QButtonGroup(this);
    // The names of the vendor's earlier products are settings of the installation. Only the first,
    // the earlier edition behind the import alias, can be read; the others are shown for reference
    // and cannot be chosen, so nobody imports one base believing it is another.
    const char* fallback[]
        = { "Kelvora (edição anterior)", "Produto anterior 2", "Produto anterior 3", "Produto anterior 4" };
    // Four options with ids 0 to 3 in the button group. Only id 0 is enabled, and the idClicked
    // handler below reacts to id 0 alone.
    for (int i = 0; i < 4; ++i) {
        // The caption comes from the settings ImportBase1 to ImportBase4, with the built-in
        // caption of the same position as the fallback.
        const QString caption
            = settings::value(QStringLiteral("ImportBase%1").arg(i + 1), QString::fromUtf8(fallback[i])).toString();
        auto* b = new QRadioButton(caption, group);
        b->setObjectName(QStringLiteral("option%1").arg(i + 1));
        b->setEnabled(i == 0);
        m_options->addButton(b, i);
        groupLayout->addWidget(b);
    }
    m_import = new QPushButton(QStringLiteral("IMPORTAR"), this);
    m_import->setAutoDefault(false);
    m_progress = new QProgressBar(this);
    // A range of 0 to 1 at value 0 shows an empty bar before any copy; importar sets the real
    // range.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_status = new QLabel(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_import);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);

    // idClicked fires on every click, so clicking the first option again calls openSource again
    // and rewrites the count.
    connect(m_options, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == 0)
            openSource();
    });
    connect(m_import, &QPushButton::clicked, this, &TFormImportarDados::importar);
    resize(460, 260);
}

TFormImportarDados::~TFormImportarDados() = default;

// The dialog lives on this stack frame, is run modally by screens::execModal, and is destroyed
// when that call returns.
int TFormImportarDados::open(Database& db, QWidget* parent)
{
    TFormImportarDados form(db, parent);
    return screens::execModal(&form);
}

QRadioButton* TFormImportarDados::option(int i) const { return qobject_cast<QRadioButton*>(m_options->button(i)); }

bool TFormImportarDados::sourceOpen() const { return m_source->isOpen(); }

// Three checks run in order: the alias has a folder, the table is found there, and the table
// opens. Each failure shows its own message and returns false, and the status label keeps its
// text.
bool TFormImportarDados::openSource()
{
    const QString folder = settings::aliasPath(QLatin1String(settings::importAlias));
    if (folder.isEmpty()) {
        Prompt::instance().error(QStringLiteral("O alias \"%1\" da base anterior não está configurado.")
                                     .arg(QLatin1String(settings::importAlias)),
            QStringLiteral("Erro"));
        return false;
    }
    const QString path = clients::importSourcePath();
    if (path.isEmpty()) {
        Prompt::instance().error(
            QStringLiteral("A tabela tbCliente.DB não foi encontrada em %1.").arg(folder), QStringLiteral("Erro"));
        return false;
    }
    if (!m_source->open(path)) {
        Prompt::instance().error(m_source->error(), QStringLiteral("Erro"));
        return false;
    }
    m_status->setText(QStringLiteral("%1 clientes na base de origem.").arg(m_source->recordCount()));
    return true;
}

void TFormImportarDados::importar()
{
    // processEvents in the progress callback can deliver another click on IMPORTAR while a copy is
    // running, so this guard stops a nested copy.
    if (m_importing)
        return;
    m_importing = true;
    m_import->setEnabled(false);
    // The options are made transparent to the mouse instead of disabled, so their enabled states
    // stay as built (only the first) and come back untouched when the attribute is cleared.
    for (QAbstractButton* b : m_options->buttons())
        b->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // max(1, …) keeps the range from being empty when the source has no records: 0 records gives a
    // range of 0 to 1.
    m_progress->setRange(0, std::max(1, m_source->recordCount()));
    m_progress->setValue(0);
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    const clients::ImportResult r = clients::importClients(*m_source, m_db, [&](int done, int total) {
        // Let the window repaint and answer now and then; every record would cost more than the copy.
        if (done == total || sinceRepaint.elapsed() >= 40) {
            m_progress->setValue(done);
            m_status->setText(QStringLiteral("Copiando %1 de %2…").arg(done).arg(total));
            QApplication::processEvents();
            sinceRepaint.restart();
        }
    });
    // The window is unlocked before any result is shown, so it can be closed once the prompt is
    // answered.
    m_importing = false;
    m_import->setEnabled(true);
    for (QAbstractButton* b : m_options->buttons())
        b->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // On failure importClients has already undone every appended record, so the bar and status go
    // back to empty, and the error names the source record.
    if (!r.ok()) {
        m_progress->setValue(0);
        m_status->setText(QString());
        Prompt::instance().error(r.error, QStringLiteral("Erro"));
        return;
    }
    m_status->setText(QStringLiteral("%1 clientes copiados.").arg(r.copied));
    Prompt::instance().information(QStringLiteral("Todos Registro copiado com sucesso"));
}

void TFormImportarDados::closeEvent(QCloseEvent* event)
{
    // The copy is one transaction on this window's stack; it ends before the window does.
    if (m_importing) {
        // The close is ignored while m_importing is set, which keeps the window and its stack
        // alive until importClients returns.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape reaches reject, not closeEvent, so it is ignored during a copy for the same reason.
void TFormImportarDados::reject()
{
    if (!m_importing)
        QDialog::reject();
}

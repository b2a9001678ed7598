/*
 * A modal window that runs shopimport::importFolder on the folder typed or chosen, keeps answering
 * while the copy runs, and then shows the summary. The constructor builds the widgets. importar
 * confirms, then locks the controls. It passes importFolder a progress callback that moves the
 * bar, pumps events and answers false once Cancelar has set m_cancelled. Afterwards it unlocks the
 * controls and saves and shows the summary. m_importing is the shared state: it blocks a second
 * import, and while it is set reject and closeEvent refuse to close the window.
 */
#include "registries/ShopImportScreen.h"

#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "registries/ShopImport.h"
#include "widgets/Screens.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

namespace {
// Used for the window title, the folder dialog and the error and information messages.
const QString title = QStringLiteral("Importar Base Anterior");
}

ShopImportScreen::ShopImportScreen(Database& db, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("ShopImportScreen"));
    auto* intro = new QLabel(
        QStringLiteral("Traz para este banco de dados todas as tabelas da edição anterior (clientes, produtos, "
                       "estoque, ordens de serviço, vendas, contas, recibos, notas, fornecedores, funcionários, "
                       "empresa, configurações e usuários). Só é feita num banco de dados novo, ainda sem dados da "
                       "loja."),
        this);
    intro->setWordWrap(true);
    auto* folderLabel = new QLabel(QStringLiteral("Pasta da base anterior:"), this);
    // Starts at the path of the import alias from the settings; the user may overwrite it or use
    // Procurar.
    m_folder = new QLineEdit(settings::aliasPath(QLatin1String(settings::importAlias)), this);
    folderLabel->setBuddy(m_folder);
    m_browse = new QPushButton(QStringLiteral("&Procurar..."), this);
    m_import = new QPushButton(QStringLiteral("&Importar"), this);
    m_cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    // Cancelar is active only while an import runs; importar turns it on and off.
    m_cancel->setEnabled(false);
    m_close = new QPushButton(QStringLiteral("&Fechar"), this);
    // No button is auto-default, so Enter in the folder box does not press Importar or Fechar by
    // accident.
    for (QPushButton* b : { m_browse, m_import, m_cancel, m_close })
        b->setAutoDefault(false);
    m_status = new QLabel(this);
    m_progress = new QProgressBar(this);
    // A range of 0 to 1 at value 0 shows an empty bar until the first step sets the real total.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_summary = new QPlainTextEdit(this);
    m_summary->setReadOnly(true);
    m_summary->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The summary is a table of columns: it reads only in a font of one width.
    m_summary->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_import);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(folderRow);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addWidget(m_summary, 1);

    connect(m_browse, &QPushButton::clicked, this, &ShopImportScreen::browse);
    connect(m_import, &QPushButton::clicked, this, &ShopImportScreen::importar);
    // Cancelling only sets a flag: the progress callback reads it on its next step and answers
    // false, which makes importFolder write nothing.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
    connect(m_close, &QPushButton::clicked, this, &ShopImportScreen::reject);
    resize(760, 560);
}

bool ShopImportScreen::open(Database& db, QWidget* parent)
{
    ShopImportScreen screen(db, parent);
    // Returns m_imported: true once any import in this session was written.
    screens::execModal(&screen);
    return screen.imported();
}

void ShopImportScreen::browse()
{
    const QString chosen = Prompt::instance().chooseFolder(title, m_folder->text());
    // An empty choice leaves the typed folder as it was.
    if (!chosen.isEmpty())
        m_folder->setText(QDir::toNativeSeparators(chosen));
}

void ShopImportScreen::importar()
{
    // processEvents in the progress callback can deliver events while importFolder is still on the
    // stack, so a second call must not start another import.
    if (m_importing)
        return;
    // importFolder gets forward slashes; the native form is used only for what is shown.
    const QString folder = QDir::fromNativeSeparators(m_folder->text().trimmed());
    if (folder.isEmpty()) {
        Prompt::instance().error(QStringLiteral("Informe a pasta da base anterior."), title);
        m_folder->setFocus();
        return;
    }
    if (!Prompt::instance().confirm(
            QStringLiteral("Importar a base anterior da pasta \"%1\"?\n\nAs configurações, as funções e o "
                           "administrador com que este banco de dados foi entregue serão substituídos pelos da base "
                           "anterior.")
                .arg(QDir::toNativeSeparators(folder)))) {
        return;
    }
    // The controls are locked before the copy so the folder cannot change and the window cannot
    // close or start again; processEvents paints this state before importFolder holds the event
    // loop.
    m_importing = true;
    m_cancelled = false;
    m_summary->clear();
    for (QPushButton* b : { m_browse, m_import, m_close })
        b->setEnabled(false);
    m_folder->setReadOnly(true);
    m_cancel->setEnabled(true);
    m_status->setText(QStringLiteral("Lendo as tabelas da base anterior…"));
    QApplication::processEvents();

    const shopimport::Summary result = shopimport::importFolder(m_db, folder, [this](const shopimport::Step& step) {
        // The bar takes int, so the 64-bit totals are clamped: a total of 5,000,000,000 gives a
        // maximum of 2,147,483,647, and a done beyond that shows as a full bar.
        m_progress->setRange(0, int(std::min<qint64>(step.total, std::numeric_limits<int>::max())));
        m_progress->setValue(int(std::min<qint64>(step.done, m_progress->maximum())));
        m_status->setText(QStringLiteral("Importando %1: %2 de %3 registros")
                              .arg(step.table)
                              .arg(step.tableDone)
                              .arg(step.tableTotal));
        // Pumping events keeps the window painted and lets the Cancelar click reach its lambda
        // before the answer is given.
        QApplication::processEvents();
        return !m_cancelled;
    });

    m_importing = false;
    // Or-ed so that a failed later attempt does not hide an earlier import that was written.
    m_imported = m_imported || result.ok();
    for (QPushButton* b : { m_browse, m_import, m_close })
        b->setEnabled(true);
    m_folder->setReadOnly(false);
    m_cancel->setEnabled(false);
    QString saveError;
    // The summary is saved whether or not the import was written; if saving fails, the error takes
    // the place of the saved path at the end of the shown text.
    const QString saved = shopimport::saveSummary(result, &saveError);
    m_summary->setPlainText(result.text()
        + (saved.isEmpty() ? QStringLiteral("\n") + saveError
                           : QStringLiteral("\nResumo salvo em %1\n").arg(QDir::toNativeSeparators(saved))));
    // On failure the bar is reset and the summary's reason is shown; no success message follows.
    if (!result.ok()) {
        m_progress->setValue(0);
        m_status->setText(QStringLiteral("A importação não foi feita."));
        Prompt::instance().error(result.error, title);
        return;
    }
    m_status->setText(QStringLiteral("Importação concluída."));
    // One table gives "1 tabela"; three give "3 tabelas".
    QString done = result.found() == 1 ? QStringLiteral("Base anterior importada: 1 tabela.")
                                       : QStringLiteral("Base anterior importada: %1 tabelas.").arg(result.found());
    // The password paragraph appears only when users were brought over.
    if (result.users > 0)
        done += QStringLiteral("\n\n%1 com as senhas que usavam. Recomenda-se que cada um troque a sua senha. Faça "
                               "logoff (F12) e entre com um usuário da base anterior.")
                    .arg(result.users == 1 ? QStringLiteral("1 usuário importado")
                                           : QStringLiteral("%1 usuários importados").arg(result.users));
    if (!saved.isEmpty())
        done += QStringLiteral("\n\nO resumo foi salvo em %1").arg(QDir::toNativeSeparators(saved));
    Prompt::instance().information(done, title);
}

// Reached from Fechar and from Esc; during an import it does nothing, so the dialog stays open.
void ShopImportScreen::reject()
{
    // The import is one transaction on this window's stack: it ends (or is cancelled) first.
    if (!m_importing)
        QDialog::reject();
}

// The title-bar close is ignored during an import for the same reason reject refuses it.
void ShopImportScreen::closeEvent(QCloseEvent* event)
{
    if (m_importing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

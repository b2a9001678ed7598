/*
 * A dialog that completes up to twelve typed digits into an EAN-13 code, shows it with a preview
 * and prints a sheet of it. In mode Sim it also checks the product table and emits codeChosen.
 * Every change to the boxes ends in showResult, which refreshes the result line and preview from
 * code(). showResult calls handOver only when the code differs from m_lastCode. Typing clears the
 * check digit, gerar fills both boxes from completeEan13, and closing clears them again so the
 * next opening starts empty.
 */
#include "registries/BarcodeGeneratorScreen.h"

#include "data/Query.h"
#include "platform/Prompt.h"
#include "printing/ReportPreview.h"
#include "registries/Ean13Code.h"
#include "registries/Ean13View.h"
#include "registries/LabelSheets.h"
#include "widgets/Screens.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString noCode = QStringLiteral("Não exiSte codigo de barra a ser impresso gere antes!!");
const QString codeTaken = QStringLiteral("Esse Codigo de Produto Já foi Cadastrado!");

} // namespace

TFGeraCodigoBarra::TFGeraCodigoBarra(Database& db, Mode mode, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_mode(mode)
{
    setWindowTitle(QStringLiteral("Geração de Codigo Barra EAN13"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("TFGeraCodigoBarra"));

    auto* pages = new QTabWidget(this);
    auto* page = new QWidget;
    pages->addTab(page, QStringLiteral("Codigo Barras"));

    // Kept hidden; it only carries the mode as SIM or NAO text under its object name.
    m_verifica = new QLabel(mode == Mode::Sim ? QStringLiteral("SIM") : QStringLiteral("NAO"), page);
    m_verifica->setObjectName(QStringLiteral("verifica"));
    m_verifica->hide();

    m_codeBox = new QLineEdit(page);
    m_codeBox->setObjectName(QStringLiteral("EditCodigo"));
    // Twelve digits at most, since the check digit has its own read-only box. The validator also
    // accepts empty or partial entries while the user types.
    m_codeBox->setMaxLength(12);
    m_codeBox->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), m_codeBox));
    // Wide enough for thirteen zeros plus a margin, so a full twelve-digit entry shows without
    // scrolling.
    m_codeBox->setMinimumWidth(m_codeBox->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 16);
    m_digitBox = new QLineEdit(page);
    m_digitBox->setObjectName(QStringLiteral("EditDigito"));
    m_digitBox->setReadOnly(true);
    // Not focusable: the digit only ever comes from gerar or is cleared, so Tab skips it.
    m_digitBox->setFocusPolicy(Qt::NoFocus);
    m_digitBox->setMaximumWidth(m_digitBox->fontMetrics().horizontalAdvance(QStringLiteral("00")) + 16);

    auto* codeLabel = new QLabel(QStringLiteral("Codigo"), page);
    codeLabel->setBuddy(m_codeBox);
    auto* digitLabel = new QLabel(QStringLiteral("Digíto"), page);
    m_clear = new QPushButton(QStringLiteral("Limpar"), page);
    m_generate = new QPushButton(QStringLiteral("Gerar"), page);
    m_generate->setDefault(true); // Enter in the code box generates
    // Keeps Limpar from becoming the default button while it has focus, so Enter still means
    // Gerar.
    m_clear->setAutoDefault(false);

    m_result = new QWidget(page);
    auto* resultLayout = new QHBoxLayout(m_result);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    auto* correct = new QLabel(QStringLiteral("Codigo de Barra Correto"), m_result);
    m_resultCode = new QLabel(m_result);
    m_resultCode->setObjectName(QStringLiteral("resultCode"));
    m_resultCode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont strong = m_resultCode->font();
    strong.setBold(true);
    strong.setPointSizeF(strong.pointSizeF() * 1.3);
    m_resultCode->setFont(strong);
    correct->setStyleSheet(QStringLiteral("color: #1d6b2a;"));
    resultLayout->addWidget(correct);
    resultLayout->addWidget(m_resultCode);
    resultLayout->addStretch();
    // Hidden, the line keeps its room, so the window does not jump when a code appears.
    QSizePolicy keepRoom = m_result->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_result->setSizePolicy(keepRoom);

    m_previewBox = new QGroupBox(QStringLiteral("Pré - Vizualização"), page);
    auto* previewLayout = new QHBoxLayout(m_previewBox);
    m_preview = new Ean13View(printing::Ean13Size::fromPixels(64, 95, 1, 2.0), m_previewBox);
    previewLayout->addStretch();
    previewLayout->addWidget(m_preview);
    previewLayout->addStretch();
    // Reserves 40 pixels above the barcode's own height for the group title and margins, so the
    // box keeps its height while the preview is hidden.
    m_previewBox->setMinimumHeight(m_preview->sizeHint().height() + 40);

    m_print = new QPushButton(QStringLiteral("Vizualizar / Imprimir"), page);
    m_print->setAutoDefault(false);
    // Parented to the dialog, not the tab page, because it sits in the bottom row outside the
    // tabs.
    m_exit = new QPushButton(QStringLiteral("&Sair"), this);
    m_exit->setAutoDefault(false);

    auto* grid = new QGridLayout(page);
    grid->addWidget(codeLabel, 0, 0);
    grid->addWidget(digitLabel, 0, 1);
    grid->addWidget(m_codeBox, 1, 0);
    grid->addWidget(m_digitBox, 1, 1);
    grid->addWidget(m_clear, 1, 2);
    grid->addWidget(m_generate, 1, 3);
    grid->addWidget(m_result, 2, 0, 1, 4);
    grid->addWidget(m_previewBox, 3, 0, 1, 4);
    grid->addWidget(m_print, 4, 0, 1, 4, Qt::AlignLeft);
    grid->setColumnStretch(0, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(bottom);

    connect(m_clear, &QPushButton::clicked, this, &TFGeraCodigoBarra::limpar);
    connect(m_generate, &QPushButton::clicked, this, &TFGeraCodigoBarra::gerar);
    connect(m_print, &QPushButton::clicked, this, &TFGeraCodigoBarra::imprimir);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    // Only the user's typing: the padding "Gerar" writes back must not undo its own result.
    connect(m_codeBox, &QLineEdit::textEdited, this, &TFGeraCodigoBarra::digitsEdited);

    // Runs with both boxes empty: it hides the result line and preview, and returns early because
    // the empty code equals the initial m_lastCode.
    showResult();
    m_codeBox->setFocus();
}

int TFGeraCodigoBarra::open(Database& db, QWidget* parent)
{
    // A stack instance, so the dialog lives only while execModal runs. Mode Nao also means
    // handOver never queries the database.
    TFGeraCodigoBarra screen(db, Mode::Nao, parent);
    return screens::execModal(&screen);
}

QString TFGeraCodigoBarra::code() const
{
    // Both boxes must hold text: digits without their check digit are not a code, so the result is
    // empty until gerar has filled the digit box.
    if (m_codeBox->text().isEmpty() || m_digitBox->text().isEmpty())
        return {};
    return m_codeBox->text() + m_digitBox->text();
}

void TFGeraCodigoBarra::limpar()
{
    m_codeBox->clear();
    m_digitBox->clear();
    showResult();
    m_codeBox->setFocus();
}

void TFGeraCodigoBarra::digitsEdited()
{
    // A check digit belongs to the digits it was computed for; shown beside others it would make
    // a code that scans as some other product.
    m_digitBox->clear();
    showResult();
}

void TFGeraCodigoBarra::gerar()
{
    // On error the boxes stay as typed and completeEan13's message is shown.
    const barcodes::Ean13Completion done = barcodes::completeEan13(m_codeBox->text());
    if (!done.ok()) {
        Prompt::instance().show(done.error);
        return;
    }
    // setText does not fire textEdited, so digitsEdited does not clear the check digit that is set
    // next.
    m_codeBox->setText(done.twelveDigits);
    m_digitBox->setText(done.checkDigit);
    showResult();
}

void TFGeraCodigoBarra::showResult()
{
    const QString current = code();
    m_result->setVisible(!current.isEmpty());
    m_resultCode->setText(current);
    m_preview->setCode(current);
    m_preview->setVisible(!current.isEmpty());
    // Showing the same code again, for example by pressing Gerar twice, neither queries the
    // products nor emits codeChosen a second time.
    if (current == m_lastCode)
        return;
    m_lastCode = current;
    // An emptied code only resets m_lastCode. Generating the same code again after Limpar
    // therefore checks it and hands it over anew.
    if (!current.isEmpty())
        handOver(current);
}

void TFGeraCodigoBarra::handOver(const QString& code)
{
    if (m_mode != Mode::Sim)
        return;
    // The code is bound as a number. A thirteen-digit value converts to double exactly, since
    // doubles hold every integer up to 2^53.
    const sql::Result used = sql::select(
        m_db, QStringLiteral("SELECT COUNT(*) FROM tbProdutos WHERE Codigo = ?"), { QVariant(code.toDouble()) });
    if (!used.ok()) {
        // Products that cannot be read cannot vouch for the code: better no code than a twin.
        Prompt::instance().error(used.error);
        return;
    }
    // m_lastCode already holds this code, so pressing Gerar again on the same digits does not
    // recheck it until the boxes change.
    if (used.scalar().toInt() > 0) {
        Prompt::instance().show(codeTaken);
        return;
    }
    // Reached only in mode Sim, after a successful count of zero.
    Q_EMIT codeChosen(code);
}

printing::Report TFGeraCodigoBarra::sheetReport() const { return barcodes::barcodeSheet(code()); }

void TFGeraCodigoBarra::imprimir()
{
    // Without a complete code the preview is not opened at all.
    if (code().isEmpty()) {
        Prompt::instance().show(noCode);
        return;
    }
    // Modal: returns once the preview closes. A report that cannot be laid out is reported by exec
    // itself.
    printing::ReportPreview::exec(sheetReport(), this);
}

void TFGeraCodigoBarra::done(int result)
{
    // Closing leaves nothing behind for the next opening.
    m_codeBox->clear();
    m_digitBox->clear();
    // With the boxes empty, showResult hides the preview and resets m_lastCode, so the same code
    // is handed over again if generated after reopening.
    showResult();
    QDialog::done(result);
}

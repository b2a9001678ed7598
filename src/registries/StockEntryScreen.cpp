/*
 * A stock-receipt window: the user picks a product by code (Enter or F3), fills in quantity,
 * purchase price, invoice, supplier, date and time, and each receipt saved becomes a row of
 * tbReposicao listed in the grid. m_product is the state everything turns on. findProduct sets it
 * from tbProdutos. showProduct shows that product's description and stock and restricts the grid
 * to its rows. gravar, excluir and edits in the code box all depend on it. importarNFe reads NF-e
 * XML files, turns away ones already imported, and passes each matched plan to a review window,
 * then refreshes the supplier list and the stock shown.
 */
#include "registries/StockEntryScreen.h"

#include "data/Query.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "registries/NfeImportScreen.h"
#include "registries/ProductRules.h"
#include "registries/ProductStock.h"
#include "widgets/Captioned.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/Screens.h"
#include "widgets/TableModel.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

TFormReposicao::TFormReposicao(Database& db, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_entries(new Table(db, QStringLiteral("tbReposicao"), this))
{
    setWindowTitle(QStringLiteral("Entrada de Estoque"));
    setObjectName(QStringLiteral("TFormReposicao"));

    // Builds a validator for up to count digits and nothing else: with 13, "7891234567890" passes,
    // while a letter or a fourteenth digit is refused. Empty text also passes, so a box can be
    // cleared.
    auto digits = [](int count, QObject* owner) {
        return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(count)), owner);
    };
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("codigo"));
    m_code->setMaxLength(13);
    m_code->setValidator(digits(13, m_code));
    m_pick = new QPushButton(QStringLiteral("Consultar (F3)"), this);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("descricao"));
    QFont bold = m_description->font();
    bold.setBold(true);
    m_description->setFont(bold);
    m_stock = new QLabel(this);
    m_stock->setObjectName(QStringLiteral("estoque"));
    m_quantity = new QLineEdit(this);
    m_quantity->setObjectName(QStringLiteral("quantidade"));
    m_price = new QLineEdit(this);
    m_price->setObjectName(QStringLiteral("precoCompra"));
    m_invoice = new QLineEdit(this);
    m_invoice->setObjectName(QStringLiteral("notaFiscal"));
    m_invoice->setValidator(digits(12, m_invoice));
    m_supplier = new QComboBox(this);
    m_supplier->setObjectName(QStringLiteral("fornecedor"));
    m_date = new QLineEdit(this);
    m_date->setObjectName(QStringLiteral("data"));
    // The mask fixes two, two and four digit places with '_' as the blank; gravar still checks
    // with parseDate that the digits make a date.
    m_date->setInputMask(QStringLiteral("99/99/9999;_"));
    m_time = new QLineEdit(this);
    m_time->setObjectName(QStringLiteral("hora"));
    m_time->setInputMask(QStringLiteral("99:99;_"));
    for (QLineEdit* e : { m_quantity, m_price, m_invoice })
        e->setAlignment(Qt::AlignRight);
    m_save = new QPushButton(QStringLiteral("&Gravar Entrada"), this);
    m_delete = new QPushButton(QStringLiteral("&Excluir Entrada"), this);
    m_import = new QPushButton(QStringLiteral("Importar NF-e (XML)"), this);
    m_import->setObjectName(QStringLiteral("importarNFe"));
    m_exit = new QPushButton(QStringLiteral("&Sair"), this);
    // No button is auto-default, so Enter is left to the code box's filter and to EnterMovesFocus
    // rather than pressing a button.
    for (QPushButton* b : { m_pick, m_save, m_delete, m_import, m_exit })
        b->setAutoDefault(false);

    auto* productBox = new QGroupBox(QStringLiteral("Produto"), this);
    auto* p = new QGridLayout(productBox);
    auto* codeRow = new QWidget(productBox);
    auto* codeLayout = new QHBoxLayout(codeRow);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->addWidget(m_code, 1);
    codeLayout->addWidget(m_pick);
    p->addWidget(captioned(QStringLiteral("Codigo"), codeRow, productBox), 0, 0);
    p->addWidget(captioned(QStringLiteral("Descrição"), m_description, productBox), 0, 1);
    p->addWidget(captioned(QStringLiteral("Estoque Atual"), m_stock, productBox), 0, 2);
    p->setColumnStretch(1, 1);

    auto* entryBox = new QGroupBox(QStringLiteral("Entrada"), this);
    auto* e = new QGridLayout(entryBox);
    e->addWidget(captioned(QStringLiteral("Quantidade"), m_quantity, entryBox), 0, 0);
    e->addWidget(captioned(QStringLiteral("Preço Compra R$"), m_price, entryBox), 0, 1);
    e->addWidget(captioned(QStringLiteral("Nota Fiscal"), m_invoice, entryBox), 0, 2);
    e->addWidget(captioned(QStringLiteral("Fornecedor"), m_supplier, entryBox), 1, 0, 1, 2);
    e->addWidget(captioned(QStringLiteral("Data"), m_date, entryBox), 1, 2);
    e->addWidget(captioned(QStringLiteral("Hora"), m_time, entryBox), 1, 3);
    e->addWidget(m_save, 0, 3, Qt::AlignBottom);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("entradas"));
    // The formats show the quantity with up to three decimals, the price with two and the invoice
    // as a whole number.
    m_model = new TableModel(*m_entries,
        { { QStringLiteral("Data"), QStringLiteral("Data"), {}, 90, {} },
            { QStringLiteral("Hora"), QStringLiteral("Hora"), {}, 75, {} },
            { QStringLiteral("Qtd"), QStringLiteral("Qtd"), QStringLiteral("###,##0.###"), 80, {} },
            { QStringLiteral("PrecoCompra"), QStringLiteral("Preço Compra"), QStringLiteral("###,##0.00"), 100, {} },
            { QStringLiteral("NFiscal"), QStringLiteral("Nota Fiscal"), QStringLiteral("0"), 100, {} },
            { QStringLiteral("Fornecedor"), QStringLiteral("Fornecedor"), {}, 220, {} } },
        this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_delete);
    buttons->addWidget(m_import);
    buttons->addStretch();
    buttons->addWidget(m_exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(productBox);
    layout->addWidget(entryBox);
    layout->addWidget(new QLabel(QStringLiteral("Entradas do produto"), this));
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    // No product chosen yet: a restriction that matches nothing keeps the list empty.
    m_entries->setIndexName(QStringLiteral("ByCodigo"));
    m_entries->setMasterRestriction(QStringLiteral("Codigo"), -1);
    m_entries->open();
    m_model->attach(m_grid);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Run before first use so the combo lists the suppliers and the date and time start at the
    // present.
    reloadSuppliers();
    clearEntry();

    connect(m_pick, &QPushButton::clicked, this, &TFormReposicao::consultar);
    connect(m_save, &QPushButton::clicked, this, &TFormReposicao::gravar);
    connect(m_delete, &QPushButton::clicked, this, &TFormReposicao::excluir);
    connect(m_import, &QPushButton::clicked, this, &TFormReposicao::importarNFe);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires only on the user's typing, not on setText, so only a hand-made change drops
    // the chosen product.
    connect(m_code, &QLineEdit::textEdited, this, [this] {
        // A different code: what was shown belongs to the product before.
        if (m_product >= 0) {
            m_product = -1;
            showProduct();
        }
    });
    // The filter turns Enter in the code box into findProduct and consumes the key.
    m_code->installEventFilter(this);
    new EnterMovesFocus(this, [this](QWidget* focus, QKeyEvent*) { return focus == m_code; });
    resize(820, 600);
}

void TFormReposicao::reloadSuppliers()
{
    m_supplier->clear();
    // The leading empty item means "no supplier"; gravar writes null for it. Blank names in
    // tbfornecedor are skipped so this stays the only empty item.
    m_supplier->addItem(QString());
    const sql::Result r = sql::select(m_db, QStringLiteral("SELECT Nome FROM tbfornecedor ORDER BY Nome"));
    for (const QVariantList& row : r.rows)
        if (!row.value(0).toString().isEmpty())
            m_supplier->addItem(row.value(0).toString());
}

void TFormReposicao::clearEntry()
{
    m_quantity->clear();
    m_price->clear();
    m_invoice->clear();
    // Each reset puts the present date and time (hours and minutes) back in the boxes.
    m_date->setText(fmt::date(Clock::instance().today()));
    m_time->setText(Clock::instance().now().time().toString(QStringLiteral("HH:mm")));
}

bool TFormReposicao::findProduct()
{
    const fmt::NumberResult code = fmt::parseNumber(m_code->text());
    // Reset first, so any failure below leaves no product chosen.
    m_product = -1;
    // The table is queried only when the text parsed as a number and is not empty.
    if (code.ok() && !m_code->text().isEmpty()) {
        const sql::Result r = sql::select(m_db,
            QStringLiteral("SELECT Codigo, Descricao, Marca, Categoria FROM tbProdutos WHERE Codigo = ?"), { code.value });
        // Only exactly one matching row counts; none, or a failed query, leave m_product at -1.
        if (r.ok() && r.size() == 1) {
            m_product = r.rows[0][0].toDouble();
            // Description, brand and category are kept because gravar copies them into the receipt
            // row.
            m_productDescription = r.rows[0][1].toString();
            m_productBrand = r.rows[0][2].toString();
            m_productCategory = r.rows[0][3].toString();
        }
    }
    // Runs on failure too, clearing what the previous product showed.
    showProduct();
    if (m_product < 0) {
        Prompt::instance().show(QStringLiteral("Produto não cadastrado!"));
        m_code->setFocus();
        // Selecting the text lets the user type a new code straight over it.
        m_code->selectAll();
        return false;
    }
    m_quantity->setFocus();
    return true;
}

void TFormReposicao::showProduct()
{
    const bool any = m_product >= 0;
    m_description->setText(any ? m_productDescription : QString());
    if (any) {
        // When stock::of gives no result the stock label stays blank rather than showing zero.
        const auto r = stock::of(m_db, m_product);
        m_stock->setText(r ? fmt::formatFloat(QStringLiteral("###,##0.###"), r->stock()) : QString());
    } else {
        m_stock->clear();
    }
    // With no product the restriction -1 matches nothing, so the grid empties.
    m_entries->setMasterRestriction(QStringLiteral("Codigo"), any ? m_product : -1.0);
    // The last row in ByCodigo order becomes current, and that is the row Excluir acts on.
    m_entries->last();
    // Excluir is enabled only when a product has rows.
    m_delete->setEnabled(any && !m_entries->isEmpty());
}

void TFormReposicao::gravar()
{
    // With no product chosen, the typed code is looked up first; a failed lookup has already told
    // the user.
    if (m_product < 0 && !findProduct())
        return;
    const fmt::NumberResult qty = fmt::parseNumber(m_quantity->text());
    // The quantity must parse, be non-empty and be above zero: "0" and "-2" are refused.
    if (!qty.ok() || m_quantity->text().trimmed().isEmpty() || qty.value <= 0) {
        Prompt::instance().show(QStringLiteral("Informe a quantidade recebida!"));
        m_quantity->setFocus();
        return;
    }
    const fmt::NumberResult price = fmt::parseNumber(m_price->text(), true);
    // The price may be zero but not negative.
    if (!price.ok() || price.value < 0) {
        Prompt::instance().show(QStringLiteral("Preço de compra inválido!"));
        m_price->setFocus();
        return;
    }
    const fmt::DateResult date = fmt::parseDate(m_date->text());
    // A null date is refused too, so the blank mask cannot be saved.
    if (!date.ok() || date.value.isNull()) {
        Prompt::instance().show(QStringLiteral("Preencha data corretamente!"));
        m_date->setFocus();
        return;
    }
    // The time is optional: one that is unreadable or invalid is written as null in Hora.
    const fmt::TimeResult time = fmt::parseTime(m_time->text());
    Table& t = *m_entries;
    // insert opens a new row; if it fails, nothing else is done.
    if (!t.insert())
        return;
    // The setValue calls run in order and stop at the first failure; a blank invoice or supplier
    // is written as null, and otherwise the invoice is stored as a number.
    const bool written = t.setValue(QStringLiteral("Codigo"), m_product)
        && t.setValue(QStringLiteral("Descricao"), m_productDescription)
        && t.setValue(QStringLiteral("Marca"), m_productBrand) && t.setValue(QStringLiteral("Categoria"), m_productCategory)
        && t.setValue(QStringLiteral("Qtd"), qty.value) && t.setValue(QStringLiteral("PrecoCompra"), price.value)
        && t.setValue(QStringLiteral("NFiscal"), m_invoice->text().isEmpty() ? QVariant() : QVariant(m_invoice->text().toDouble()))
        && t.setValue(QStringLiteral("Fornecedor"), m_supplier->currentText().isEmpty() ? QVariant() : QVariant(m_supplier->currentText()))
        && t.setValue(QStringLiteral("Data"), date.value)
        && t.setValue(QStringLiteral("Hora"), time.ok() && time.value.isValid() ? QVariant(time.value) : QVariant())
        && t.setValue(QStringLiteral("Finalizada"), QStringLiteral("S"));
    // Any failure cancels the row, so no half-filled record is left in edit.
    if (!written || !t.post()) {
        t.cancel();
        return;
    }
    // The product stays chosen: its stock and grid are refreshed with the new row, and only the
    // entry fields reset for the next receipt.
    showProduct();
    clearEntry();
    m_quantity->setFocus();
}

void TFormReposicao::excluir()
{
    // Nothing can be removed without a product or rows, and only a Yes answer removes one.
    if (m_product < 0 || m_entries->isEmpty())
        return;
    if (Prompt::instance().ask(
            QStringLiteral("DESEJA EXCLUIR ESTE REGISTRO?"), QStringLiteral("Exclusão"), PromptIcon::Question, false)
        != PromptAnswer::Yes)
        return;
    // After a removal the stock, the grid and the Excluir state are refreshed.
    if (m_entries->remove())
        showProduct();
}

void TFormReposicao::consultar()
{
    // On acceptance, findProduct looks up whatever the code box then holds.
    TFConsulta picker(m_db, *this, QStringLiteral("F3"), this);
    if (screens::execModal(&picker) == QDialog::Accepted)
        findProduct();
}

void TFormReposicao::importarNFe()
{
    // The dialog starts where the last chosen file was; m_lastFolder is updated for each file.
    const QStringList files = Prompt::instance().openFiles(
        QStringLiteral("Importar NF-e (XML)"), m_lastFolder, QStringLiteral("NF-e (*.xml *.XML)"));
    bool any = false;
    for (const QString& path : files) {
        m_lastFolder = QFileInfo(path).absolutePath();
        const QString name = QFileInfo(path).fileName();
        const nfe::ReadResult read = nfe::readFile(path);
        // Each file is handled on its own: an unreadable file, a key imported before or a failed
        // match shows a message with the file name and moves on to the next file.
        if (!read.ok()) {
            Prompt::instance().warning(QStringLiteral("%1\n%2\nNada foi gravado.").arg(name, read.error));
            continue;
        }
        if (const auto earlier = nfeimport::earlierImport(m_db, read.invoice.accessKey)) {
            Prompt::instance().warning(QStringLiteral("%1\n%2").arg(name, *earlier));
            continue;
        }
        QString error;
        const auto plan = nfeimport::match(m_db, read.invoice, &error);
        if (!plan) {
            Prompt::instance().error(QStringLiteral("%1\n%2").arg(name, error));
            continue;
        }
        TFormImportarNFe review(m_db, *plan, this);
        // The file name goes in the title only when several files were chosen, so the user knows
        // which review is open.
        if (files.size() > 1)
            review.setWindowTitle(QStringLiteral("Importar NF-e (XML) - %1").arg(name));
        // execModal comes first in the expression, so every file's review runs even after one has
        // already set any.
        any = screens::execModal(&review) == QDialog::Accepted || any;
    }
    if (any) {
        // The supplier list and the shown product's stock may have changed.
        const QString supplier = m_supplier->currentText();
        reloadSuppliers();
        m_supplier->setCurrentText(supplier);
        if (m_product >= 0)
            showProduct();
    }
}

bool TFormReposicao::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_code && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter in the code box runs the lookup and is consumed; on success findProduct moves the
        // focus to Quantidade itself.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            findProduct();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormReposicao::keyPressEvent(QKeyEvent* event)
{
    // F3 opens the product picker from anywhere in the window.
    if (event->key() == Qt::Key_F3) {
        consultar();
        return;
    }
    // Esc is accepted and dropped so QDialog's handling, which would close the window, never sees
    // it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

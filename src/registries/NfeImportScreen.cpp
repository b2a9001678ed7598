/*
 * Shows a matched invoice plan as an editable grid and lets the user finish it before it is
 * written. Each grid row mirrors one line of m_plan: edits go through cellEdited into the plan,
 * and fillRow redraws the row from it, so the plan, not the cells, holds the values. F3 and F4
 * give the current row a product by choosing or creating it, and the margin box reprices every
 * product still to be created. confirmar asks nfeimport::problem before nfeimport::write and keeps
 * the outcome for the caller, while m_filling silences the grid's own cellChanged signals while
 * rows are drawn.
 */
#include "registries/NfeImportScreen.h"

#include "platform/Clock.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "registries/ProductRules.h"
#include "registries/ProductStock.h"
#include "registries/SupplierRules.h"
#include "widgets/Captioned.h"
#include "widgets/Screens.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using nfeimport::Line;
using nfeimport::Match;

namespace {

const QString quantityMask = QStringLiteral("###,##0.###");
const QString moneyMask = QStringLiteral("###,##0.00");
// Costs per unit of ours may have more places than the invoice's price (a twelfth of it).
const QString costMask = QStringLiteral("###,##0.00##");

// The text of the Origem column; None falls out of the switch to the hint that names the two keys
// that decide the line.
QString originText(Match m)
{
    switch (m) {
    case Match::Barcode:
        return QStringLiteral("Código de barras");
    case Match::SupplierCode:
        return QStringLiteral("Código do fornecedor");
    case Match::Chosen:
        return QStringLiteral("Escolhido");
    case Match::New:
        return QStringLiteral("Novo produto");
    case Match::None:
        break;
    }
    return QStringLiteral("A escolher (F3) ou cadastrar (F4)");
}

// Cells are changed in place, never replaced: a cell is rewritten from the slot of its own edit.
void put(QTableWidget* grid, int row, int column, const QString& text, bool editable, bool right = false)
{
    // The cell is created on the first fill only, and its alignment is set then and kept. Flags
    // and text are set on every call because a row's editable cells change with its match: code,
    // description and price take edits only while the line is New.
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        if (right)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(row, column, item);
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    item->setText(text);
}

} // namespace

TFormImportarNFe::TFormImportarNFe(Database& db, const nfeimport::Plan& plan, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_plan(plan)
{
    setWindowTitle(QStringLiteral("Importar NF-e (XML)"));
    setObjectName(QStringLiteral("TFormImportarNFe"));
    const nfe::Invoice& inv = m_plan.invoice;

    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("cabecalho"));
    m_header->setTextFormat(Qt::PlainText);
    // The last arg fills %3 to %6 in one pass; %6 is the note that the supplier will be
    // registered, empty when it is already known.
    m_header->setText(
        QStringLiteral("NF-e nº %1   Série %2   Emissão %3\nFornecedor: %4   CNPJ/CPF: %5%6")
            .arg(inv.number)
            .arg(inv.series)
            .arg(fmt::date(inv.issueDate), m_plan.supplierName, suppliers::normaliseTaxId(inv.issuerTaxId),
                m_plan.supplierKnown ? QString() : QStringLiteral("   (será cadastrado)")));
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);

    m_margin = new QLineEdit(this);
    m_margin->setObjectName(QStringLiteral("margem"));
    m_margin->setAlignment(Qt::AlignRight);
    m_margin->setMaximumWidth(90);
    // The margin starts at 0 percent; margin() reads it whenever a product is proposed or
    // repriced.
    m_margin->setText(QStringLiteral("0"));
    // The picker writes the chosen code here through productCodeBox(); it is never laid out, so it
    // only carries that answer back to escolherProduto.
    m_pickedCode = new QLineEdit(this);
    m_pickedCode->hide();

    // One row per plan line in the plan's order, so a grid row index is also the index into
    // m_plan.lines.
    m_grid = new QTableWidget(int(m_plan.lines.size()), ColumnCount, this);
    m_grid->setObjectName(QStringLiteral("itens"));
    m_grid->setHorizontalHeaderLabels({ QStringLiteral("Item"), QStringLiteral("Cód. Fornecedor"),
        QStringLiteral("Descrição na NF-e"), QStringLiteral("Qtd NF"), QStringLiteral("Un."),
        QStringLiteral("Vr. Unit. NF"), QStringLiteral("Un. por Emb."), QStringLiteral("Qtd Entrada"),
        QStringLiteral("Custo Un."), QStringLiteral("Produto"), QStringLiteral("Descrição do Produto"),
        QStringLiteral("Preço Venda"), QStringLiteral("Origem") });
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_grid->verticalHeader()->hide();
    // Filling the rows sets cell text, which emits cellChanged; with m_filling set, cellEdited
    // ignores those signals instead of reading the cells back into the plan.
    m_filling = true;
    for (int row = 0; row < m_plan.lines.size(); ++row)
        fillRow(row);
    m_filling = false;
    // One width per column in Column order; the loop reads widths[c] for every c below
    // ColumnCount, so a new column needs a width here too.
    const int widths[] = { 40, 120, 145, 60, 40, 90, 95, 90, 80, 110, 150, 95, 150 };
    for (int c = 0; c < ColumnCount; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("resumo"));
    m_choose = new QPushButton(QStringLiteral("Escolher Produto (F3)"), this);
    m_create = new QPushButton(QStringLiteral("Cadastrar Produto (F4)"), this);
    m_confirm = new QPushButton(QStringLiteral("&Confirmar Entrada"), this);
    m_cancel = new QPushButton(QStringLiteral("Ca&ncelar"), this);
    // With autoDefault off, Enter pressed to finish an edit in the grid or the margin box does not
    // press one of these buttons.
    for (QPushButton* b : { m_choose, m_create, m_confirm, m_cancel })
        b->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(m_header, 1);
    top->addWidget(captioned(QStringLiteral("Margem Venda %"), m_margin, this));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_choose);
    buttons->addWidget(m_create);
    buttons->addWidget(m_summary, 1);
    buttons->addWidget(m_confirm);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(
        new QLabel(QStringLiteral("Dê duplo clique em \"Un. por Emb.\" para informar quantas unidades vêm "
                                  "em cada embalagem; em um produto novo, também no código, na descrição "
                                  "e no preço."),
            this));
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(m_grid, &QTableWidget::cellChanged, this, &TFormImportarNFe::cellEdited);
    // Runs on Enter or when the margin box loses focus; lines already matched carry no price here,
    // so only New lines change.
    connect(m_margin, &QLineEdit::editingFinished, this, [this] {
        // The products still to be created take the new margin; their price follows it.
        for (int row = 0; row < m_plan.lines.size(); ++row) {
            Line& line = m_plan.lines[row];
            if (line.match != Match::New)
                continue;
            // A margin that does not parse counts as 0 (see margin()), and the price is then
            // worked out with a margin of 0.
            line.created.margin = margin();
            line.created.price = products::salePrice(line.created.cost, line.created.margin);
            fillRow(row);
        }
    });
    connect(m_choose, &QPushButton::clicked, this, &TFormImportarNFe::escolherProduto);
    connect(m_create, &QPushButton::clicked, this, &TFormImportarNFe::cadastrarProduto);
    connect(m_confirm, &QPushButton::clicked, this, &TFormImportarNFe::confirmar);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Shows the item count, the total and the open lines before any edit.
    updateSummary();
    // Start on the first line still to be decided, where the work is.
    int first = 0;
    for (int row = 0; row < m_plan.lines.size(); ++row)
        if (m_plan.lines[row].match == Match::None) {
            first = row;
            break;
        }
    // An empty plan has no row to select; when every line is matched, first stays 0 and the first
    // row is selected.
    if (!m_plan.lines.isEmpty())
        m_grid->selectRow(first);
    m_grid->setFocus();
    resize(1300, 620);
}

double TFormImportarNFe::margin() const
{
    // Text that does not parse gives 0 rather than an error, so repricing never stops on a bad
    // margin.
    const fmt::NumberResult m = fmt::parseNumber(m_margin->text(), true);
    return m.ok() ? m.value : 0;
}

void TFormImportarNFe::fillRow(int row)
{
    const Line& line = m_plan.lines[row];
    const nfe::Item& it = line.item;
    const bool created = line.match == Match::New;
    // fillRow is called from the constructor with m_filling already set and from slots with it
    // clear; restoring the old value keeps the constructor's guard on after each row.
    const bool wasFilling = m_filling;
    m_filling = true;
    put(m_grid, row, ItemColumn, QString::number(it.number), false, true);
    put(m_grid, row, SupplierCodeColumn, it.supplierCode, false);
    put(m_grid, row, ItemDescriptionColumn, it.description, false);
    put(m_grid, row, InvoiceQuantityColumn, fmt::formatFloat(quantityMask, it.quantity), false, true);
    put(m_grid, row, UnitColumn, it.unit, false);
    put(m_grid, row, InvoicePriceColumn, fmt::formatFloat(costMask, it.unitPrice), false, true);
    put(m_grid, row, FactorColumn, fmt::formatFloat(quantityMask, line.factor), true, true);
    put(m_grid, row, QuantityColumn, fmt::formatFloat(quantityMask, line.quantity()), false, true);
    put(m_grid, row, CostColumn, fmt::formatFloat(costMask, line.unitCost()), false, true);
    // A New line shows the code it will be created with, any other line its matched product; a
    // code of 0, or the -1 of an unmatched line, leaves the cell empty.
    const double code = created ? line.created.code : line.product;
    put(m_grid, row, ProductColumn, code > 0 ? products::codeText(code) : QString(), created, true);
    put(m_grid, row, ProductDescriptionColumn, created ? line.created.description : line.productDescription, created);
    put(m_grid, row, SalePriceColumn, created ? fmt::formatFloat(moneyMask, line.created.price) : QString(), created,
        true);
    put(m_grid, row, OriginColumn, originText(line.match), false);
    // Rows still to be decided are tinted red on every cell; the empty brush clears the tint once
    // the line has a product.
    const QBrush background = line.match == Match::None ? QBrush(QColor(255, 226, 226)) : QBrush();
    for (int c = 0; c < ColumnCount; ++c)
        m_grid->item(row, c)->setBackground(background);
    m_filling = wasFilling;
}

void TFormImportarNFe::cellEdited(int row, int column)
{
    // cellChanged also fires for the writes made by fillRow itself; those are dropped here, as is
    // any row outside the plan.
    if (m_filling || row < 0 || row >= m_plan.lines.size())
        return;
    Line& line = m_plan.lines[row];
    const QString text = m_grid->item(row, column)->text().trimmed();
    switch (column) {
    case FactorColumn: {
        const fmt::NumberResult f = fmt::parseNumber(text);
        // The negated test also refuses NaN, which fails every comparison. Example: a price of
        // 24.00 per box with a factor of 12 gives 2.00 per unit, and 3 boxes enter 36 units.
        if (!f.ok() || !(f.value > 0)) {
            Prompt::instance().show(QStringLiteral("Informe quantas unidades vêm em cada embalagem (maior que zero)."));
        } else {
            line.factor = f.value;
            if (line.match == Match::New) {
                // The cost per unit changed: the price follows the margin it was made with.
                line.created.cost = line.unitCost();
                line.created.price = products::salePrice(line.created.cost, line.created.margin);
            }
        }
        break;
    }
    // Code, description and price are kept only for a line being created; for other lines the cell
    // is read-only, and fillRow below undoes any change.
    case ProductColumn:
        if (line.match == Match::New) {
            const fmt::NumberResult c = fmt::parseNumber(text);
            if (c.ok() && c.value > 0)
                line.created.code = c.value;
            else
                Prompt::instance().show(QStringLiteral("Código inválido!"));
        }
        break;
    case ProductDescriptionColumn:
        // Stored in capitals, so the redraw shows the description as it will be written.
        if (line.match == Match::New)
            line.created.description = text.toUpper();
        break;
    case SalePriceColumn:
        if (line.match == Match::New) {
            const fmt::NumberResult p = fmt::parseNumber(text);
            if (p.ok() && p.value >= 0)
                line.created.price = p.value;
            else
                Prompt::instance().show(QStringLiteral("Preço de venda inválido!"));
        }
        break;
    default:
        break;
    }
    // Shown again as kept: a refused value goes back to what it was.
    fillRow(row);
    updateSummary();
}

// The total adds every item's invoice value, matched or not; open counts the lines with no product
// yet.
void TFormImportarNFe::updateSummary()
{
    int open = 0;
    double total = 0;
    for (const Line& line : m_plan.lines) {
        if (line.match == Match::None)
            ++open;
        total += line.item.total;
    }
    m_summary->setText(QStringLiteral("%1 itens   Total dos produtos R$ %2   %3")
                           .arg(m_plan.lines.size())
                           .arg(fmt::formatFloat(moneyMask, total),
                               open == 0 ? QStringLiteral("Todos os itens têm produto.")
                                         : QStringLiteral("%1 a escolher ou cadastrar.").arg(open)));
}

// Collects the codes already given to other lines being created, keyed by stock::codeKey, so
// proposeProduct does not hand two new lines the same in-store code. The current row is left out
// because its own code is being replaced.
QSet<qint64> TFormImportarNFe::codesCreatedElsewhere(int exceptRow) const
{
    QSet<qint64> taken;
    for (int row = 0; row < m_plan.lines.size(); ++row)
        if (row != exceptRow && m_plan.lines[row].match == Match::New)
            taken.insert(stock::codeKey(m_plan.lines[row].created.code));
    return taken;
}

void TFormImportarNFe::escolherProduto()
{
    const int row = m_grid->currentRow();
    // With no current row, the command does nothing.
    if (row < 0)
        return;
    // Cleared first so that a code left from an earlier pick is not taken as this pick's answer;
    // an empty box after the picker closes means nothing was chosen.
    m_pickedCode->clear();
    TFConsulta picker(m_db, *this, QStringLiteral("F3"), this);
    if (screens::execModal(&picker) != QDialog::Accepted || m_pickedCode->text().isEmpty())
        return;
    // The picked code is looked up again, so a code the database does not know is refused instead
    // of matched.
    const auto product = nfeimport::findProduct(m_db, m_pickedCode->text().toDouble());
    if (!product) {
        Prompt::instance().show(QStringLiteral("Produto não cadastrado!"));
        return;
    }
    // Choosing replaces whatever the line had, including a product that was to be created; created
    // keeps its old values, but they no longer count once match is Chosen.
    Line& line = m_plan.lines[row];
    line.match = Match::Chosen;
    line.product = product->code;
    line.productDescription = product->description;
    fillRow(row);
    updateSummary();
    m_grid->setFocus();
}

void TFormImportarNFe::cadastrarProduto()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    Line& line = m_plan.lines[row];
    // F4 on any line, even one already matched or being created, proposes a fresh product from the
    // item at the current margin and drops earlier edits to it.
    line.created = nfeimport::proposeProduct(m_db, line, margin(), codesCreatedElsewhere(row));
    line.match = Match::New;
    // product goes back to -1 so the line no longer points at a matched product; fillRow then
    // shows created.code instead.
    line.product = -1;
    line.productDescription.clear();
    fillRow(row);
    updateSummary();
    // The code is what the shop may want to change first (its own label, say).
    m_grid->setCurrentCell(row, ProductColumn);
    m_grid->setFocus();
}

void TFormImportarNFe::confirmar()
{
    // problem() reports what keeps the plan from being written; the grid then jumps to the first
    // open line, if there is one.
    if (const auto why = nfeimport::problem(m_db, m_plan)) {
        Prompt::instance().show(*why);
        for (int row = 0; row < m_plan.lines.size(); ++row)
            if (m_plan.lines[row].match == Match::None) {
                m_grid->selectRow(row);
                break;
            }
        return;
    }
    // The clock gives the time that write records; the plan is passed with every edit made here.
    m_outcome = nfeimport::write(m_db, m_plan, Clock::instance().now());
    // On failure the dialog stays open with the plan as edited, and write leaves the database as
    // it was, so confirming can be tried again.
    if (!m_outcome.ok) {
        Prompt::instance().error(m_outcome.error);
        return;
    }
    QString text = QStringLiteral("NF-e nº %1 importada: %2 entradas de estoque gravadas.")
                       .arg(m_plan.invoice.number)
                       .arg(m_outcome.entries);
    if (m_outcome.productsCreated > 0)
        text += QStringLiteral("\n%1 produto(s) cadastrado(s).").arg(m_outcome.productsCreated);
    if (m_outcome.supplierAdded)
        text += QStringLiteral("\nFornecedor %1 cadastrado.").arg(m_plan.supplierName);
    Prompt::instance().information(text);
    // Accepting closes the dialog with m_outcome set, and the caller reads it through outcome().
    accept();
}

void TFormImportarNFe::keyPressEvent(QKeyEvent* event)
{
    // F3 and F4 reach here when the focused widget does not take them; every other key goes to
    // QDialog, which treats Escape as cancel.
    switch (event->key()) {
    case Qt::Key_F3:
        escolherProduto();
        return;
    case Qt::Key_F4:
        cadastrarProduto();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

/*
 * Lists the products of tbProdutos in code order and prints label sheets of them. Typing in the
 * name box narrows the table to descriptions beginning with the text. Each print builds its report
 * at click time over that same table, so the sheet follows the restriction then in force. The two
 * radio buttons only choose which of the two print buttons is visible, and neither is checked at
 * first.
 */
#include "registries/LabelsScreen.h"

#include "data/Filter.h"
#include "data/Table.h"
#include "printing/ReportPreview.h"
#include "registries/ClientReports.h"
#include "registries/LabelSheets.h"
#include "widgets/Screens.h"
#include "widgets/TableModel.h"
#include "widgets/UpperCaseBox.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString printHint = QStringLiteral("Imprimir Papel A4 Impressora jato tinta, Laser!");

} // namespace

TForEtiquetas::TForEtiquetas(Database& db, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Emissão de Etiquetas"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setObjectName(QStringLiteral("TForEtiquetas"));

    // The table is parented to the dialog, so it is deleted with it; the ByCodigo index gives the
    // grid its code order.
    m_table = new Table(db, QStringLiteral("tbProdutos"), this);
    m_table->setIndexName(QStringLiteral("ByCodigo"));
    // Codigo, Descricao, Valor and Unidade are the fields the label sheets read; Marca and
    // Categoria are only shown in the grid.
    m_model = new TableModel(*m_table,
        {
            { QStringLiteral("Codigo"), QStringLiteral("Codigo"), QStringLiteral("0000000000000"), 120, {} },
            { QStringLiteral("Descricao"), QStringLiteral("Descricao"), {}, 330, {} },
            { QStringLiteral("Valor"), QStringLiteral("Valor"), QStringLiteral("###,##0.00"), 80, {} },
            { QStringLiteral("Unidade"), QStringLiteral("Unidade"), {}, 60, {} },
            { QStringLiteral("Marca"), QStringLiteral("Marca"), {}, 130, {} },
            { QStringLiteral("Categoria"), QStringLiteral("Categoria"), {}, 130, {} },
        },
        this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_model->attach(m_grid);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("EditNome"));
    m_name->setMaxLength(50);
    auto* nameLabel = new QLabel(QStringLiteral("Listar Nome: "), this);
    nameLabel->setBuddy(m_name);

    auto* model = new QGroupBox(QStringLiteral("Modelo da Etiqueta: "), this);
    auto* modelLayout = new QHBoxLayout(model);
    m_shelf = new QRadioButton(QStringLiteral("Gôndola"), model);
    m_standard = new QRadioButton(QStringLiteral("Padrão"), model);
    auto* options = new QButtonGroup(model);
    options->addButton(m_shelf);
    options->addButton(m_standard);
    modelLayout->addWidget(m_shelf);
    modelLayout->addWidget(m_standard);

    const QIcon printIcon
        = QIcon::fromTheme(QStringLiteral("document-print"), style()->standardIcon(QStyle::SP_FileIcon));
    m_printStandard = new QPushButton(printIcon, QStringLiteral("Imprimir"), this);
    m_printStandard->setObjectName(QStringLiteral("printStandard"));
    m_printShelf = new QPushButton(printIcon, QStringLiteral("Imprimir"), this);
    m_printShelf->setObjectName(QStringLiteral("printShelf"));
    // In a dialog an auto-default button is clicked by Enter, so with this left on, pressing Enter
    // in the name box would open a preview.
    for (QPushButton* b : { m_printStandard, m_printShelf }) {
        b->setToolTip(printHint);
        b->setAutoDefault(false);
    }
    // Until the shelf option is checked, only the standard print button shows.
    m_printShelf->hide();
    m_exit = new QPushButton(QStringLiteral("&Sair"), this);
    m_exit->setToolTip(QStringLiteral("Clique para Sair!"));
    m_exit->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(nameLabel);
    top->addWidget(m_name, 1);
    top->addSpacing(12);
    top->addWidget(model);
    top->addWidget(m_printStandard);
    top->addWidget(m_printShelf);
    top->addWidget(m_exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);

    // The box is upper case like the descriptions it looks for; each change restricts the list.
    keepUpperCase(m_name);
    connect(m_name, &QLineEdit::textChanged, this, &TForEtiquetas::restrictTo);
    // Switching options toggles both buttons, one off and one on; modelChosen reads only the shelf
    // state, so running it twice gives the same result.
    connect(m_shelf, &QRadioButton::toggled, this, &TForEtiquetas::modelChosen);
    connect(m_standard, &QRadioButton::toggled, this, &TForEtiquetas::modelChosen);
    // A fresh report is built on every click, so the preview follows the current restriction.
    connect(m_printStandard, &QPushButton::clicked, this,
        [this] { printing::ReportPreview::exec(standardReport(), this); });
    connect(m_printShelf, &QPushButton::clicked, this, [this] { printing::ReportPreview::exec(shelfReport(), this); });
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);

    // The table is opened only after the connections are made, then placed on its first product so
    // the grid starts at the top of the code order.
    m_table->open();
    m_table->first();
    m_name->setFocus();
    resize(960, 560);
}

// The dialog lives on the stack only for the modal run, and its table and widgets go with it when
// this returns; the result is whatever execModal gives back.
int TForEtiquetas::open(Database& db, QWidget* parent)
{
    TForEtiquetas screen(db, parent);
    return screens::execModal(&screen);
}

void TForEtiquetas::restrictTo(const QString& text)
{
    // An empty box lists every product again.
    m_table->setFilter(text.isEmpty() ? Filter() : Filter::beginsWith(QStringLiteral("Descricao"), text));
    // Moves to the first row the new filter leaves, so the grid does not stay on a row that has
    // dropped out.
    m_table->first();
}

void TForEtiquetas::modelChosen()
{
    // The button group makes the options exclusive, so checking Padrão unchecks Gôndola and brings
    // the standard print button back.
    const bool shelf = m_shelf->isChecked();
    m_printShelf->setVisible(shelf);
    m_printStandard->setVisible(!shelf);
}

printing::Report TForEtiquetas::standardReport() const
{
    // The data source wraps the screen's own table, so the labels come from the rows the grid is
    // showing.
    return barcodes::standardLabels(std::make_shared<clients::TableRows>(*m_table));
}

printing::Report TForEtiquetas::shelfReport() const
{
    return barcodes::shelfLabels(std::make_shared<clients::TableRows>(*m_table));
}

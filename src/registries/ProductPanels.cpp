/*
 * Builds two panels of the product screen. ProductSearchPanel moves the products Table's cursor as
 * the user types, switching the table's index between description and code order; the grid shows
 * three columns through a TableModel attached to the same table. ProductReportPanel collects the
 * user's choices for a report, either a category or brand filter or a kind of product, together
 * with the order, and emits them as a products::ReportFilter. Each panel asks to be closed through
 * its closeRequested signal.
 */
#include "registries/ProductPanels.h"

#include "data/Query.h"
#include "data/Table.h"
#include "platform/Formats.h"
#include "widgets/TableModel.h"
#include "widgets/UpperCaseBox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A drop-down whose entries are read again each time it opens, so a name added meanwhile is there.
class FreshCombo : public QComboBox {
public:
    // Filled once at construction and again before each popup. Each fill runs the statement
    // against the database at that moment.
    FreshCombo(Database& db, const QString& statement, QWidget* parent)
        : QComboBox(parent)
        , m_db(db)
        , m_statement(statement)
    {
        reload();
    }
    void showPopup() override
    {
        reload();
        QComboBox::showPopup();
    }
    // The text shown before the refill is selected again if it is still among the rows. If not,
    // findText gives −1 and the box is left with no selection.
    void reload()
    {
        const QString current = currentText();
        clear();
        const sql::Result r = sql::select(m_db, m_statement);
        for (const QVariantList& row : r.rows)
            addItem(row.value(0).toString());
        setCurrentIndex(findText(current));
    }

private:
    Database& m_db;
    QString m_statement;
};

} // namespace

// Searching starts by name. The grid reads straight from the same products Table, so moving the
// cursor also moves the grid.
ProductSearchPanel::ProductSearchPanel(Table& products, QWidget* parent)
    : QGroupBox(QStringLiteral("Localizar por:  "), parent)
    , m_products(products)
{
    setObjectName(QStringLiteral("searchPanel"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("searchText"));
    m_text->setMaxLength(50);
    m_byName = new QRadioButton(QStringLiteral("Nome"), this);
    m_byCode = new QRadioButton(QStringLiteral("Codigo"), this);
    m_byName->setChecked(true);
    m_close = new QPushButton(QStringLiteral("&Fechar"), this);
    m_close->setToolTip(QStringLiteral("Sair da tela de pesquisa!"));
    m_close->setAutoDefault(false);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("searchGrid"));
    m_model = new TableModel(products,
        { { QStringLiteral("Codigo"), QStringLiteral("Codigo"), QStringLiteral("0000000000000"), 120, {} },
            { QStringLiteral("Descricao"), QStringLiteral("Descricao"), {}, 300, {} },
            { QStringLiteral("Valor"), QStringLiteral("Valor"), QStringLiteral("###,##0.00"), 90, {} } },
        this);
    m_model->attach(m_grid);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto* top = new QHBoxLayout;
    top->addWidget(m_text, 1);
    top->addWidget(m_byName);
    top->addWidget(m_byCode);
    top->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);

    // Text is kept in capitals as typed.
    keepUpperCase(m_text);
    connect(m_text, &QLineEdit::textChanged, this, &ProductSearchPanel::search);
    // Only the Nome button is connected. Switching between the two always toggles it, so each
    // switch runs one search.
    connect(m_byName, &QRadioButton::toggled, this, &ProductSearchPanel::search);
    connect(m_close, &QPushButton::clicked, this, &ProductSearchPanel::closeRequested);
}

// The index is changed only when it differs, compared without case. If the change fails, the
// cursor is not moved.
void ProductSearchPanel::search()
{
    const bool byName = m_byName->isChecked();
    const QString index = byName ? QStringLiteral("ByDescricao") : QStringLiteral("ByCodigo");
    if (m_products.indexName().compare(index, Qt::CaseInsensitive) != 0 && !m_products.setIndexName(index))
        return;
    const QString text = m_text->text();
    if (byName) {
        // Name search positions the cursor at the nearest description, even on a partial text such
        // as "PAR".
        m_products.findNearest({ text });
        return;
    }
    // A code search takes digits only; anything else leaves the cursor where it is.
    const fmt::NumberResult code = fmt::parseNumber(text);
    // An empty text returns the cursor to the first record. A text that does not parse, such as
    // "12A", does nothing.
    if (text.isEmpty())
        m_products.first();
    else if (code.ok())
        m_products.findNearest({ code.value });
}

// Two independent choices. The left group prints one category or brand; the right one prints a
// kind of product in a chosen order.
ProductReportPanel::ProductReportPanel(Database& db, QWidget* parent)
    : QGroupBox(QStringLiteral("Relatórios : "), parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("reportPanel"));
    auto* filter = new QGroupBox(QStringLiteral("Filtro: "), this);
    m_byCategory = new QRadioButton(QStringLiteral(" > "), filter);
    m_byBrand = new QRadioButton(QStringLiteral(" > "), filter);
    m_categories = new FreshCombo(db, QStringLiteral("SELECT Categoria FROM tbCategoria ORDER BY Categoria"), filter);
    m_brands = new FreshCombo(db, QStringLiteral("SELECT Marca FROM tbMarcas ORDER BY Marca"), filter);
    m_printFiltered = new QPushButton(QStringLiteral("&Imprimir"), filter);
    auto* f = new QGridLayout(filter);
    f->addWidget(new QLabel(QStringLiteral("Por Categoria: "), filter), 0, 0);
    f->addWidget(m_byCategory, 0, 1);
    f->addWidget(m_categories, 0, 2);
    f->addWidget(new QLabel(QStringLiteral("Por Marca:  "), filter), 1, 0);
    f->addWidget(m_byBrand, 1, 1);
    f->addWidget(m_brands, 1, 2);
    f->addWidget(m_printFiltered, 2, 2, Qt::AlignRight);
    f->setColumnStretch(2, 1);
    // The two " > " exclude each other; choosing a name chooses its option.
    auto* choice = new QButtonGroup(this);
    choice->addButton(m_byCategory);
    choice->addButton(m_byBrand);
    // activated fires only on a user's choice, not on reload(), so refreshing a list never
    // switches the option.
    connect(m_categories, &QComboBox::activated, m_byCategory, [this] { m_byCategory->setChecked(true); });
    connect(m_brands, &QComboBox::activated, m_byBrand, [this] { m_byBrand->setChecked(true); });

    auto* list = new QGroupBox(QStringLiteral("Cadastro: "), this);
    m_kind = new QButtonGroup(this);
    m_order = new QButtonGroup(this);
    auto* l = new QGridLayout(list);
    l->addWidget(new QLabel(QStringLiteral("Filtro Por: "), list), 0, 0);
    // The button ids 0, 1 and 2 are the ones listChoice() maps to Services, Goods and All.
    const QStringList kinds = { QStringLiteral("Serviços"), QStringLiteral("Produtos"), QStringLiteral("Tudo") };
    for (int i = 0; i < kinds.size(); ++i) {
        auto* r = new QRadioButton(kinds[i], list);
        m_kind->addButton(r, i);
        l->addWidget(r, 0, i + 1);
    }
    m_kind->button(2)->setChecked(true);
    l->addWidget(new QLabel(QStringLiteral("Ordem: "), list), 1, 0);
    const QStringList orders = { QStringLiteral("1 - 9..."), QStringLiteral("A - Z") };
    for (int i = 0; i < orders.size(); ++i) {
        auto* r = new QRadioButton(orders[i], list);
        m_order->addButton(r, i);
        l->addWidget(r, 1, i + 1);
    }
    m_order->button(0)->setChecked(true);
    m_printList = new QPushButton(QStringLiteral("&Imprimir"), list);
    l->addWidget(m_printList, 2, 3, Qt::AlignRight);

    m_close = new QPushButton(QStringLiteral("Sair "), this);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(filter, 1);
    layout->addWidget(list, 1);
    layout->addWidget(m_close, 0, Qt::AlignBottom);
    // With auto-default off, no button becomes the default when it takes focus.
    for (QPushButton* b : { m_printFiltered, m_printList, m_close })
        b->setAutoDefault(false);

    connect(m_printFiltered, &QPushButton::clicked, this, [this] { Q_EMIT printRequested(filteredChoice()); });
    connect(m_printList, &QPushButton::clicked, this, [this] { Q_EMIT printRequested(listChoice()); });
    connect(m_close, &QPushButton::clicked, this, &ProductReportPanel::closeRequested);
}

products::ReportFilter ProductReportPanel::filteredChoice() const
{
    products::ReportFilter f;
    // When neither option has been chosen yet, the brand box's text is used.
    if (m_byCategory->isChecked())
        f.category = m_categories->currentText();
    else
        f.brand = m_brands->currentText();
    // The order is taken from the list group's buttons, so it applies to this report as well.
    f.byDescription = m_order->checkedId() == 1;
    return f;
}

products::ReportFilter ProductReportPanel::listChoice() const
{
    products::ReportFilter f;
    // Any id other than 0 or 1, including −1 for no choice, gives All.
    switch (m_kind->checkedId()) {
    case 0:
        f.kind = products::ReportFilter::Kind::Services;
        break;
    case 1:
        f.kind = products::ReportFilter::Kind::Goods;
        break;
    default:
        f.kind = products::ReportFilter::Kind::All;
    }
    f.byDescription = m_order->checkedId() == 1;
    return f;
}

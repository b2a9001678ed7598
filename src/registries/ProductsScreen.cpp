/*
 * A product registration dialog that edits rows of tbProdutos through one Table, with every box
 * bound to its field by FieldLink. The table's signals drive the screen: each record change or
 * delete runs showCurrent, each state change resets the buttons and takes a new m_typingFrom
 * snapshot, and each post locks the code box. showCurrent recomputes the stock with stock::of and
 * writes it back to the row, loads the picture and applies the code lock; m_showing keeps that
 * write from re-entering it. An event filter on the whole application catches Ctrl+L, clicks on
 * the code caption and the picture, and focus leaving the margin. reject compares the record with
 * the snapshot before letting a typed product go.
 */
#include "registries/ProductsScreen.h"

#include "data/ProductCodes.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "printing/ReportPreview.h"
#include "registries/BarcodeGeneratorScreen.h"
#include "registries/LookupListScreen.h"
#include "registries/ProductPanels.h"
#include "registries/ProductRules.h"
#include "registries/ProductStock.h"
#include "widgets/Captioned.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/FieldLink.h"
#include "widgets/Navigator.h"
#include "widgets/PictureFiles.h"
#include "widgets/Screens.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Thirteen digits, the same length as the validator and the maximum length given to the code box
// in buildForm.
const QString codeMask = QStringLiteral("0000000000000");

// The three lists a product picks from, in the order of the "Incluir Nova" buttons.
struct ListKind {
    const char* table;
    const char* field;
    const char* productField;
};
const ListKind lists[3] = {
    { "tbCategoria", "Categoria", "Categoria" },
    { "tbMarcas", "Marca", "Marca" },
    { "tbMedidas", "UnMedida", "Unidade" },
};

// Auto-default is off so that pressing Enter in a field cannot click whichever button last had
// focus.
QPushButton* button(const QString& text, QWidget* parent, const QString& hint = {})
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

} // namespace

// The rules are installed, the index and new-record defaults are set and the widgets are built
// before bindFields, which needs both the table and the boxes; the signals are connected before
// the table opens.
TFormProdutos::TFormProdutos(Database& db, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_table(new Table(db, QStringLiteral("tbProdutos"), this))
{
    products::installRules();
    setWindowTitle(QStringLiteral("Cadastro"));
    setObjectName(QStringLiteral("TFormProdutos"));
    m_table->setIndexName(QStringLiteral("ByCodigo"));
    m_table->setOnNewRecord([](Table& t) {
        t.setValue(QStringLiteral("MonitorarEstq"), QStringLiteral("S"));
        t.setValue(QStringLiteral("PermiteVenda"), QStringLiteral("S"));
        t.setValue(QStringLiteral("Estoque"), 0);
        t.setValue(QStringLiteral("EstoqueMinimo"), 0);
        t.setValue(QStringLiteral("PrecoCusto"), 0);
        t.setValue(QStringLiteral("Margem"), 0);
    });
    buildForm();
    bindFields();

    connect(m_table, &Table::recordChanged, this, &TFormProdutos::showCurrent);
    connect(m_table, &Table::stateChanged, this, &TFormProdutos::applyButtons);
    // The snapshot is retaken on every state change, so isTyping compares against the record as
    // the current insert or edit began.
    connect(m_table, &Table::stateChanged, this, [this] { m_typingFrom = m_table->record(); });
    // A product just saved has a code, so the code box locks at once.
    connect(m_table, &Table::afterPost, this, &TFormProdutos::applyCodeLock);
    connect(m_table, &Table::afterDelete, this, &TFormProdutos::showCurrent);

    // The explicit applyButtons covers the opening state, whatever signals openAtLast sends.
    m_table->openAtLast();
    applyButtons();
    // A database that came with repeated codes says which, until they are resolved; the unique
    // index follows as soon as they are.
    if (!productcodes::ensureIndex(m_db)) {
        const QList<double> repeated = productcodes::repeated(m_db);
        if (!repeated.isEmpty())
            Prompt::instance().warning(productcodes::repeatedMessage(repeated));
    }
    // Deleting one of the repeated products may make the unique index possible, so it is tried
    // again after every delete.
    connect(m_table, &Table::afterDelete, this, [this] { productcodes::ensureIndex(m_db); });
    // An empty table opens straight into a new product.
    if (m_table->isEmpty())
        incluirNovo();
    else
        showCurrent();

    new EnterMovesFocus(this);
    // Installed on the application, so events of every child widget reach eventFilter; the
    // destructor removes it, because the application outlives this dialog.
    qApp->installEventFilter(this);
    resize(900, 640);
}

TFormProdutos::~TFormProdutos() { qApp->removeEventFilter(this); }

int TFormProdutos::openAtLast(Database& db, QWidget* parent)
{
    TFormProdutos form(db, parent);
    return screens::execModal(&form);
}

void TFormProdutos::buildForm()
{
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("Cadastro de Produto"));

    m_navigator = new Navigator(*m_table, page);
    m_navigator->setVisibleButtons({ Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last });
    m_new = button(QStringLiteral("Incluir &Novo"), page);
    m_saveNew = button(QStringLiteral("&Salvar"), page);
    m_saveNew->setObjectName(QStringLiteral("salvarNovo"));
    m_saveEdit = button(QStringLiteral("&Salvar"), page);
    m_saveEdit->setObjectName(QStringLiteral("salvarEdicao"));
    m_cancel = button(QStringLiteral("&Cancelar"), page);
    m_delete = button(QStringLiteral("&Excluir"), page);
    m_search = button(QStringLiteral("&Localizar"), page, QStringLiteral("Atalho Ctrl+L "));
    m_report = button(QStringLiteral("&Relatorio"), page);
    m_exit = button(QStringLiteral("S&air"), page, QStringLiteral("Sai da Tela de Cadastro de Produtos!"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_navigator);
    for (QPushButton* b : { m_new, m_saveNew, m_saveEdit, m_cancel, m_delete, m_search, m_report })
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(m_exit);

    // A maxLength of 0 leaves the box's own limit in place.
    auto line = [page](const char* name, int maxLength = 0) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QLatin1String(name));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    m_code = line("EditCodigoBarra", 13);
    // The validator lets through only 0 to 13 digits, matching the maximum length.
    m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,13}")), m_code));
    m_description = line("Editproduto", 50);
    m_cost = line("EditVrCompra");
    m_margin = line("DBEdit2");
    m_price = line("EditPrecoVenda");
    m_stock = line("Estoque");
    m_minimum = line("EstoqueMinimo");
    for (QLineEdit* e : { m_cost, m_margin, m_price, m_stock, m_minimum })
        e->setAlignment(Qt::AlignRight);
    m_service = new QCheckBox(QStringLiteral("Definir como Serviço"), page);
    m_sellWithoutStock = new QCheckBox(QStringLiteral("Permite venda sem estoque"), page);
    m_copyCode = button(QStringLiteral("Copiar Codigo"), page);
    m_generate = button(QStringLiteral("Gerar Codigo Barra"), page,
        QStringLiteral("Gera Codigo de barra valido caso use leitor de codigo para para ler os codigo de seus produtos!"));
    m_calculate = button(QStringLiteral("Calcular"), page);

    // Pointers to the members, so one loop creates all three combos; i is captured by value so
    // each "Incluir Nova" opens its own list.
    QComboBox** combos[3] = { &m_category, &m_brand, &m_unit };
    for (int i = 0; i < 3; ++i) {
        *combos[i] = new QComboBox(page);
        (*combos[i])->setObjectName(QLatin1String(lists[i].productField));
        m_addToList[i] = button(QStringLiteral("Incluir Nova"), page);
        connect(m_addToList[i], &QPushButton::clicked, this, [this, i] { incluirNaLista(i); });
    }
    m_addToList[0]->setToolTip(QStringLiteral("Cadastrar nova categoria!"));

    m_picture = new QLabel(page);
    m_picture->setObjectName(QStringLiteral("Image1"));
    // showPicture scales the image to this size less 4 pixels, so it fits inside the frame.
    m_picture->setFixedSize(240, 240);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setCursor(Qt::PointingHandCursor);
    m_picture->setToolTip(QStringLiteral("Clique para escolher a foto do produto"));

    auto withButton = [page](QWidget* box, QWidget* b) {
        auto* w = new QWidget(page);
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(box, 1);
        l->addWidget(b);
        return w;
    };
    auto* codeRow = new QWidget(page);
    auto* codeLayout = new QHBoxLayout(codeRow);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->addWidget(m_code, 1);
    codeLayout->addWidget(m_copyCode);
    codeLayout->addWidget(m_generate);

    auto* form = new QGridLayout;
    form->setVerticalSpacing(4);
    // captioned hands back the caption label; eventFilter treats a click on it as a code search.
    form->addWidget(captioned(QStringLiteral("Codigo"), codeRow, page, &m_codeLabel), 0, 0, 1, 2);
    m_codeLabel->setCursor(Qt::PointingHandCursor);
    m_codeLabel->setToolTip(QStringLiteral("Clique aqui para localizar o produto!"));
    m_codeLabel->setStyleSheet(QStringLiteral("color: #1a4f9c; text-decoration: underline;"));
    form->addWidget(captioned(QStringLiteral("Produto Descrição"), m_description, page), 1, 0, 1, 2);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_service);
    checks->addWidget(m_sellWithoutStock);
    checks->addStretch();
    form->addLayout(checks, 2, 0, 1, 2);
    form->addWidget(captioned(QStringLiteral("Categoria"), withButton(m_category, m_addToList[0]), page), 3, 0, 1, 2);
    form->addWidget(captioned(QStringLiteral("Marca"), withButton(m_brand, m_addToList[1]), page), 4, 0);
    form->addWidget(captioned(QStringLiteral("Un. Medida"), withButton(m_unit, m_addToList[2]), page), 4, 1);

    auto* price = new QGroupBox(QStringLiteral("Formação de Preço R$"), page);
    auto* p = new QGridLayout(price);
    p->addWidget(captioned(QStringLiteral("Preço (Custo) R$"), m_cost, price), 0, 0);
    p->addWidget(captioned(QStringLiteral("Margem Venda %"), m_margin, price), 0, 1);
    p->addWidget(captioned(QStringLiteral("Preço Venda R$"), m_price, price), 0, 2);
    p->addWidget(m_calculate, 0, 3, Qt::AlignBottom);
    form->addWidget(price, 5, 0, 1, 2);
    form->addWidget(captioned(QStringLiteral("Estoque"), m_stock, page), 6, 0);
    form->addWidget(captioned(QStringLiteral("Estoque Mínimo"), m_minimum, page), 6, 1);
    form->setRowStretch(7, 1);

    auto* body = new QHBoxLayout;
    body->addLayout(form, 1);
    auto* pictureColumn = new QVBoxLayout;
    pictureColumn->addWidget(m_picture);
    pictureColumn->addStretch();
    body->addLayout(pictureColumn);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(bar);
    pageLayout->addLayout(body, 1);

    // Both panels sit below the tabs, hidden; each button hides the other panel, so at most one
    // shows.
    m_searchPanel = new ProductSearchPanel(*m_table, this);
    m_searchPanel->hide();
    m_reportPanel = new ProductReportPanel(m_db, this);
    m_reportPanel->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addWidget(m_searchPanel, 1);
    layout->addWidget(m_reportPanel);

    connect(m_new, &QPushButton::clicked, this, &TFormProdutos::incluirNovo);
    connect(m_saveNew, &QPushButton::clicked, this, &TFormProdutos::salvarNovo);
    connect(m_saveEdit, &QPushButton::clicked, this, &TFormProdutos::salvarEdicao);
    connect(m_cancel, &QPushButton::clicked, this, &TFormProdutos::cancelar);
    connect(m_delete, &QPushButton::clicked, this, &TFormProdutos::excluir);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_copyCode, &QPushButton::clicked, this, &TFormProdutos::copiarCodigo);
    connect(m_generate, &QPushButton::clicked, this, &TFormProdutos::gerarCodigo);
    connect(m_calculate, &QPushButton::clicked, this, &TFormProdutos::calcular);
    connect(m_search, &QPushButton::clicked, this, [this] {
        m_reportPanel->hide();
        m_searchPanel->show();
        m_searchPanel->textBox()->setFocus();
    });
    connect(m_report, &QPushButton::clicked, this, [this] {
        m_searchPanel->hide();
        m_reportPanel->show();
    });
    connect(m_searchPanel, &ProductSearchPanel::closeRequested, m_searchPanel, &QWidget::hide);
    connect(m_reportPanel, &ProductReportPanel::closeRequested, m_reportPanel, &QWidget::hide);
    // A report that cannot be built shows the error instead of an empty preview.
    connect(m_reportPanel, &ProductReportPanel::printRequested, this, [this](const products::ReportFilter& f) {
        QString error;
        const auto report = products::productReport(m_db, f, &error);
        if (!report) {
            Prompt::instance().error(error);
            return;
        }
        printing::ReportPreview::exec(*report, this);
    });

    // Enter follows the order in which a product is filled in.
    const QList<QWidget*> order { m_code, m_description, m_service, m_sellWithoutStock, m_category, m_brand, m_unit,
        m_cost, m_margin, m_price, m_minimum };
    // Each widget is chained to the next; the stock box is left out and takes no focus because
    // refreshStock sets it from the movements.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    m_stock->setFocusPolicy(Qt::NoFocus);
}

void TFormProdutos::bindFields()
{
    using Case = FieldLink::Case;
    Table& t = *m_table;
    FieldLink::bind(m_code, t, QStringLiteral("Codigo"), { Case::Upper, {}, codeMask, false });
    FieldLink::bind(m_description, t, QStringLiteral("Descricao"), { Case::Upper, {}, {}, false });
    FieldLink::bind(m_service, t, QStringLiteral("MonitorarEstq"), QStringLiteral("N"), QStringLiteral("S"));
    FieldLink::bind(m_sellWithoutStock, t, QStringLiteral("PermiteVenda"), QStringLiteral("S"), QStringLiteral("N"));
    FieldLink::bind(m_cost, t, QStringLiteral("PrecoCusto"), { Case::Normal, {}, QStringLiteral("######0.00"), false });
    FieldLink::bind(m_margin, t, QStringLiteral("Margem"));
    FieldLink::bind(m_price, t, QStringLiteral("Valor"));
    FieldLink::bind(m_stock, t, QStringLiteral("Estoque"), { Case::Normal, {}, QStringLiteral("###,##0.00"), true });
    FieldLink::bind(m_minimum, t, QStringLiteral("EstoqueMinimo"), { Case::Normal, {}, QStringLiteral("00"), false });
    // The combos are filled before they are bound, so the bound value finds its item.
    reloadLists();
    FieldLink::bind(m_category, t, QStringLiteral("Categoria"));
    FieldLink::bind(m_brand, t, QStringLiteral("Marca"));
    FieldLink::bind(m_unit, t, QStringLiteral("Unidade"));
}

void TFormProdutos::reloadLists()
{
    QComboBox* combos[3] = { m_category, m_brand, m_unit };
    for (int i = 0; i < 3; ++i) {
        QComboBox* c = combos[i];
        // While the list is rebuilt no change signal reaches the field link, so clearing the combo
        // does not write to the product.
        const QSignalBlocker quiet(c);
        // The product's own value is read before the clear, to be chosen again afterwards.
        const QString shown = m_table->isActive() ? m_table->text(QLatin1String(lists[i].productField)) : QString();
        c->clear();
        c->addItem(QString()); // a product may have none
        // Only the constant names from lists go into the query text.
        const sql::Result r = sql::select(m_db,
            QStringLiteral("SELECT DISTINCT %1 FROM %2 ORDER BY %1")
                .arg(QLatin1String(lists[i].field), QLatin1String(lists[i].table)));
        for (const QVariantList& row : r.rows)
            if (!row.value(0).toString().isEmpty())
                c->addItem(row.value(0).toString());
        // A name stored with a product but since removed from its list still shows.
        if (!shown.isEmpty() && c->findText(shown) < 0)
            c->addItem(shown);
        // An empty value finds the blank first item: for "" the index is 0; a name missing from
        // the list was appended just above and is found there.
        c->setCurrentIndex(c->findText(shown));
    }
}

// --- What the screen shows ------------------------------------------------------------------

void TFormProdutos::showCurrent()
{
    // Skipped while refreshStock itself posts (m_showing) and during an insert or edit, so typed
    // values are never overwritten with computed stock.
    if (m_showing || m_table->state() != Table::State::Browse)
        return;
    refreshStock();
    showPicture();
    applyCodeLock();
}

void TFormProdutos::refreshStock()
{
    // With no product or no code yet there is nothing to compute; a failed stock::of likewise
    // leaves the field as it is.
    if (m_table->isEmpty() || m_table->value(QStringLiteral("Codigo")).isNull())
        return;
    const auto r = stock::of(m_db, m_table->number(QStringLiteral("Codigo")));
    if (!r)
        return;
    const double current = m_table->number(QStringLiteral("Estoque"));
    // Written only when it differs: entries 10, sold 3, used in orders 2 gives 5, and a field
    // already holding 5 is left alone; a null field is written even when the stock is 0.
    if (std::abs(current - r->stock()) < 1e-9 && !m_table->value(QStringLiteral("Estoque")).isNull())
        return;
    // The figure is written back so that whatever reads the field sees it as the screen does.
    m_showing = true;
    if (m_table->setValue(QStringLiteral("Estoque"), r->stock()) && !m_table->post())
        m_table->cancel();
    m_showing = false;
}

void TFormProdutos::showPicture()
{
    const QString stored = m_table->isEmpty() ? QString() : m_table->text(QStringLiteral("FotoProduto"));
    m_pictureFile = products::pictureFile(stored);
    // Auto-transform applies the orientation stored in the image; an empty name or an unreadable
    // file gives a null image and "Sem imagem".
    QImageReader reader(m_pictureFile);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        m_picture->setPixmap(QPixmap());
        m_picture->setText(QStringLiteral("Sem imagem"));
        return;
    }
    m_picture->setPixmap(QPixmap::fromImage(image).scaled(m_picture->size() - QSize(4, 4), Qt::KeepAspectRatio,
        Qt::SmoothTransformation));
}

void TFormProdutos::applyCodeLock()
{
    // Goes by the box's text, not the field: any shown code disables the box, which is what keeps
    // a saved product's code fixed, while a new product's empty code leaves it open.
    const bool hasCode = !m_code->text().trimmed().isEmpty();
    m_code->setEnabled(!hasCode);
    m_copyCode->setVisible(hasCode);
}

void TFormProdutos::applyButtons()
{
    const Table::State s = m_table->state();
    const bool inserting = s == Table::State::Insert;
    const bool editing = s == Table::State::Edit;
    const bool browsing = s == Table::State::Browse;
    m_new->setEnabled(browsing);
    // The two save buttons share one place: in Edit the edit one shows, otherwise the new one
    // shows, enabled only in Insert.
    m_saveNew->setVisible(!editing);
    m_saveNew->setEnabled(inserting);
    m_saveEdit->setVisible(editing);
    m_saveEdit->setEnabled(editing);
    m_cancel->setEnabled(inserting || editing);
    m_delete->setEnabled(browsing && !m_table->isEmpty());
    // In Edit, search, report and the generator keep what they had in Browse; Insert disables
    // search and report and shows the generator.
    if (!editing) {
        m_search->setEnabled(!inserting);
        m_report->setEnabled(!inserting);
        m_generate->setVisible(inserting);
    }
}

// --- Commands --------------------------------------------------------------------------------

void TFormProdutos::incluirNovo()
{
    Table& t = *m_table;
    if (t.state() != Table::State::Browse)
        return;
    // A new product is inserted from the last record; if moving there fails, nothing is inserted.
    if (!t.isEmpty() && !t.last())
        return;
    if (!t.insert())
        return;
    applyCodeLock();
    // Taken after the defaults are set, so those defaults alone do not count as typing in reject.
    m_typingFrom = t.record(); // with the new product's defaults
    if (m_code->isEnabled())
        m_code->setFocus(Qt::OtherFocusReason);
}

void TFormProdutos::salvarNovo()
{
    if (m_table->state() != Table::State::Insert)
        return;
    // After a successful post showCurrent recomputes the stock and locks the code.
    if (m_table->post())
        showCurrent();
}

void TFormProdutos::salvarEdicao()
{
    const Table::State s = m_table->state();
    // Insert is accepted too; in Browse the user is told nothing changed.
    if (s != Table::State::Edit && s != Table::State::Insert) {
        Prompt::instance().show(QStringLiteral("Não foi feita nenhuma alteração"));
        return;
    }
    if (m_table->post())
        showCurrent();
}

void TFormProdutos::cancelar()
{
    // A cancelled picture choice or typed code must also go from the screen, hence the picture and
    // lock are redone.
    m_table->cancel();
    showPicture();
    applyCodeLock();
}

void TFormProdutos::excluir()
{
    Table& t = *m_table;
    if (t.isEmpty() || t.state() != Table::State::Browse)
        return;
    // A product with stock entries cannot be deleted until those entries are removed.
    if (products::hasStockEntries(m_db, t.number(QStringLiteral("Codigo")))) {
        Prompt::instance().show(
            QStringLiteral("Esse Produto Já foi Dado entrada exclua todas reposições para continuar!"));
        return;
    }
    if (Prompt::instance().ask(QStringLiteral("Comfirme a exclusão  do Cadastro!"), QStringLiteral("Exclusão"),
            PromptIcon::Question, false)
        != PromptAnswer::Yes)
        return;
    if (!t.remove())
        return;
    Prompt::instance().show(QStringLiteral("Cadastro Excluído com Sucesso!"));
    showCurrent();
    if (t.isEmpty()) {
        showPicture();
        applyCodeLock();
    }
}

void TFormProdutos::procurarCodigo()
{
    Table& t = *m_table;
    // Only in Browse; an unsaved product would otherwise be left by the search.
    if (t.state() != Table::State::Browse)
        return;
    const std::optional<QString> typed
        = Prompt::instance().input(QStringLiteral("Procura"), QStringLiteral("Entre com o código do produto!"), {});
    if (!typed)
        return;
    // The key search needs the code index, so it is switched to when another is in use; failing
    // that, the search stops.
    if (t.indexName().compare(QLatin1String("ByCodigo"), Qt::CaseInsensitive) != 0
        && !t.setIndexName(QStringLiteral("ByCodigo")))
        return;
    const fmt::NumberResult code = fmt::parseNumber(*typed);
    // The text must parse and be a whole number: "123" is looked up, "12.5" is reported as not
    // found.
    const bool found = code.ok() && code.value == std::floor(code.value) && t.findKey({ code.value });
    if (!found)
        Prompt::instance().show(QStringLiteral("Código não encontrado"));
}

void TFormProdutos::calcular()
{
    const fmt::NumberResult cost = fmt::parseNumber(m_cost->text(), true);
    const fmt::NumberResult margin = fmt::parseNumber(m_margin->text(), true);
    // Both boxes are read as typed, so the price follows what is shown even before the field links
    // write it; bad text stops before any edit begins.
    if (!cost.ok() || !margin.ok()) {
        Prompt::instance().show(QStringLiteral("Preço de custo e margem devem ser números."));
        return;
    }
    if (!m_table->edit())
        return;
    m_table->setValue(QStringLiteral("PrecoCusto"), cost.value);
    m_table->setValue(QStringLiteral("Margem"), margin.value);
    // Cost and margin are written with the price so all three stay consistent in the record.
    m_table->setValue(QStringLiteral("Valor"), products::salePrice(cost.value, margin.value));
}

void TFormProdutos::copiarCodigo()
{
    QGuiApplication::clipboard()->setText(m_code->text());
    Prompt::instance().show(QStringLiteral("Codigo Copiado!"));
}

void TFormProdutos::gerarCodigo()
{
    // A code can be generated only for a product being inserted, and the state is checked again
    // when the code arrives.
    if (m_table->state() != Table::State::Insert)
        return;
    // The generator hands over only a code it made for the digits shown and that no product has.
    TFGeraCodigoBarra generator(m_db, TFGeraCodigoBarra::Mode::Sim, this);
    connect(&generator, &TFGeraCodigoBarra::codeChosen, this, [this](const QString& code) {
        if (m_table->state() == Table::State::Insert)
            m_table->setValue(QStringLiteral("Codigo"), code.toDouble());
    });
    screens::execModal(&generator);
}

void TFormProdutos::escolherFoto()
{
    const QString stored = m_table->text(QStringLiteral("FotoProduto"));
    const QString file = Prompt::instance().openFile(
        QStringLiteral("Foto do Produto"), stored.isEmpty() ? QString() : QFileInfo(stored).path(), pictureFileFilter());
    if (file.isEmpty() || m_table->isEmpty())
        return; // cancelled: nothing changes
    // The new path goes into the record in edit and is shown at once; it is saved with the next
    // post, and cancelar brings back the stored picture.
    if (!m_table->edit() || !m_table->setValue(QStringLiteral("FotoProduto"), QFileInfo(file).absoluteFilePath()))
        return;
    showPicture();
}

void TFormProdutos::incluirNaLista(int list)
{
    // Any list other than 0 or 1 opens the units screen; the screen is destroyed once its modal
    // run ends.
    std::unique_ptr<LookupListScreen> screen;
    if (list == 0)
        screen = std::make_unique<TFormCategoria>(m_db, this);
    else if (list == 1)
        screen = std::make_unique<TFormMarcas>(m_db, this);
    else
        screen = std::make_unique<TFormMedidas>(m_db, this);
    screens::execModal(screen.get());
    // What was added there can be chosen here at once.
    reloadLists();
}

// --- Events ----------------------------------------------------------------------------------

bool TFormProdutos::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the events of every window; only widgets in this dialog are handled, so
    // Ctrl+L elsewhere is not taken.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+L, the code caption and the picture each run their command and consume the event.
        if (key->key() == Qt::Key_L && (key->modifiers() & Qt::ControlModifier)) {
            procurarCodigo();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_codeLabel) {
            procurarCodigo();
            return true;
        }
        if (watched == m_picture) {
            escolherFoto();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_margin) {
        // Leaving the margin works the price out, when that changes anything.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const Table::State s = m_table->state();
        // A window switch or an opening popup also removes focus and does not count; the call is
        // queued, so calcular runs after the focus change has been fully handled.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
            && (s == Table::State::Edit || s == Table::State::Insert))
            QMetaObject::invokeMethod(this, &TFormProdutos::calcular, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void TFormProdutos::changeEvent(QEvent* event)
{
    // Back from another screen: what it changed (a stock entry, a list) shows here.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_table->state() == Table::State::Browse) {
        m_table->refresh();
        reloadLists();
        showCurrent();
    }
    QDialog::changeEvent(event);
}

bool TFormProdutos::isTyping() const
{
    const Table::State s = m_table->state();
    if (s != Table::State::Edit && s != Table::State::Insert)
        return false;
    // A record that differs from the snapshot counts as typing, and so does text still in a box
    // and not yet in the record: an insert just begun, with nothing typed, gives false, so Esc
    // closes without asking.
    if (m_table->record() != m_typingFrom)
        return true;
    const QList<FieldLink*> links = findChildren<FieldLink*>();
    return std::any_of(links.begin(), links.end(), [](const FieldLink* l) { return l->hasTyping(); });
}

void TFormProdutos::reject()
{
    // Leaving drops the product being typed: only when the user says so, and "Não" is the answer
    // a stray Enter gives.
    if (isTyping()
        && !Prompt::instance().confirmRemoval(
            QStringLiteral("Este produto ainda não foi salvo. Deseja sair sem salvar?"), QStringLiteral("Sair")))
        return;
    QDialog::reject();
}

/*
 * The service-order screen is one dialog. It shows the current record of TOrdemServico, an order
 * or a quote, and its tbitemsordem lines in an editable grid. Panels for receiving, discount,
 * reopening, number, captions, help, quote, search and earlier services open below the form inside
 * a scroll area. The tables open when the screen is shown and close when it is hidden. Each change
 * of current order runs orderChanged, which reads the items again and applies the lock.
 * Os_Finalizadas enables or disables the lockable widgets from the state combo's text, and most
 * commands finish by calling it. totalizar stores the item lines, works out VrTotal as the item
 * sum less the discount, and stores the order. An event filter installed on the whole application
 * handles keys and clicks, but only for widgets of this window.
 */
#include "service_orders/ServiceOrderScreen.h"

#include "counter/PixWindow.h"
#include "data/Query.h"
#include "data/Table.h"
#include "devices/CouponPrinter.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "platform/Prompt.h"
#include "platform/System.h"
#include "printing/Layout.h"
#include "printing/ReportPreview.h"
#include "registries/ClientsScreen.h"
#include "registries/Company.h"
#include "registries/JobRoles.h"
#include "registries/PixSettings.h"
#include "registries/ProductStock.h"
#include "registries/ServiceOrderClientPicker.h"
#include "registries/ValueRanges.h"
#include "service_orders/OrderPanels.h"
#include "service_orders/OrderRules.h"
#include "service_orders/OrderSearchPanels.h"
#include "service_orders/PdfExport.h"
#include "service_orders/Warranty.h"
#include "service_orders/WhatsAppNotice.h"
#include "widgets/Captioned.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/FieldLink.h"
#include "widgets/Screens.h"
#include "widgets/TRealEdit.h"
#include "widgets/TableModel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A panel opens at the foot of the scrolled form: brings it into view once the form has made room.
class ShownInView : public QObject {
public:
    // The filter is parented to the panel it watches, so it is deleted with the panel. The scroll
    // area is only referenced, not owned.
    ShownInView(QScrollArea* scroller, QWidget* panel)
        : QObject(panel)
        , m_scroller(scroller)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The scroll is deferred with a zero-delay timer. When the Show event arrives, the layout
        // has not yet grown the form to make room for the panel, so scrolling at once would aim at
        // the old geometry. The QPointer covers a panel deleted before the timer fires. The
        // visibility check skips a panel that was hidden again in the same pass.
        if (event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this, panel = QPointer<QWidget>(static_cast<QWidget*>(watched))] {
                if (panel && panel->isVisible())
                    m_scroller->ensureWidgetVisible(panel, 0, 0);
            });
        // The event is never consumed, so the panel still shows in the normal way.
        return false;
    }

private:
    QScrollArea* m_scroller;
};

// These texts are built once, from the order rules. lockedText is the message for refused changes
// to a finished order, and kindText is the message when the kind (OsOc) is missing.
const QString lockedText = orders::lockedMessage();
const QString noOrderText = QStringLiteral("Atenção! Clique no botão Nova OS para iniciar uma Ordem de Serviço");
const QString kindText = orders::kindMessage();

// The item grid: the lines can be typed into, except the computed subtotal. Each cell typed is
// stored at once and the totals follow.
class ItemModel : public TableModel {
public:
    ItemModel(Table& table, QList<Column> columns, std::function<void()> edited, QObject* parent)
        : TableModel(table, std::move(columns), parent)
        , m_edited(std::move(edited))
    {
    }

    // Columns 0 to 2 (description, quantity, unit price) become editable. Column 3, the computed
    // subtotal, keeps only the base flags.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = TableModel::flags(index);
        if (index.column() < 3)
            f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // An editor opens with the text the cell displays, so an edited price starts from its
        // formatted two-decimal form.
        return TableModel::data(index, role == Qt::EditRole ? int(Qt::DisplayRole) : role);
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Other roles and the subtotal column are refused. Returning false makes the view keep the
        // cell's previous value.
        if (role != Qt::EditRole || index.column() > 2)
            return false;
        Table& t = table();
        // setValue writes to the table's current record, so the edited row must first become
        // current. If it cannot, the edit stops.
        if (!moveCursorTo(index.row()))
            return false;
        QVariant stored;
        const QString text = value.toString().trimmed();
        if (index.column() == 0) {
            // A description is stored in upper case. A blank one is stored as null.
            stored = text.isEmpty() ? QVariant() : QVariant(text.toUpper());
        } else if (!text.isEmpty()) {
            // Quantity and unit price are parsed as numbers, and a blank cell stores null. Text
            // that does not parse shows the parser's message, and the cell keeps its old value.
            const auto n = fmt::parseNumber(text);
            if (!n.ok()) {
                Prompt::instance().error(n.error);
                return false;
            }
            // Only the unit price is rounded to two places. A typed 3.456 is stored as 3.46, while
            // a quantity of 1.255 is stored as typed.
            stored = index.column() == 2 ? fmt::roundTo(n.value, 2) : n.value;
        }
        // The array is indexed by column number, in the same order as the columns declared in
        // buildForm.
        static const char* fields[] = { "Descricao", "Qtd", "ValorUni" };
        // Each cell is posted as soon as it is typed. Only after a successful post does the
        // callback run; here that callback is totalizar, so the order's total follows every cell
        // edit.
        if (!t.setValue(QLatin1String(fields[index.column()]), stored) || !t.post())
            return false;
        m_edited();
        return true;
    }

private:
    std::function<void()> m_edited;
};

// autoDefault is off, so no button becomes the dialog's default when it gets focus. What Enter
// does is left to eventFilter and EnterMovesFocus.
QPushButton* makeButton(const QString& text, QWidget* parent, const QString& hint = {})
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

} // namespace

TFormOrdem::TFormOrdem(Database& db, const QString& accessLevel, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_accessLevel(accessLevel)
{
    setObjectName(QStringLiteral("TFormOrdem"));
    setWindowTitle(QStringLiteral("Ordem de Serviços / Orçamento"));
    orders::installRules();
    m_order = new Table(db, QStringLiteral("TOrdemServico"), this);
    m_items = new Table(db, QStringLiteral("tbitemsordem"), this);
    m_captionsTable = new Table(db, QStringLiteral("tbCamposRef"), this);
    m_order->setIndexName(QStringLiteral("ByChave"));
    m_items->setIndexName(QStringLiteral("ByCodVenda"));
    // Until an order is current, the items are restricted to CodVenda -1. orderChanged later
    // restricts them to the current order's Chave.
    m_items->setMasterRestriction(QStringLiteral("CodVenda"), qint64(-1));
    // buildForm must run first, because bindFields looks up the boxes and panels that buildForm
    // creates, by name.
    buildForm();
    bindFields();

    connect(m_order, &Table::recordChanged, this, &TFormOrdem::orderChanged);
    // Field names are compared case-insensitively. A change of VrTotal refreshes the large total
    // label, and a change of Andamento applies the lock again at once.
    connect(m_order, &Table::fieldChanged, this, [this](const QString& f) {
        if (f.compare(QLatin1String("VrTotal"), Qt::CaseInsensitive) == 0)
            m_total->setText(fmt::currency(m_order->number(QStringLiteral("VrTotal"))));
        else if (f.compare(QLatin1String("Andamento"), Qt::CaseInsensitive) == 0)
            Os_Finalizadas();
    });
    connect(m_order, &Table::stateChanged, this, [this](Table::State s) {
        // Entering edit stamps HrAlteracao with the current time, unless the field was already
        // changed in this edit. A value typed or set earlier in the same edit is therefore kept.
        if (s == Table::State::Edit && !m_order->isFieldModified(QStringLiteral("HrAlteracao")))
            m_order->setValue(QStringLiteral("HrAlteracao"), Clock::instance().time());
        // Gravar is usable only while the order is in edit or insert.
        m_save->setEnabled(s == Table::State::Edit || s == Table::State::Insert);
        // The boxes have just shown the record again (and enabled themselves): the lock comes after.
        Os_Finalizadas();
    });
    // Finished, reopened or delivered only as shown here; the warranty is stored with the state.
    orders::followStateChanges(*m_order);
    // Another computer changed the order first: the panels of this computer's change go.
    connect(m_order, &Table::saveRefused, this, [this] {
        m_receiving->hide();
        m_reopenPanel->hide();
        Os_Finalizadas();
    });
    // A refused discount (finishing measures it again) opens its panel, as the discount command does.
    connect(m_order, &Table::postRefused, this, [this](const QString& field) {
        // Only a refused Desconto, on a screen with an order, opens the discount panel. Refusals
        // of other fields are left to the table.
        if (field.compare(QLatin1String("Desconto"), Qt::CaseInsensitive) != 0 || !hasOrder())
            return;
        m_receiving->hide();
        // The item sum is measured again so that confirmDiscount checks against the lines as they
        // are now. m_discountBefore records the Desconto the order holds now, which closeDiscount
        // puts back.
        m_itemSum = orders::itemSum(m_db, currentChave());
        m_discountBefore = m_order->value(QStringLiteral("Desconto"));
        m_discount->show();
        m_discount->discount->setFocus(Qt::OtherFocusReason);
        m_discount->discount->selectAll();
    });
    // The filter is installed on the application, so clicks, focus changes and key presses of
    // every widget pass through eventFilter. Key handling is then limited to this window, and the
    // destructor removes the filter.
    qApp->installEventFilter(this);
    // Enter walks the order's boxes; the boxes that act on Enter keep it.
    new EnterMovesFocus(this, [this](QWidget* w, QKeyEvent*) {
        // eventFilter gives Enter its own action in the code, quantity, client code and discount
        // boxes. The password box, the grid and its cell editors keep Enter as well, so
        // EnterMovesFocus leaves all of these alone.
        return w == m_code || w == m_quantity || w == m_boxes.value(QStringLiteral("CodCliente"))
            || w == m_discount->discount || w == m_reopenPanel->password || w == m_grid || m_grid->isAncestorOf(w);
    });
}

// The filter was installed on the application object, which outlives the screen, so it must be
// removed here.
TFormOrdem::~TFormOrdem() { qApp->removeEventFilter(this); }

// --- Building -------------------------------------------------------------------------------

void TFormOrdem::buildForm()
{
    // Each order box is registered in m_boxes under its field name. bindFields, box(), the lock
    // list and the tab chain find the boxes only by that name, so the name must match the table's
    // field exactly.
    auto lineBox = [this](const QString& field, QWidget* parent) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(field);
        m_boxes.insert(field, e);
        return e;
    };

    // The order's data.
    auto* header = new QGroupBox(QStringLiteral("Dados da O.S"), this);
    m_header = header;
    header->setObjectName(QStringLiteral("header"));
    auto* grid = new QGridLayout(header);
    // captioned hands back its label through the last argument when one is given. The object name
    // set on numberLabel is what eventFilter checks to open the search when the label is clicked.
    QLabel* numberLabel = nullptr;
    grid->addWidget(
        captioned(QStringLiteral("Nº Ordem:"), lineBox(QStringLiteral("Codigo"), header), header, &numberLabel), 0, 0);
    numberLabel->setObjectName(QStringLiteral("numberLabel"));
    grid->addWidget(captioned(QStringLiteral("Data"), lineBox(QStringLiteral("Data"), header), header), 0, 1);
    auto* kindBox = new QGroupBox(QStringLiteral("Selecione o Tipo"), header);
    m_kind = new QButtonGroup(this);
    auto* pv = new QRadioButton(QStringLiteral("Ordem de Serviço"), kindBox);
    auto* oc = new QRadioButton(QStringLiteral("Orçamento"), kindBox);
    // The ids 0 and 1 follow the order of the two values that bindFields passes for OsOc: order
    // first, then quote.
    m_kind->addButton(pv, 0);
    m_kind->addButton(oc, 1);
    auto* kindLayout = new QHBoxLayout(kindBox);
    kindLayout->addWidget(pv);
    kindLayout->addWidget(oc);
    grid->addWidget(kindBox, 0, 2, 1, 2);
    m_state = new QComboBox(header);
    m_state->setObjectName(QStringLiteral("Andamento"));
    // The combo is editable, so a state outside the list can be typed. The lock is judged on the
    // combo's text, never on its index.
    m_state->setEditable(true);
    m_state->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_state->setMinimumContentsLength(14);
    m_state->addItems(orders::states());
    grid->addWidget(captioned(QStringLiteral("Andamento O.S / OC: "), m_state, header), 0, 4);

    auto* clientCode = lineBox(QStringLiteral("CodCliente"), header);
    grid->addWidget(captioned(QStringLiteral("Cod. Cliente"), clientCode, header, &m_clientCodeLabel), 1, 0);
    // The label acts as a link: eventFilter turns a mouse press on it into pickClient(false).
    m_clientCodeLabel->setCursor(Qt::PointingHandCursor);
    m_clientButton = makeButton(QStringLiteral("(F3)"), header);
    grid->addWidget(m_clientButton, 1, 1, Qt::AlignBottom);
    grid->addWidget(
        captioned(QStringLiteral("Cliente"), lineBox(QStringLiteral("NomeCliente"), header), header), 1, 2, 1, 2);
    grid->addWidget(captioned(QStringLiteral("CPF/CNPJ"), lineBox(QStringLiteral("CPFCNPJ"), header), header), 1, 4);
    grid->addWidget(captioned(QStringLiteral("Fone"), lineBox(QStringLiteral("Fone"), header), header), 2, 0);
    grid->addWidget(captioned(QStringLiteral("Celular"), lineBox(QStringLiteral("Celular"), header), header), 2, 1);
    QLabel* label = nullptr;
    grid->addWidget(
        captioned(QStringLiteral("Equipamento"), lineBox(QStringLiteral("Equopamento"), header), header, &label), 2, 2);
    // The customisable captions keep their labels by field name, so applyCaptions can set their
    // text from tbCamposRef.
    m_captionLabels.insert(QStringLiteral("Equopamento"), label);
    auto* serialRow = new QWidget(header);
    auto* serialLayout = new QHBoxLayout(serialRow);
    serialLayout->setContentsMargins(0, 0, 0, 0);
    serialLayout->addWidget(lineBox(QStringLiteral("NumSerie"), serialRow), 1);
    auto* bySerial = makeButton(QStringLiteral("..."), serialRow,
        QStringLiteral("Consultar Serviços Anterios por esse Nº de serie! Atalho Tecle (F8)"));
    serialLayout->addWidget(bySerial);
    grid->addWidget(captioned(QStringLiteral("Nº Serie"), serialRow, header, &label), 2, 3);
    m_captionLabels.insert(QStringLiteral("NumSerie"), label);
    auto* delivery = new QWidget(header);
    auto* deliveryLayout = new QHBoxLayout(delivery);
    deliveryLayout->setContentsMargins(0, 0, 0, 0);
    deliveryLayout->addWidget(lineBox(QStringLiteral("DataEntrega"), delivery));
    deliveryLayout->addWidget(lineBox(QStringLiteral("HoraEntrega"), delivery));
    grid->addWidget(captioned(QStringLiteral("Previsão de entrega / Validade da O.S"), delivery, header), 2, 4);
    grid->addWidget(captioned(QStringLiteral("Defeito Reclamado"), lineBox(QStringLiteral("DefeitoReclama"), header),
                        header, &label),
        3, 0, 1, 3);
    m_captionLabels.insert(QStringLiteral("DefeitoReclama"), label);
    grid->addWidget(
        captioned(QStringLiteral("Obs:"), lineBox(QStringLiteral("Obs"), header), header, &label), 3, 3, 1, 2);
    m_captionLabels.insert(QStringLiteral("Obs"), label);
    m_attendant = new QComboBox(header);
    m_attendant->setObjectName(QStringLiteral("Atendente"));
    m_technician = new QComboBox(header);
    m_technician->setObjectName(QStringLiteral("Tecnico"));
    grid->addWidget(captioned(QStringLiteral("Atendente"), m_attendant, header), 4, 0, 1, 2);
    grid->addWidget(captioned(QStringLiteral("Técnico"), m_technician, header), 4, 2);
    auto* seller = lineBox(QStringLiteral("CodVendedor"), header);
    seller->setToolTip(QStringLiteral("Código do funcionário vendedor, para as comissões"));
    grid->addWidget(captioned(QStringLiteral("Cod. Vendedor"), seller, header), 4, 3);
    auto* previous = makeButton(QStringLiteral("(F7)"), header, QStringLiteral("Consultar Serviços Anterios!"));
    grid->addWidget(previous, 4, 4, Qt::AlignBottom);

    // Items.
    auto* itemsBox = new QGroupBox(QStringLiteral("Adicionar Produtos / Serviços - Cadastrados"), this);
    m_code = new QLineEdit(itemsBox);
    m_code->setObjectName(QStringLiteral("mskCodigo"));
    m_code->setMaxLength(13);
    m_code->setToolTip(QStringLiteral("Entre com o codigo do produto e tecle enter!"));
    // The quantity starts at 01, and resetEntry puts the same text back after each product is
    // added.
    m_quantity = new QLineEdit(QStringLiteral("01"), itemsBox);
    m_quantity->setObjectName(QStringLiteral("mskQuantidade"));
    m_quantity->setToolTip(QStringLiteral("Dite a Quatidade Desejada!"));
    m_unitPrice = new TRealEdit(itemsBox);
    m_unitPrice->setObjectName(QStringLiteral("fldPrecoUnitario"));
    // The unit price is shown, not typed. addProduct fills it from the product being added, and
    // focus skips the box.
    m_unitPrice->setReadOnly(true);
    m_unitPrice->setFocusPolicy(Qt::NoFocus);
    m_pickProduct = makeButton(QStringLiteral("(F1)"), itemsBox, QStringLiteral("Localizar Produtos!"));
    m_remove = makeButton(QStringLiteral("Remover"), itemsBox, QStringLiteral("Remove o item selecionado abaixo!"));
    m_discountButton = makeButton(QStringLiteral("Desconto"), itemsBox, QStringLiteral("Desconto "));
    auto* entry = new QHBoxLayout;
    entry->addWidget(captioned(QStringLiteral("Codigo:"), m_code, itemsBox), 2);
    entry->addWidget(captioned(QStringLiteral("Qtd:"), m_quantity, itemsBox));
    entry->addWidget(captioned(QStringLiteral("Valor Un.:"), m_unitPrice, itemsBox));
    entry->addWidget(m_pickProduct, 0, Qt::AlignBottom);
    entry->addWidget(m_remove, 0, Qt::AlignBottom);
    entry->addStretch();
    entry->addWidget(m_discountButton, 0, Qt::AlignBottom);
    m_grid = new QTableView(itemsBox);
    m_grid->setObjectName(QStringLiteral("itemGrid"));
    // Each column gives a field, title, display mask, width and, for the subtotal, a function of
    // the row's values. With Qtd 2 and ValorUni 12.5 the subtotal shows 25.00. The last argument
    // is the callback ItemModel runs after each stored cell.
    m_itemModel = new ItemModel(
        *m_items,
        { { QStringLiteral("Descricao"), QStringLiteral("Produto / Serviços"), {}, 420, {} },
            { QStringLiteral("Qtd"), QStringLiteral("Qtd"), {}, 70, {} },
            { QStringLiteral("ValorUni"), QStringLiteral("Preço Unitario"), QStringLiteral("######0.00"), 110, {} },
            { QString(), QStringLiteral("SubTotal"), QStringLiteral("######0.00"), 110,
                [](const std::function<QVariant(const QString&)>& v) {
                    return QVariant(v(QStringLiteral("Qtd")).toDouble() * v(QStringLiteral("ValorUni")).toDouble());
                } } },
        [this] { totalizar(); }, this);
    m_itemModel->attach(m_grid);
    // Any key starts editing, so typing on a selected cell replaces its contents.
    m_grid->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // About six items stay in sight whatever panel opens under the form: the form scrolls first.
    m_grid->setMinimumHeight(m_grid->horizontalHeader()->sizeHint().height()
        + 6 * m_grid->verticalHeader()->defaultSectionSize() + 2 * m_grid->frameWidth());
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        // This delete removes the current line without the confirmation that removeItem asks for.
        menu.addAction(QStringLiteral("Deletar Item Selecionado!"), this, &TFormOrdem::deleteItemAtOnce);
        menu.addAction(QStringLiteral("Inserir Linha"), this, &TFormOrdem::insertLine);
        menu.exec(m_grid->viewport()->mapToGlobal(at));
    });
    m_total = new QLabel(itemsBox);
    m_total->setObjectName(QStringLiteral("total"));
    // The total is shown in bold, six points larger than the label's default font.
    QFont big = m_total->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 6);
    m_total->setFont(big);
    auto* totalRow = new QHBoxLayout;
    totalRow->addStretch();
    totalRow->addWidget(new QLabel(QStringLiteral("Valor total: "), itemsBox));
    totalRow->addWidget(m_total);
    auto* itemsLayout = new QVBoxLayout(itemsBox);
    itemsLayout->addLayout(entry);
    itemsLayout->addWidget(m_grid, 1);
    itemsLayout->addLayout(totalRow);

    // Panels, shown over the bottom of the form when called.
    m_receiving = new ReceivingPanel(this);
    m_discount = new DiscountPanel(this);
    m_reopenPanel = new ReopenPanel(this);
    m_number = new NumberPanel(this);
    m_captions = new CaptionPanel(this);
    m_help = new HelpPanel(this);
    m_quote = new QuotePanel(this);
    m_search = new SearchPanel(m_db, this);
    m_previous = new PreviousServicesPanel(m_db, this);
    // Every panel starts hidden, and openTables hides them again each time the screen is shown.
    for (QWidget* p : panels())
        p->hide();
    // One exporter is for the order and one for the quote with prices. saveDocument sets the file
    // name and report of the chosen exporter before every save.
    m_orderPdf = new TPDFEx(this);
    m_quotePdf = new TPDFEx(this);

    // Commands.
    auto* bar = new QHBoxLayout;
    auto* novo = makeButton(QStringLiteral("&Novo Registro"), this);
    m_save = makeButton(QStringLiteral("&Gravar"), this);
    m_save->setEnabled(false);
    auto* cancel = makeButton(QStringLiteral("&Cancelar"), this);
    auto* remove = makeButton(QStringLiteral("&Deletar"), this);
    auto* search = makeButton(QStringLiteral("Localizar"), this, QStringLiteral("Localizar Ordem!!!"));
    m_finish = makeButton(QStringLiteral("Finalizar (F2)"), this);
    m_reopen = makeButton(QStringLiteral("Alterar O.S"), this);
    // Alterar O.S is shown only while the order is locked. Os_Finalizadas, stateComboChanged and
    // the finishing paths set its visibility.
    m_reopen->hide();
    auto* printOrder
        = makeButton(QStringLiteral("Ordem de serviço"), this, QStringLiteral("Imprimir ordem de serviço!"));
    auto* printQuote
        = makeButton(QStringLiteral("Imprimir Orçamento"), this, QStringLiteral("Imprimir/Visualizar Orçamento"));
    auto* printDelivery
        = makeButton(QStringLiteral("Recibo de Entrega"), this, QStringLiteral("Imprimir recibo de entrega!"));
    m_whatsApp = makeButton(QStringLiteral("Avisar Cliente (WhatsApp)"), this,
        QStringLiteral("Envia ao celular do cliente, pelo WhatsApp, a situação desta O.S (F9)"));
    m_whatsApp->setObjectName(QStringLiteral("avisarWhatsApp"));
    auto* thermal = makeButton(QStringLiteral("Impr.Termica"), this);
    thermal->setToolTip(QStringLiteral("Imprimir (Impressora Não Fiscal) cupom!"));
    // Shown only when a coupon printer was set up by the time the screen opened.
    thermal->setVisible(!couponprinter::read(m_db).porta.isEmpty());
    m_thermal = thermal;
    auto* help = new QToolButton(this);
    help->setText(QStringLiteral("?"));
    help->setToolTip(QStringLiteral("Clique aqui para ajuda!"));
    auto* leave = makeButton(QStringLiteral("&Sair"), this);
    // The four arrows call move with 0 to 3, which mean first, prior, next and last.
    const char* arrows[] = { "|<", "<", ">", ">|" };
    for (int i = 0; i < 4; ++i) {
        auto* a = makeButton(QLatin1String(arrows[i]), this);
        a->setObjectName(QStringLiteral("move%1").arg(i));
        a->setMaximumWidth(40);
        connect(a, &QPushButton::clicked, this, [this, i] { move(i); });
        bar->addWidget(a);
    }
    for (QWidget* w : std::initializer_list<QWidget*> { novo, m_save, cancel, remove, search, m_finish, m_reopen })
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(help);
    bar->addWidget(leave);
    auto* documents = new QHBoxLayout;
    documents->addStretch();
    // Inserted at position 0, ahead of the stretch, so the WhatsApp button sits at the far left
    // while the print buttons go to the right.
    documents->insertWidget(0, m_whatsApp);
    for (QWidget* w : std::initializer_list<QWidget*> { printOrder, printQuote, printDelivery, thermal })
        documents->addWidget(w);

    // The form and its panels scroll above the command bars: a panel opened on a short screen (the
    // earlier services under a full order) must not push the bars, and the window, off the screen.
    m_scroller = new QScrollArea(this);
    // The body holds the header, the items box (which takes any spare height) and every panel
    // below them. Each panel gets a ShownInView filter, so opening it scrolls it into sight.
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(header);
    bodyLayout->addWidget(itemsBox, 1);
    for (QWidget* p : panels()) {
        bodyLayout->addWidget(p);
        p->installEventFilter(new ShownInView(m_scroller, p));
    }
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setWidget(body);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_scroller, 1);
    layout->addLayout(documents);
    layout->addLayout(bar);
    // As tall as the form needs, within the screen less its window bar and a task bar.
    m_scroller->setMinimumHeight(body->minimumSizeHint().height());
    // The 60 pixels are held back for the window bar and a task bar. For example, a 900-pixel
    // minimum on an 800-pixel available screen leaves a limit of 740, an excess of 160, and the
    // scroller's minimum shrinks by 160, never below 0, so the form scrolls.
    const int excess = minimumSizeHint().height() - (screen()->availableGeometry().height() - 60);
    if (excess > 0)
        m_scroller->setMinimumHeight(std::max(0, m_scroller->minimumHeight() - excess));
    // This is only the starting size; the minimum heights set above still apply.
    resize(1100, 760);

    connect(novo, &QPushButton::clicked, this, &TFormOrdem::novoRegistro);
    connect(m_save, &QPushButton::clicked, this, &TFormOrdem::gravar);
    connect(cancel, &QPushButton::clicked, this, &TFormOrdem::cancelar);
    connect(remove, &QPushButton::clicked, this, &TFormOrdem::deletar);
    connect(leave, &QPushButton::clicked, this, &TFormOrdem::sair);
    // The button passes true, so with no order it shows the Nova OS message. A click on the label
    // passes false and returns without a message.
    connect(m_clientButton, &QPushButton::clicked, this, [this] { pickClient(true); });
    connect(m_finish, &QPushButton::clicked, this, &TFormOrdem::finalizar);
    connect(m_reopen, &QPushButton::clicked, this, &TFormOrdem::toggleReopen);
    connect(m_pickProduct, &QPushButton::clicked, this, &TFormOrdem::pickProduct);
    connect(m_remove, &QPushButton::clicked, this, &TFormOrdem::removeItem);
    connect(m_discountButton, &QPushButton::clicked, this, &TFormOrdem::desconto);
    connect(help, &QToolButton::clicked, this, [this] { m_help->show(); });
    connect(m_help->leave, &QPushButton::clicked, m_help, &QWidget::hide);
    connect(search, &QPushButton::clicked, this, &TFormOrdem::localizar);
    connect(previous, &QPushButton::clicked, this, [this] { servicosAnteriores(false); });
    connect(bySerial, &QPushButton::clicked, this, [this] { servicosAnteriores(true); });
    connect(printOrder, &QPushButton::clicked, this, &TFormOrdem::imprimirOrdem);
    connect(m_whatsApp, &QPushButton::clicked, this, &TFormOrdem::avisarCliente);
    connect(printQuote, &QPushButton::clicked, this, &TFormOrdem::imprimirOrcamento);
    connect(printDelivery, &QPushButton::clicked, this, &TFormOrdem::imprimirReciboA4);
    connect(m_quote->printWith, &QPushButton::clicked, this, &TFormOrdem::imprimirComValores);
    connect(m_quote->printWithout, &QPushButton::clicked, this, &TFormOrdem::imprimirSemValores);
    connect(m_quote->leave, &QPushButton::clicked, m_quote, &QWidget::hide);
    connect(m_search, &SearchPanel::orderChosen, this, &TFormOrdem::goToOrder);
    connect(m_previous, &PreviousServicesPanel::used, this, &TFormOrdem::Os_Finalizadas);
    connect(thermal, &QPushButton::clicked, this, &TFormOrdem::imprimirCupom);

    connect(m_receiving->confirm, &QPushButton::clicked, this, &TFormOrdem::confirmarRecebimento);
    connect(m_receiving->leave, &QPushButton::clicked, this, &TFormOrdem::leaveReceiving);
    connect(m_receiving->paid, &QRadioButton::clicked, this, [this] { setPaid(true); });
    connect(m_receiving->notPaid, &QRadioButton::clicked, this, [this] { setPaid(false); });
    // Choosing pix on a current order offers the code for VrTotal, with the number in six digits
    // as its reference (42 becomes 000042). If the offer succeeds, the received amount becomes the
    // total and focus moves to confirm. Otherwise focus goes to the received box, ready for
    // typing.
    connect(m_receiving->kinds, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == ReceivingPanel::pix && hasOrder()) {
            // Paid to the cent by the code: the amount received is the amount due.
            const double due = m_order->number(QStringLiteral("VrTotal"));
            const QString reference = fmt::formatFloat(QStringLiteral("000000"), m_order->number(QStringLiteral("Codigo")));
            if (PixWindow::offer(m_db, due, reference, this)) {
                m_receiving->received->setValue(due);
                m_receiving->confirm->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        m_receiving->received->setFocus(Qt::OtherFocusReason);
        m_receiving->received->selectAll();
    });
    // The change is worked out again at every character typed. editingFinished repeats it, but
    // first warns when VrTotal is null.
    connect(m_receiving->received, &QLineEdit::textChanged, this, &TFormOrdem::updateChange);
    connect(m_receiving->received, &QLineEdit::editingFinished, this, [this] {
        if (!m_receiving->isVisible())
            return;
        if (m_order->value(QStringLiteral("VrTotal")).isNull()) {
            Prompt::instance().information(QStringLiteral("Valor total à pagar da O.S é nulo!"));
            return;
        }
        updateChange();
    });
    connect(m_discount->confirm, &QPushButton::clicked, this, &TFormOrdem::confirmDiscount);
    connect(m_discount->close, &QPushButton::clicked, this, &TFormOrdem::closeDiscount);
    connect(m_reopenPanel->ok, &QPushButton::clicked, this, &TFormOrdem::reopenOk);
    connect(m_reopenPanel->cancel, &QPushButton::clicked, this, [this] {
        m_reopenPanel->password->clear();
        m_reopenPanel->hide();
    });
    connect(m_number->saveAndLeave, &QPushButton::clicked, this, &TFormOrdem::numberSaveAndLeave);
    connect(m_captions->change, &QPushButton::clicked, this, &TFormOrdem::captionsChange);
    connect(m_captions->leave, &QPushButton::clicked, this, &TFormOrdem::captionsLeave);
    // Alterar in the captions panel is usable only while the captions record is being edited.
    // openTables enables it when the screen opens.
    connect(m_captionsTable, &Table::stateChanged, this, [this](Table::State s) {
        m_captions->change->setEnabled(s == Table::State::Edit || s == Table::State::Insert);
    });
    connect(m_state, &QComboBox::textActivated, this, &TFormOrdem::stateComboChanged);
    // Choosing a name puts the order into edit, so the choice can be stored and HrAlteracao is
    // stamped.
    connect(m_technician, &QComboBox::activated, this, [this] { m_order->edit(); });
    connect(m_attendant, &QComboBox::activated, this, [this] { m_order->edit(); });

    // The popup of the order's boxes.
    for (const char* f : { "Codigo", "Equopamento", "DataEntrega", "HoraEntrega", "DefeitoReclama" }) {
        QWidget* w = m_boxes.value(QLatin1String(f));
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& at) {
            QMenu menu(this);
            menu.addAction(QStringLiteral("Inserir Nº O.S Inicial"), this, &TFormOrdem::showNumberPanel);
            menu.addAction(QStringLiteral("Personalizar Campos"), this, &TFormOrdem::showCaptionPanel);
            menu.addAction(QStringLiteral("Salvar O.S PDF "), this, &TFormOrdem::salvarOsPdf);
            menu.addAction(QStringLiteral("Salvar Orçamento PDF"), this, &TFormOrdem::salvarOrcamentoPdf);
            menu.exec(w->mapToGlobal(at));
        });
    }

    // What the lock of a finished order disables.
    m_lockable = { m_remove, pv, oc, m_attendant, m_boxes.value(QStringLiteral("Data")), clientCode,
        m_boxes.value(QStringLiteral("DataEntrega")), m_boxes.value(QStringLiteral("HoraEntrega")),
        m_boxes.value(QStringLiteral("Equopamento")), m_finish, m_boxes.value(QStringLiteral("DefeitoReclama")),
        m_clientButton, m_boxes.value(QStringLiteral("Obs")), m_technician, m_state, m_grid, seller };
    // These boxes are filled from the record or by the client lookup and cannot be typed into.
    for (const char* f : { "Codigo", "NomeCliente", "CPFCNPJ", "Fone", "Celular" })
        qobject_cast<QLineEdit*>(m_boxes.value(QLatin1String(f)))->setReadOnly(true);

    // The intake in the order the counter takes it: client, kind, equipment, defect, people, items.
    const QList<QWidget*> chain = { clientCode, m_clientButton, pv, oc, m_boxes.value(QStringLiteral("Equopamento")),
        m_boxes.value(QStringLiteral("NumSerie")), m_boxes.value(QStringLiteral("DataEntrega")),
        m_boxes.value(QStringLiteral("HoraEntrega")), m_boxes.value(QStringLiteral("DefeitoReclama")),
        m_boxes.value(QStringLiteral("Obs")), m_attendant, m_technician, seller, m_state, m_code, m_quantity, m_grid };
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void TFormOrdem::bindFields()
{
    using Case = FieldLink::Case;
    // Binds one box of m_boxes to the order field of the same name, with its letter case, display
    // mask and edit mask.
    auto line
        = [this](const char* field, Case c = Case::Normal, const QString& display = {}, const QString& mask = {}) {
              FieldLink::Options o;
              o.charCase = c;
              o.displayMask = display;
              o.editMask = mask;
              FieldLink::bind(
                  qobject_cast<QLineEdit*>(m_boxes.value(QLatin1String(field))), *m_order, QLatin1String(field), o);
          };
    // The display masks pad with zeros: Codigo 42 shows as 000042, CodCliente 7 as 0007, and
    // CodVendedor 3 as 00003.
    line("Codigo", Case::Normal, QStringLiteral("000000"));
    line("Data");
    line("CodCliente", Case::Normal, QStringLiteral("0000"));
    line("NomeCliente", Case::Upper);
    line("CPFCNPJ", Case::Upper);
    line("Fone", Case::Upper);
    line("Celular", Case::Upper);
    line("Equopamento", Case::Upper);
    line("NumSerie", Case::Upper);
    line("DefeitoReclama", Case::Upper);
    line("Obs", Case::Upper);
    line("DataEntrega");
    line("HoraEntrega", Case::Normal, {}, QStringLiteral("!90:00;1;_"));
    line("CodVendedor", Case::Normal, QStringLiteral("00000"));
    FieldLink::bind(m_kind, *m_order, QStringLiteral("OsOc"), { orders::kindOrder, orders::kindQuote });
    FieldLink::bind(m_state, *m_order, QStringLiteral("Andamento"), Case::Upper);
    FieldLink::bind(m_attendant, *m_order, QStringLiteral("Atendente"));
    FieldLink::bind(m_technician, *m_order, QStringLiteral("Tecnico"));

    // The receiving, discount and number panels are bound to the same order record. What is typed
    // there lands in the order's own fields, and the number panel edits Codigo itself.
    FieldLink::bind(m_receiving->kinds, *m_order, QStringLiteral("ForPagamento"), ReceivingPanel::values());
    FieldLink::bind(m_receiving->receivedOn, *m_order, QStringLiteral("DtOs"));
    FieldLink::Options discount;
    discount.displayMask = QStringLiteral("######0.00");
    FieldLink::bind(m_discount->discount, *m_order, QStringLiteral("Desconto"), discount);
    FieldLink::Options number;
    number.displayMask = QStringLiteral("000000");
    FieldLink::bind(m_number->number, *m_order, QStringLiteral("Codigo"), number);

    // The captions panel edits the single tbCamposRef record that openTables positions on its
    // first row.
    FieldLink::bind(m_captions->equipment, *m_captionsTable, QStringLiteral("Equipamento"));
    FieldLink::bind(m_captions->serial, *m_captionsTable, QStringLiteral("NSerie"));
    FieldLink::bind(m_captions->services, *m_captionsTable, QStringLiteral("Previsao"));
    FieldLink::bind(m_captions->data, *m_captionsTable, QStringLiteral("DadosOS"));
    FieldLink::bind(m_captions->remarks, *m_captionsTable, QStringLiteral("Obs"));
}

// Returns null when no box is registered for the field or the box is not a line edit.
QLineEdit* TFormOrdem::box(const QString& field) const { return qobject_cast<QLineEdit*>(m_boxes.value(field)); }

QLabel* TFormOrdem::caption(const QString& field) const { return m_captionLabels.value(field); }

// --- Showing --------------------------------------------------------------------------------

void TFormOrdem::showEvent(QShowEvent* event)
{
    // The tables are opened before the base show, so the first paint already shows the last order.
    openTables();
    QDialog::showEvent(event);
}

void TFormOrdem::hideEvent(QHideEvent* event)
{
    // A pending edit of the order is stored before the tables close.
    if (m_order->isActive() && m_order->state() != Table::State::Browse)
        m_order->post();
    m_items->close();
    m_order->close();
    m_captionsTable->close();
    QDialog::hideEvent(event);
}

void TFormOrdem::openTables()
{
    // The first show opens the order table and later shows only refresh it. Either way the screen
    // lands on the last record.
    if (!m_order->isActive())
        m_order->open();
    else
        m_order->refresh();
    m_order->last();
    if (!m_captionsTable->isActive())
        m_captionsTable->open();
    m_captionsTable->first();
    m_captions->change->setEnabled(true);
    for (QWidget* p : panels())
        p->hide();
    // This is the day the screen was shown. previousServices lists only orders opened before this
    // day.
    m_openedOn = Clock::instance().today();
    fillStaffLists();
    applyCaptions();
    // orderChanged runs after the staff lists and captions are ready, so the items and the lock
    // match the record just reached.
    orderChanged();
    m_code->setFocus(Qt::OtherFocusReason);
}

void TFormOrdem::fillStaffLists()
{
    // Rebuilds a staff list while keeping the name shown. If that name is no longer listed,
    // findText gives -1 and the combo shows nothing. Signals are blocked so the rebuild does not
    // reach the field binding.
    auto fill = [](QComboBox* combo, const QStringList& names) {
        const QString shown = combo->currentText();
        QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(names);
        combo->setCurrentIndex(combo->findText(shown));
    };
    fill(m_attendant, roles::staffNames(m_db, roles::attendant));
    fill(m_technician, roles::staffNames(m_db, roles::technician));
}

void TFormOrdem::applyCaptions()
{
    // Reads the first captions record directly. Its five columns are, in order, the equipment,
    // serial, services, data and remarks captions.
    const sql::Result r = sql::select(
        m_db, QStringLiteral("SELECT Equipamento, NSerie, Previsao, DadosOS, Obs FROM tbCamposRef LIMIT 1"));
    QStringList texts(5);
    bool any = false;
    if (r.ok() && r.size() > 0)
        for (int i = 0; i < 5; ++i) {
            texts[i] = r.rows[0][i].toString();
            any = any || !texts[i].isEmpty();
        }
    // The built-in captions are used only when there is no row or all five columns are blank. A
    // row that is only partly filled keeps its blanks.
    if (!any)
        texts = { QStringLiteral("Equipamento"), QStringLiteral("Nº Serie"), QStringLiteral("SERVIÇOS / PEÇAS"),
            QStringLiteral("Defeito Reclamado"), QStringLiteral("Obs:") };
    m_captionLabels.value(QStringLiteral("Equopamento"))->setText(texts[0]);
    m_captionLabels.value(QStringLiteral("NumSerie"))->setText(texts[1]);
    // The services caption, texts[2], has no label on the form; it appears only in the captions
    // panel.
    m_captionLabels.value(QStringLiteral("DefeitoReclama"))->setText(texts[3]);
    m_captionLabels.value(QStringLiteral("Obs"))->setText(texts[4]);
    m_captions->equipmentLabel->setText(texts[0]);
    m_captions->serialLabel->setText(texts[1]);
    m_captions->servicesLabel->setText(texts[2]);
    m_captions->dataLabel->setText(texts[3]);
    m_captions->remarksLabel->setText(texts[4]);
}

void TFormOrdem::orderChanged()
{
    // The value is -1 when there is no order, which restricts the items to CodVenda -1.
    const qint64 chave = hasOrder() ? currentChave() : -1;
    // A line still being edited is stored before the restriction changes, so it is saved under the
    // order it belongs to.
    if (m_items->isActive() && m_items->state() != Table::State::Browse)
        m_items->post();
    // Only a change of order reads the items again; a store of the same order keeps the grid.
    const bool sameOrder = m_items->isActive() && m_items->value(QStringLiteral("CodVenda")).toLongLong() == chave
        && !m_items->isEmpty();
    if (!sameOrder) {
        m_items->setMasterRestriction(QStringLiteral("CodVenda"), chave);
        if (!m_items->isActive())
            m_items->open();
        m_items->first();
    }
    m_total->setText(hasOrder() ? fmt::currency(m_order->number(QStringLiteral("VrTotal"))) : QString());
    // This is the state the order had when it was reached. stateComboChanged and keepUnfinished
    // put it back when a finish is refused.
    m_stateBefore = m_order->text(QStringLiteral("Andamento"));
    Os_Finalizadas();
}

// --- Small helpers --------------------------------------------------------------------------

void TFormOrdem::imprimirCupom()
{
    // The coupon needs an open table with a current record; otherwise nothing is printed and no
    // message is shown.
    if (!m_order->isActive() || m_order->isEmpty() || !m_order->hasCurrent())
        return;
    // Text still pending in the boxes is written into the record, so the coupon carries what the
    // screen shows.
    m_order->flushEditors();
    const qint64 chave = m_order->value(QStringLiteral("Chave")).toLongLong();
    coupon::ServiceOrder order;
    order.number = fmt::formatFloat(QStringLiteral("000000"), m_order->number(QStringLiteral("Codigo")));
    order.nomeCliente = m_order->text(QStringLiteral("NomeCliente"));
    // Items are read from the database in Chave order rather than from the grid, so only stored
    // lines print.
    const sql::Result rows = sql::select(m_db,
        QStringLiteral("SELECT Qtd, Descricao, ValorUni FROM tbitemsordem WHERE CodVenda = ? ORDER BY Chave"),
        { chave });
    for (const QVariantList& row : rows.rows)
        order.items.append({ row.value(0).toDouble(), row.value(1).toString(), row.value(2).toDouble() });
    // An order without a discount yet prints 0,00 instead of no coupon at all.
    order.desconto = m_order->number(QStringLiteral("Desconto"));
    order.vrTotal = m_order->number(QStringLiteral("VrTotal"));
    order.tecnico = m_order->text(QStringLiteral("Tecnico"));
    // The attendant comes from the combo rather than the field, so a name chosen but not yet
    // stored still prints.
    order.atendente = m_attendant->currentText();
    // The payment form, total and six-digit number go to pixsettings, which gives the code printed
    // on the coupon.
    order.pixPayload = pixsettings::printedCode(m_db, m_order->text(QStringLiteral("ForPagamento")), order.vrTotal, order.number);
    const coupon::Company header = couponprinter::companyHeader(m_db);
    // The builder runs with the printer that couponprinter sets up. The time is read only when the
    // builder runs.
    couponprinter::print(m_db, this, [&](const coupon::Printer& printer) {
        return coupon::serviceOrder(header, order, printer, Clock::instance().now());
    });
}

void TFormOrdem::imprimirReciboEntrega()
{
    if (!m_order->isActive() || m_order->isEmpty() || !m_order->hasCurrent())
        return;
    m_order->flushEditors();
    coupon::DeliveryReceipt r;
    r.number = fmt::formatFloat(QStringLiteral("000000"), m_order->number(QStringLiteral("Codigo")));
    r.nomeCliente = m_order->text(QStringLiteral("NomeCliente"));
    // Captions come from the labels, so customised captions print. Delivery date and time are
    // taken from the boxes as they show, not from the record.
    r.equipmentCaption = m_captionLabels.value(QStringLiteral("Equopamento"))->text();
    r.equipamento = m_order->text(QStringLiteral("Equopamento"));
    r.serialCaption = m_captionLabels.value(QStringLiteral("NumSerie"))->text();
    r.numSerie = m_order->text(QStringLiteral("NumSerie"));
    r.dataEntrega = box(QStringLiteral("DataEntrega"))->text();
    r.horaEntrega = box(QStringLiteral("HoraEntrega"))->text();
    r.tecnico = m_order->text(QStringLiteral("Tecnico"));
    r.atendente = m_attendant->currentText();
    const coupon::Company header = couponprinter::companyHeader(m_db);
    // The receipt sends no cut whatever the model, and says so with its own message.
    couponprinter::print(
        m_db, this,
        [&](const coupon::Printer& printer) {
            return coupon::deliveryReceipt(header, r, Clock::instance().now(), printer.page);
        },
        [](coupon::Model) { return QStringLiteral("Impressão Enviada com Sucesso!!!"); });
}

// --- Documents ------------------------------------------------------------------------------

QVariantMap TFormOrdem::currentOrder() const
{
    // Pairs each value of the current record with the name of the field at the same position in
    // the table definition.
    QVariantMap order;
    const QVariantList record = m_order->record();
    for (int i = 0; i < record.size(); ++i)
        order.insert(m_order->def().fields[i].name, record[i]);
    return order;
}

std::optional<printing::Report> TFormOrdem::document(orderdocs::Kind kind)
{
    // The editors are flushed before the check, so a client code typed but not yet stored counts.
    // Without an order or a client there is a message and no report.
    if (hasOrder())
        m_order->flushEditors();
    if (!hasOrder() || m_order->value(QStringLiteral("CodCliente")).isNull()) {
        Prompt::instance().information(QStringLiteral("Nenhum dado para impresão! "));
        return std::nullopt;
    }
    // What the screen shows, pending changes included, with the client as registered now.
    return orderdocs::build(kind, orderdocs::gather(m_db, currentOrder()));
}

void TFormOrdem::printDocument(orderdocs::Kind kind)
{
    if (const auto report = document(kind))
        printing::ReportPreview::exec(*report, this);
}

void TFormOrdem::saveDocument(TPDFEx* pdf, orderdocs::Kind kind)
{
    const auto report = document(kind);
    if (!report)
        return;
    // A logo that cannot be read stops the document before anyone is asked where to save it.
    const printing::LayoutResult laid = printing::layoutReport(*report);
    if (!laid.ok()) {
        Prompt::instance().error(laid.error);
        return;
    }
    // The file name is proposed from the document kind and the order's values, then Salvar asks
    // where to save.
    pdf->fileName = orderdocs::proposedName(kind, currentOrder());
    pdf->report = *report;
    pdf->Salvar();
}

void TFormOrdem::imprimirOrdem() { printDocument(orderdocs::Kind::ServiceOrder); }

void TFormOrdem::avisarCliente()
{
    if (!guardWithoutOrder())
        return;
    // The message tells what the order holds: what was typed is stored first.
    if (m_order->state() != Table::State::Browse && !m_order->post())
        return;
    // The order's own Celular is used first. When it is blank, the client's registered mobile is
    // read, but only if a client code is set.
    QString mobile = m_order->text(QStringLiteral("Celular"));
    const QVariant client = m_order->value(QStringLiteral("CodCliente"));
    if (mobile.trimmed().isEmpty() && !client.isNull())
        mobile = sql::select(m_db, QStringLiteral("SELECT Celular FROM tbCliente WHERE Codigo = ?"), { client })
                     .scalar()
                     .toString();
    // A non-empty answer from mobileProblem is the reason the message cannot go. It is shown, and
    // nothing opens.
    if (const QString why = whatsapp::mobileProblem(mobile); !why.isEmpty()) {
        Prompt::instance().information(why, QStringLiteral("WhatsApp"));
        return;
    }
    // The order number is sent without leading zeros, for example 42 rather than 000042, together
    // with the current state and the company name.
    const whatsapp::OrderFacts facts { m_order->text(QStringLiteral("NomeCliente")),
        QString::number(m_order->value(QStringLiteral("Codigo")).toLongLong()),
        m_order->text(QStringLiteral("Equopamento")), m_order->text(QStringLiteral("Andamento")),
        m_order->number(QStringLiteral("VrTotal")), company::read(m_db).empresa };
    // The stored template is filled with these facts and built into an address for the number
    // mobileNumber returns. If the system cannot open it, an error is shown.
    const QString url
        = whatsapp::address(whatsapp::mobileNumber(mobile), whatsapp::fill(whatsapp::storedTemplate(m_db), facts));
    if (!sys::openUrl(url))
        Prompt::instance().error(QStringLiteral("Não foi possível abrir o WhatsApp neste computador. Verifique se há "
                                                "um navegador instalado."),
            QStringLiteral("WhatsApp"));
}

void TFormOrdem::imprimirOrcamento()
{
    // A second call while the panel is open only reminds the user. Either way the panel stays
    // shown and choose(true) runs again.
    if (m_quote->isVisible())
        Prompt::instance().information(
            QStringLiteral("Já esta aberta! Selecione a opção desejada e clique no botão imprimir!"));
    m_quote->show();
    m_quote->choose(true);
}

void TFormOrdem::imprimirComValores()
{
    m_quote->hide();
    printDocument(orderdocs::Kind::QuoteWithPrices);
}

void TFormOrdem::imprimirSemValores()
{
    m_quote->hide();
    printDocument(orderdocs::Kind::QuoteWithoutPrices);
}

void TFormOrdem::imprimirReciboA4() { printDocument(orderdocs::Kind::DeliveryReceipt); }

void TFormOrdem::salvarOsPdf() { saveDocument(m_orderPdf, orderdocs::Kind::ServiceOrder); }

void TFormOrdem::salvarOrcamentoPdf() { saveDocument(m_quotePdf, orderdocs::Kind::QuoteWithPrices); }

// --- Searches -------------------------------------------------------------------------------

void TFormOrdem::localizar() { m_search->start(SearchPanel::Mode::Number); }

bool TFormOrdem::goToOrder(qint64 chave)
{
    if (!m_order->isActive())
        return false;
    // A pending edit must be stored before moving. If the post is refused, the screen stays on the
    // current order and the call returns false.
    if (m_order->state() != Table::State::Browse && !m_order->post())
        return false;
    // An order another computer has just opened is not in this screen's view yet.
    if (!m_order->findKey({ chave }) && !(m_order->refresh() && m_order->findKey({ chave })))
        return false;
    Os_Finalizadas();
    return true;
}

void TFormOrdem::servicosAnteriores(bool bySerial)
{
    if (hasOrder())
        m_order->flushEditors();
    // F8 and the ... button look up by serial number, F7 and its button by client code. The value
    // is read after flushing, so text just typed counts.
    const QVariant value = hasOrder()
        ? m_order->value(bySerial ? QStringLiteral("NumSerie") : QStringLiteral("CodCliente"))
        : QVariant();
    // A null or blank value stops the lookup with a message naming what is missing.
    if (value.isNull() || value.toString().trimmed().isEmpty()) {
        Prompt::instance().information(bySerial
                ? QStringLiteral("Impossivel Identificar serviços anteriores sem o Nº Serie do Produto!")
                : QStringLiteral("Impossivel Identificar serviços anteriores sem o Codigo do Cliente selecionado!"));
        return;
    }
    // Only orders opened before the day the screen was shown are listed.
    m_previous->showOrders(previousServices(m_db, bySerial, value, m_openedOn));
}

QList<QWidget*> TFormOrdem::panels() const
{
    // Every panel the screen can show under the form. Building the layout, hiding the panels on
    // open and installing the scroll filter all go through this list.
    return { m_receiving, m_discount, m_reopenPanel, m_number, m_captions, m_help, m_quote, m_search, m_previous };
}

// True when the table is open with at least one record. It does not check whether a record is
// current, so imprimirCupom also asks hasCurrent.
bool TFormOrdem::hasOrder() { return m_order->isActive() && !m_order->isEmpty(); }

qint64 TFormOrdem::currentChave() const { return m_order->value(QStringLiteral("Chave")).toLongLong(); }

bool TFormOrdem::refuseWhenLocked()
{
    // The lock is judged on the stored Andamento text, not the combo. After the message it returns
    // true, so callers only need to return.
    if (!orders::isLocked(m_order->text(QStringLiteral("Andamento"))))
        return false;
    Prompt::instance().information(lockedText);
    return true;
}

bool TFormOrdem::guardWithoutOrder()
{
    // The order counts when the table has records and the current one has a Data or a Codigo. A
    // record with both null gets the message, and any pending edit is cancelled.
    if (hasOrder()
        && !(m_order->value(QStringLiteral("Data")).isNull() && m_order->value(QStringLiteral("Codigo")).isNull()))
        return true;
    Prompt::instance().information(noOrderText);
    if (m_order->isActive())
        m_order->cancel();
    return false;
}

void TFormOrdem::resetEntry(bool clearPrice)
{
    m_code->clear();
    m_code->setFocus(Qt::OtherFocusReason);
    m_quantity->setText(QStringLiteral("01"));
    // The price is cleared only when asked. After a product is added it goes on showing that
    // product's price.
    if (clearPrice)
        m_unitPrice->setValue(0);
}

// These hooks serve pickers that are given the screen itself, as the client picker and TFConsulta
// are. Only the equipment box is offered; any other box gives null.
Table& TFormOrdem::pickerTarget() { return *m_order; }

QLineEdit* TFormOrdem::pickerBox(Box b) { return b == Box::Equipment ? box(QStringLiteral("Equopamento")) : nullptr; }

QLineEdit* TFormOrdem::productCodeBox() { return m_code; }

// --- The lock -------------------------------------------------------------------------------

void TFormOrdem::Os_Finalizadas()
{
    // The lock follows the combo's text, so a locking state that is chosen but not yet stored
    // already disables the list. Alterar O.S is visible exactly while the order is locked.
    const bool locked = orders::isLocked(m_state->currentText());
    for (QWidget* w : std::as_const(m_lockable))
        w->setEnabled(!locked);
    m_reopen->setVisible(locked);
}

void TFormOrdem::stateComboChanged()
{
    const QString chosen = m_state->currentText().toUpper();
    // Choosing a locking state on an order with no OsOc is refused, and the combo goes back to
    // m_stateBefore.
    if (orders::isLocked(chosen) && m_order->text(QStringLiteral("OsOc")).isEmpty()) {
        // Finishing needs the kind, whichever way it is done: an order without it is never counted.
        Prompt::instance().information(kindText);
        m_state->setCurrentText(m_stateBefore);
        return;
    }
    // Only Alterar O.S follows the choice here. The lock itself follows when Andamento changes
    // through the binding, which the fieldChanged handler turns into Os_Finalizadas.
    m_reopen->setVisible(orders::isLocked(chosen));
}

// --- Record commands ------------------------------------------------------------------------

void TFormOrdem::novoRegistro()
{
    // A pending edit that cannot be stored stops the new order, so the current one is never left
    // half saved.
    if (m_order->isActive() && m_order->state() != Table::State::Browse && !m_order->post())
        return;
    QString why;
    // orders::insertNew stores the new row with today's date and time and returns its Chave. On
    // failure, why holds the reason shown.
    const auto chave = orders::insertNew(m_db, Clock::instance().today(), Clock::instance().time(), &why);
    if (!chave) {
        Prompt::instance().error(QStringLiteral("Não foi possível criar a O.S: %1").arg(why), QStringLiteral("Erro"));
        return;
    }
    // The view is refreshed to include the new row, and the cursor moves to it by its Chave.
    m_order->refresh();
    m_order->findKey({ *chave });
    // A new order has no lines yet, so the item sum starts at zero.
    m_itemSum = 0;
    box(QStringLiteral("CodCliente"))->setFocus(Qt::OtherFocusReason);
    Os_Finalizadas();
}

bool TFormOrdem::gravar()
{
    if (!hasOrder())
        return false;
    // totalizar runs first and stores the order. Its result is false when no discount had been set
    // (it is then set to 0) or when storing failed. gravar returns that result even if the later
    // post succeeds, so finalizar also stops on an order whose discount was only just set to 0.
    const bool whole = totalizar();
    if (m_order->state() != Table::State::Browse && !m_order->post())
        return false;
    m_save->setEnabled(false);
    Os_Finalizadas();
    return whole;
}

void TFormOrdem::cancelar()
{
    // Only the pending edit of the order is discarded. Item lines are stored cell by cell and are
    // not undone.
    if (m_order->isActive())
        m_order->cancel();
    Os_Finalizadas();
}

void TFormOrdem::deletar()
{
    if (!hasOrder())
        return;
    if (Prompt::instance().ask(
            QStringLiteral("Deseja apagar este registro?"), QStringLiteral("Exclusão"), PromptIcon::Question, false)
        != PromptAnswer::Yes)
        return;
    // The pending edit is cancelled before deleting, so it is not posted afterwards. currentChave
    // is read after the cancel, from the record still current.
    m_order->cancel();
    QString why;
    if (!orders::deleteOrder(m_db, currentChave(), &why))
        Prompt::instance().error(QStringLiteral("Não foi possível apagar a O.S: %1").arg(why), QStringLiteral("Erro"));
    // The refresh and orderChanged run whether or not the delete worked, so the grid and lock
    // follow whatever record is now current.
    m_order->refresh();
    orderChanged();
}

void TFormOrdem::move(int where)
{
    if (!m_order->isActive())
        return;
    if (m_order->state() != Table::State::Browse && !m_order->post())
        return;
    // The refresh comes before moving, so orders added or removed since the view was read take
    // their place in the sequence.
    m_order->refresh();
    // An open reopen panel belongs to the order being left, so it is closed.
    m_reopenPanel->hide();
    switch (where) {
    case 0:
        m_order->first();
        break;
    case 1:
        m_order->prior();
        break;
    case 2:
        m_order->next();
        break;
    default:
        m_order->last();
        break;
    }
    Os_Finalizadas();
}

void TFormOrdem::sair()
{
    // Only a Yes closes the screen, through reject. hideEvent then stores any pending edit and
    // closes the tables.
    if (Prompt::instance().ask(QStringLiteral("Deseja mesmo sair da tela de Ordem de Serviço?"), QStringLiteral("SAIR"),
            PromptIcon::Question, false)
        == PromptAnswer::Yes)
        reject();
}

// --- Client ---------------------------------------------------------------------------------

void TFormOrdem::pickClient(bool checked)
{
    // A locked order refuses first. With checked set (F3 or the button) a missing order also shows
    // a message; the label click returns without one.
    if (hasOrder() && refuseWhenLocked())
        return;
    if (checked && !guardWithoutOrder())
        return;
    if (!hasOrder())
        return;
    TFormPesquisaCliente::choose(m_db, *this, this);
}

void TFormOrdem::clientByCode()
{
    if (!hasOrder() || refuseWhenLocked())
        return;
    // The typed code is written into the record first, so the code looked up is the one the box
    // shows.
    if (!m_order->flushEditors())
        return;
    const QVariant code = m_order->value(QStringLiteral("CodCliente"));
    if (code.isNull())
        return;
    const sql::Result r = sql::select(
        m_db, QStringLiteral("SELECT Nome, Fone, CIC, Celular FROM tbCliente WHERE Codigo = ?"), { code });
    // A known client fills name, phone, CPF/CNPJ (from CIC) and mobile into the order. The order
    // stays in edit until it is stored.
    if (r.ok() && r.size() > 0) {
        m_order->edit();
        m_order->setValue(QStringLiteral("NomeCliente"), r.rows[0][0]);
        m_order->setValue(QStringLiteral("Fone"), r.rows[0][1]);
        m_order->setValue(QStringLiteral("CPFCNPJ"), r.rows[0][2]);
        m_order->setValue(QStringLiteral("Celular"), r.rows[0][3]);
        return;
    }
    // An unknown code offers the clients screen, which opens modally. Nothing is filled into the
    // order after it closes.
    if (Prompt::instance().ask(QStringLiteral("Este código de cliente não foi cadastrado, cadastrar agora?"),
            QStringLiteral("Erro"), PromptIcon::Question, false)
        == PromptAnswer::Yes) {
        TFormCliente clients(m_db, m_accessLevel, this);
        screens::execModal(&clients);
    }
}

// --- Finishing, receiving, reopening --------------------------------------------------------

void TFormOrdem::finalizar()
{
    if (!hasOrder() || refuseWhenLocked())
        return;
    // gravar totals and stores the order first. A false result stops the finish here without a
    // further message.
    if (!gravar())
        return;
    const QString kind = m_order->text(QStringLiteral("OsOc"));
    if (kind.isEmpty()) {
        Prompt::instance().information(kindText);
        return;
    }
    // A quote finishes at once, with no payment. Andamento becomes finished and totalizar stores
    // it. If storing fails, keepUnfinished puts back the earlier state.
    if (kind == orders::kindQuote) {
        m_order->setValue(QStringLiteral("Andamento"), orders::finished);
        if (!totalizar()) {
            keepUnfinished();
            return;
        }
        m_reopen->show();
        Prompt::instance().information(QStringLiteral("Orçamento finalizado com sucesso!"));
        Os_Finalizadas();
        return;
    }
    // An order asks for confirmation and then only opens the receiving panel. The finish itself
    // happens in confirmarRecebimento.
    if (Prompt::instance().ask(QStringLiteral("Deseja Mesmo Finalizar essa O.S?"), QStringLiteral("Comfirmar"),
            PromptIcon::Question, false)
        != PromptAnswer::Yes)
        return;
    // DtOs and ForPagamento are kept so leaveReceiving can restore them if the panel is left
    // without confirming. DtOs is set to today when it is empty.
    m_paidOnBefore = m_order->value(QStringLiteral("DtOs"));
    m_paymentBefore = m_order->value(QStringLiteral("ForPagamento"));
    if (m_paidOnBefore.isNull())
        m_order->setValue(QStringLiteral("DtOs"), Clock::instance().today());
    m_receiving->paid->setChecked(true);
    m_receiving->receivedOn->setEnabled(true);
    m_receiving->amountDue->setText(fmt::currency(m_order->number(QStringLiteral("VrTotal"))));
    m_receiving->received->clear();
    m_receiving->change->clear();
    m_receiving->show();
    m_receiving->received->setFocus(Qt::OtherFocusReason);
    m_receiving->received->selectAll();
}

void TFormOrdem::setPaid(bool paid)
{
    if (!hasOrder())
        return;
    m_order->edit();
    // Paid sets DtOs to today and not paid clears it. The date box is usable only while paid is
    // chosen.
    m_order->setValue(QStringLiteral("DtOs"), paid ? QVariant(Clock::instance().today()) : QVariant());
    m_receiving->receivedOn->setEnabled(paid);
}

void TFormOrdem::updateChange()
{
    if (m_receiving->received->text().trimmed().isEmpty())
        return;
    // The change is received minus VrTotal, in two decimals. For example, 50 received on a 42.30
    // total shows 7.70, and an underpayment shows a negative amount.
    m_receiving->change->setText(fmt::formatFloat(
        QStringLiteral("#####0.00"), m_receiving->received->value() - m_order->number(QStringLiteral("VrTotal"))));
}

void TFormOrdem::leaveReceiving()
{
    // Leaving without confirming takes nothing in: what the panel set goes back to what it was.
    if (hasOrder() && m_receiving->isVisible()) {
        m_order->setValue(QStringLiteral("DtOs"), m_paidOnBefore);
        m_order->setValue(QStringLiteral("ForPagamento"), m_paymentBefore);
        // The panel's bound boxes reload from the restored fields, so they stop showing the values
        // that were abandoned.
        for (FieldLink* link : m_receiving->findChildren<FieldLink*>())
            link->load();
        if (m_order->state() != Table::State::Browse)
            m_order->post();
    }
    m_receiving->hide();
}

void TFormOrdem::confirmarRecebimento()
{
    // F12 reaches here even when the receiving panel is closed. The lock and kind checks apply
    // either way.
    if (!hasOrder() || refuseWhenLocked())
        return;
    if (m_order->text(QStringLiteral("OsOc")).isEmpty()) {
        Prompt::instance().information(kindText);
        return;
    }
    // totalizar returns false when no discount had been set, so that case stops here and leaves
    // the order unfinished.
    if (!totalizar())
        return;
    // The finished state is set and stored in a single post. If the post is refused (a refused
    // discount also opens its panel), keepUnfinished restores the earlier state.
    m_order->setValue(QStringLiteral("Andamento"), orders::finished);
    if (!m_order->post()) {
        keepUnfinished();
        return;
    }
    m_reopen->show();
    Prompt::instance().information(QStringLiteral("O.S finalizada com sucesso!"));
    Os_Finalizadas();
    m_receiving->hide();
}

void TFormOrdem::keepUnfinished()
{
    // A refused finish leaves the order in the state it had, open to the change it was refused for.
    if (m_order->state() != Table::State::Browse && orders::isLocked(m_order->text(QStringLiteral("Andamento"))))
        m_order->setValue(QStringLiteral("Andamento"), orders::isLocked(m_stateBefore) ? QString() : m_stateBefore);
    Os_Finalizadas();
}

void TFormOrdem::toggleReopen()
{
    // The Alterar O.S button both opens and closes the password panel.
    if (m_reopenPanel->isVisible()) {
        m_reopenPanel->hide();
        m_code->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_reopenPanel->show();
    m_reopenPanel->password->setFocus(Qt::OtherFocusReason);
}

void TFormOrdem::reopenOk()
{
    if (!hasOrder())
        return;
    // Only the administrator's password reopens the order. A wrong one clears the box and keeps
    // the panel open.
    if (!orders::administratorPasswordMatches(m_db, m_reopenPanel->password->text())) {
        Prompt::instance().information(QStringLiteral(
            "Senha Do Administrador Errada! Digite a Senha do Usuário QZW Corretamente para continuar!"));
        m_reopenPanel->password->clear();
        m_reopenPanel->password->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Reopening sets Andamento to open and clears DtOs. The order is left in edit, so Gravar
    // stores it, and a later finish dates the payment again.
    m_order->edit();
    m_order->setValue(QStringLiteral("Andamento"), orders::open);
    m_order->setValue(QStringLiteral("DtOs"), QVariant());
    m_reopenPanel->password->clear();
    m_reopenPanel->hide();
    // m_stateBefore becomes open, so a finish refused later returns the order to open.
    m_stateBefore = orders::open;
    Os_Finalizadas();
}

// --- Number and caption panels --------------------------------------------------------------

void TFormOrdem::showNumberPanel()
{
    if (!hasOrder())
        return;
    m_number->show();
    m_number->number->setFocus(Qt::OtherFocusReason);
    m_number->number->selectAll();
}

void TFormOrdem::numberSaveAndLeave()
{
    // The number panel edits Codigo through its binding. Flushing and posting store the number,
    // and the panel hides only after the store succeeds.
    if (!hasOrder() || !m_order->flushEditors())
        return;
    if (m_order->state() != Table::State::Browse && !m_order->post())
        return;
    m_save->setEnabled(false);
    Os_Finalizadas();
    m_number->hide();
}

void TFormOrdem::showCaptionPanel()
{
    if (!m_captionsTable->isActive())
        return;
    m_captions->show();
    m_captions->equipment->setFocus(Qt::OtherFocusReason);
}

void TFormOrdem::captionsChange()
{
    if (!m_captionsTable->flushEditors())
        return;
    // All five captions must have text. One blank cancels the whole edit of the captions record.
    for (const char* f : { "Equipamento", "NSerie", "Previsao", "DadosOS", "Obs" })
        if (m_captionsTable->text(QLatin1String(f)).trimmed().isEmpty()) {
            Prompt::instance().information(QStringLiteral("Nenhum Campo pode ser Vazio Corrija!"));
            m_captionsTable->cancel();
            return;
        }
    if (m_captionsTable->state() != Table::State::Browse && !m_captionsTable->post())
        return;
    // After storing, the labels on the form and in the panel are read again from the database.
    m_captionsTable->refresh();
    m_captions->change->setEnabled(false);
    applyCaptions();
}

void TFormOrdem::captionsLeave()
{
    // Leaving stores a pending caption edit without the blank check that Alterar makes.
    if (m_captionsTable->isActive() && m_captionsTable->state() != Table::State::Browse)
        m_captionsTable->post();
    m_captions->hide();
}

// --- Items ----------------------------------------------------------------------------------

std::optional<TFormOrdem::Product> TFormOrdem::findProduct(const QString& typed, bool quiet)
{
    const QString text = typed.trimmed();
    // Only text made entirely of digits is looked up, and it is looked up as a number, so 00123
    // finds Codigo 123. Empty text is not a number.
    bool isNumber = !text.isEmpty();
    for (QChar c : text)
        isNumber = isNumber && c.isDigit();
    const sql::Result r = isNumber
        ? sql::select(m_db,
            QStringLiteral(
                "SELECT Codigo, Descricao, Valor, MonitorarEstq, PermiteVenda FROM tbProdutos WHERE Codigo = ?"),
            { text.toDouble() })
        : sql::Result {};
    // In quiet mode (Ctrl+Shift+F5) every failure returns silently, and the entry stays as it was
    // typed.
    if (!isNumber && !quiet && !text.isEmpty()) {
        Prompt::instance().error(QStringLiteral("\"%1\" não é um código de produto válido.").arg(text));
        resetEntry(true);
        return std::nullopt;
    }
    if (!r.ok() || r.size() == 0) {
        if (!quiet) {
            Prompt::instance().information(QStringLiteral("Codigo %1 não cadastrado digite novamente!").arg(typed));
            resetEntry(true);
        }
        return std::nullopt;
    }
    Product p;
    p.code = r.rows[0][0].toDouble();
    p.description = r.rows[0][1].toString();
    p.price = r.rows[0][2].toDouble();
    p.monitorar = r.rows[0][3].toString();
    p.permiteVenda = r.rows[0][4].toString();
    return p;
}

void TFormOrdem::addByCode()
{
    if (!hasOrder()) {
        Prompt::instance().information(noOrderText);
        return;
    }
    // A locked order clears the code but keeps the price shown.
    if (orders::isLocked(m_order->text(QStringLiteral("Andamento")))) {
        Prompt::instance().information(lockedText);
        resetEntry(false);
        return;
    }
    const auto p = findProduct(m_code->text(), false);
    if (!p)
        return;
    // The product is remembered so that AddVendaFinal can add it again.
    m_lastProduct = p;
    addProduct(*p, false);
}

void TFormOrdem::AddVendasV()
{
    if (!hasOrder() || refuseWhenLocked())
        return;
    // The same add as Enter in the code box, but the lookup is quiet.
    const auto p = findProduct(m_code->text(), true);
    if (!p)
        return;
    m_lastProduct = p;
    addProduct(*p, false);
}

void TFormOrdem::AddVendaFinal()
{
    if (!hasOrder() || refuseWhenLocked() || !m_lastProduct)
        return;
    // Adds the last product again, skipping the price update and the stock check. The quantity box
    // is still read.
    addProduct(*m_lastProduct, true);
}

void TFormOrdem::addProduct(const Product& p, bool skipCheck)
{
    if (!skipCheck) {
        // The price box shows the product's price rounded to two places; for example, 9.999 shows
        // as 10.00.
        m_unitPrice->setValue(fmt::roundTo(p.price, 2));
        QString why;
        const auto available = stock::of(m_db, p.code, stock::Uses::SalesAndOrders, &why);
        if (!available) {
            Prompt::instance().error(why, QStringLiteral("Erro"));
            return;
        }
        const auto quantity = fmt::parseNumber(m_quantity->text());
        if (!quantity.ok()) {
            Prompt::instance().error(quantity.error);
            m_quantity->setFocus(Qt::OtherFocusReason);
            m_quantity->selectAll();
            return;
        }
        // checkStock decides from the available stock, the wanted quantity and the product's two
        // flags. Above stock sends focus back to the quantity, no stock refuses, and accepted
        // falls through to the write.
        switch (orders::checkStock(available->stock(), quantity.value, p.monitorar, p.permiteVenda)) {
        case orders::StockCheck::AboveStock:
            Prompt::instance().information(
                QStringLiteral("Quantidade que deseja vender Maior que estoque atual Corrija!"));
            m_quantity->setFocus(Qt::OtherFocusReason);
            m_quantity->selectAll();
            return;
        case orders::StockCheck::NoStock:
            Prompt::instance().information(
                QStringLiteral("Produto Sem Estoque!E o mesmo não permite venda nesta condição!"));
            return;
        case orders::StockCheck::Accepted:
            break;
        }
    }
    // The quantity text is parsed again and range-checked in writeItem.
    if (!writeItem(p, m_quantity->text()))
        return;
    resetEntry(false);
    // The code and quantity reset but the price stays shown. totalizar then updates and stores the
    // total.
    totalizar();
}

bool TFormOrdem::writeItem(const Product& p, const QString& quantityText)
{
    const auto quantity = fmt::parseNumber(quantityText);
    if (!quantity.ok()) {
        Prompt::instance().error(quantity.error);
        return false;
    }
    // A barcode read into the quantity box is no quantity.
    if (const auto problem = ranges::quantityProblem(quantity.value, QStringLiteral("Qtd"), ranges::Sign::Any)) {
        Prompt::instance().warning(*problem);
        m_quantity->setFocus(Qt::OtherFocusReason);
        m_quantity->selectAll();
        return false;
    }
    // A line still being edited in the grid is stored first, so the blank check below sees stored
    // values.
    if (m_items->state() != Table::State::Browse && !m_items->post())
        return false;
    // Only a row with nothing in it is filled; a typed service line stays as it is.
    const bool blank = !m_items->isEmpty() && m_items->value(QStringLiteral("CodBarra")).isNull()
        && m_items->text(QStringLiteral("Descricao")).isEmpty() && m_items->number(QStringLiteral("Qtd")) == 0
        && m_items->number(QStringLiteral("ValorUni")) == 0;
    if (blank) {
        if (!m_items->edit())
            return false;
    } else if (!m_items->insert() || !m_items->setValue(QStringLiteral("CodVenda"), currentChave())) {
        return false;
    }
    // If any setValue or the post fails, the row is cancelled, so a half-filled line is not kept.
    const bool ok = m_items->setValue(QStringLiteral("CodBarra"), p.code)
        && m_items->setValue(QStringLiteral("Descricao"), p.description)
        && m_items->setValue(QStringLiteral("Monitorar"), p.monitorar)
        && m_items->setValue(QStringLiteral("ValorUni"), fmt::roundTo(p.price, 2))
        && m_items->setValue(QStringLiteral("Qtd"), quantity.value) && m_items->post();
    if (!ok)
        m_items->cancel();
    return ok;
}

void TFormOrdem::pickProduct()
{
    TFConsulta picker(m_db, *this, QStringLiteral("F1"), this);
    screens::execModal(&picker);
}

void TFormOrdem::removeItem()
{
    if (!hasOrder())
        return;
    // A finished order refuses every change with the same words, whichever way it was tried.
    if (refuseWhenLocked())
        return;
    // A line without a description is removed at once. A described line shows its subtotal (2 ×
    // 12.50 gives 25) and asks for confirmation.
    if (!m_items->isEmpty()) {
        const QString description = m_items->text(QStringLiteral("Descricao"));
        if (description.isEmpty()) {
            m_items->remove();
        } else {
            const double sub = m_items->number(QStringLiteral("Qtd")) * m_items->number(QStringLiteral("ValorUni"));
            Prompt::instance().information(
                QStringLiteral("Remover Item: %1?   Total de R$ %2 ?").arg(description, orders::plainNumber(sub)));
            if (Prompt::instance().ask(QStringLiteral("Comfirme a remoção do item!"), QStringLiteral("Exclusão"),
                    PromptIcon::Question, false)
                == PromptAnswer::Yes)
                m_items->remove();
        }
    }
    // Price and quantity reset and the totals follow whether or not anything was removed.
    m_unitPrice->clear();
    m_quantity->setText(QStringLiteral("01"));
    totalizar();
}

void TFormOrdem::deleteItemAtOnce()
{
    if (!hasOrder() || refuseWhenLocked() || m_items->isEmpty())
        return;
    m_items->remove();
    totalizar();
}

void TFormOrdem::insertLine()
{
    if (!hasOrder() || refuseWhenLocked())
        return;
    if (m_items->state() != Table::State::Browse && !m_items->post())
        return;
    // Adds an empty line for the order and stores it at once, so a service can be typed straight
    // into the grid.
    if (m_items->insert() && m_items->setValue(QStringLiteral("CodVenda"), currentChave()))
        m_items->post();
    m_grid->setFocus(Qt::OtherFocusReason);
}

bool TFormOrdem::totalizar()
{
    if (!hasOrder())
        return true;
    const qint64 chave = currentChave();
    if (m_items->state() != Table::State::Browse && !m_items->post())
        return false;
    // An order without items keeps one blank row, which the next product fills.
    if (m_items->isEmpty()) {
        if (!m_items->insert() || !m_items->setValue(QStringLiteral("CodVenda"), chave) || !m_items->post())
            return false;
    }
    // The sum comes from the database for this Chave, so only stored lines count. That is why a
    // pending line edit is posted above.
    m_itemSum = orders::itemSum(m_db, chave);
    if (!m_order->flushEditors())
        return false;
    // A null discount becomes 0 and makes totalizar return false, although the total is still
    // stored.
    const bool noDiscount = m_order->value(QStringLiteral("Desconto")).isNull();
    if (noDiscount)
        m_order->setValue(QStringLiteral("Desconto"), 0.0);
    // For example, lines of 150.00 and a discount of 20.00 give VrTotal 130.00. VrTotal is written
    // only when it is null or different, so an unchanged total does not put the order into edit.
    const double total = m_itemSum - m_order->number(QStringLiteral("Desconto"));
    if (m_order->value(QStringLiteral("VrTotal")).isNull() || m_order->number(QStringLiteral("VrTotal")) != total)
        m_order->setValue(QStringLiteral("VrTotal"), total);
    // The post can be refused, for example for the discount, and then false is returned.
    if (m_order->state() != Table::State::Browse && !m_order->post())
        return false;
    m_total->setText(fmt::currency(m_order->number(QStringLiteral("VrTotal"))));
    return !noDiscount;
}

void TFormOrdem::moveGridColumn(int step)
{
    const QModelIndex at = m_grid->currentIndex();
    if (!at.isValid())
        return;
    // The new column is clamped to the grid: Esc in column 0 stays there, and Enter on the
    // subtotal column stays there.
    const int column = std::clamp(at.column() + step, 0, m_itemModel->columnCount() - 1);
    m_grid->setCurrentIndex(at.sibling(at.row(), column));
}

// --- Discount -------------------------------------------------------------------------------

void TFormOrdem::desconto()
{
    // Pressing again while the panel is open confirms the discount.
    if (m_discount->isVisible()) {
        confirmDiscount();
        return;
    }
    if (!hasOrder())
        return;
    // The lock is judged on the combo here, as Os_Finalizadas judges it.
    if (orders::isLocked(m_state->currentText())) {
        Prompt::instance().information(lockedText);
        return;
    }
    if (m_order->state() != Table::State::Browse && !m_order->post())
        return;
    // The discount the order has now is what closeDiscount puts back.
    m_discountBefore = m_order->value(QStringLiteral("Desconto"));
    m_discount->show();
    // While the panel is open the total shows what the items come to before the discount.
    if (m_items->state() != Table::State::Browse && !m_items->post())
        return;
    // An order with no lines gets a blank line first, as totalizar would give it.
    if (m_items->isEmpty() && m_items->insert() && m_items->setValue(QStringLiteral("CodVenda"), currentChave()))
        m_items->post();
    m_itemSum = orders::itemSum(m_db, currentChave());
    // While the panel is open, VrTotal holds the item sum without the discount. totalizar, on
    // confirm or close, puts the discounted total back.
    m_order->setValue(QStringLiteral("VrTotal"), m_itemSum);
    m_order->post();
    m_total->setText(fmt::currency(m_itemSum));
    m_discount->discount->setFocus(Qt::OtherFocusReason);
    m_discount->discount->selectAll();
}

void TFormOrdem::confirmDiscount()
{
    if (!m_discount->isVisible() || !hasOrder())
        return;
    if (!m_order->flushEditors())
        return;
    const QVariant typed = m_order->value(QStringLiteral("Desconto"));
    // The discount is checked against the item sum and the maximum percentage read from the
    // database. A refusal resets it to 0 and keeps the panel open for another value.
    if (!orders::discountAllowed(typed.toDouble(), m_itemSum, orders::maxDiscountPercent(m_db))) {
        Prompt::instance().information(orders::discountRefusal());
        m_order->edit();
        m_order->setValue(QStringLiteral("Desconto"), 0.0);
        m_discount->discount->setFocus(Qt::OtherFocusReason);
        m_discount->discount->selectAll();
        return;
    }
    m_discount->hide();
    // totalizar subtracts the accepted discount and stores the order with its new total.
    totalizar();
    m_code->setFocus(Qt::OtherFocusReason);
}

void TFormOrdem::closeDiscount()
{
    if (!m_discount->isVisible())
        return;
    // Closing keeps the discount the order had: what was typed and not confirmed was never checked.
    if (hasOrder()) {
        m_order->setValue(QStringLiteral("Desconto"), m_discountBefore);
        for (FieldLink* link : m_discount->discount->findChildren<FieldLink*>())
            link->load();
    }
    m_discount->hide();
    // totalizar works out the total again with the restored discount, replacing the pre-discount
    // total that desconto stored.
    totalizar();
    m_code->setFocus(Qt::OtherFocusReason);
}

// --- Keys -----------------------------------------------------------------------------------

bool TFormOrdem::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // A click on a disabled box of a finished order reaches the order's area: say why nothing moves.
        if ((watched == m_header || watched == m_total) && isVisible() && orders::isLocked(m_state->currentText())) {
            Prompt::instance().information(
                QStringLiteral("Essa O.S foi finalizada para alterá-la clique no botão alterar abaixo!"));
            return true;
        }
        if (watched == m_clientCodeLabel) {
            pickClient(false);
            return true;
        }
        // The label is recognised by the object name given to it in buildForm.
        if (watched->objectName() == QLatin1String("numberLabel")) {
            localizar();
            return true;
        }
        return false;
    }
    // The event is not consumed, so the grid still takes the focus after the order is stored.
    if (event->type() == QEvent::FocusIn && watched == m_grid && m_order->isActive()
        && m_order->state() != Table::State::Browse) {
        m_order->post(); // lines typed into the grid belong to a stored order
        return false;
    }
    // Focusing the Data box without an order shows the message and sends focus back to the code
    // box.
    if (event->type() == QEvent::FocusIn && watched == m_boxes.value(QStringLiteral("Data"))) {
        if (!guardWithoutOrder())
            m_code->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (event->type() != QEvent::KeyPress || !isVisible())
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Keys of other windows, such as a picker opened over this screen, are left alone.
    if (!w || w->window() != this)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Only Ctrl, Shift and Alt are compared. Any other modifier held with them is ignored.
    const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int k = key->key();
    // Ctrl+Shift+F5 adds the typed code quietly, and Ctrl+Shift+F4 adds the last product again.
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (k == Qt::Key_F5)
            AddVendasV();
        else if (k == Qt::Key_F4)
            AddVendaFinal();
        else
            return false;
        return true;
    }
    // Ctrl+A and Ctrl+B print the quote with or without prices without going through the quote
    // panel. Ctrl+D opens the captions panel.
    if (mods == Qt::ControlModifier) {
        switch (k) {
        case Qt::Key_A:
            imprimirComValores();
            return true;
        case Qt::Key_B:
            imprimirSemValores();
            return true;
        case Qt::Key_D:
            showCaptionPanel();
            return true;
        default:
            return false;
        }
    }
    if (mods == Qt::NoModifier) {
        switch (k) {
        case Qt::Key_F1:
            // F1 confirms while the discount panel is open; otherwise it opens the product search.
            if (m_discount->isVisible())
                confirmDiscount();
            else
                pickProduct();
            return true;
        case Qt::Key_F2:
            finalizar();
            return true;
        case Qt::Key_F3:
            pickClient(true);
            return true;
        case Qt::Key_F4:
            // F4 prints the delivery receipt on the coupon printer. The A4 receipt comes from its
            // button.
            imprimirReciboEntrega();
            return true;
        case Qt::Key_F5:
            novoRegistro();
            return true;
        case Qt::Key_F6:
            imprimirCupom();
            return true;
        case Qt::Key_F7:
        case Qt::Key_F8:
            servicosAnteriores(k == Qt::Key_F8);
            return true;
        case Qt::Key_F9:
            avisarCliente();
            return true;
        case Qt::Key_F12:
            confirmarRecebimento();
            return true;
        case Qt::Key_Escape:
            // Esc steps back a column in the grid; elsewhere it does not close the screen unasked.
            if (w != m_grid && m_grid->isAncestorOf(w))
                return false; // an open cell editor cancels
            if (w == m_grid || w == m_grid->viewport())
                moveGridColumn(-1);
            // Consuming Esc keeps QDialog's own Escape handling, which would reject the dialog,
            // from running.
            return true;
        // Enter is consumed only for the widgets below. Elsewhere it goes on to EnterMovesFocus.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (w == m_grid) {
                moveGridColumn(+1);
                return true;
            }
            if (w == m_code) {
                addByCode();
                return true;
            }
            if (w == m_quantity) {
                m_code->setFocus(Qt::OtherFocusReason);
                m_code->selectAll();
                return true;
            }
            if (w == m_boxes.value(QStringLiteral("CodCliente"))) {
                clientByCode();
                return true;
            }
            if (w == m_discount->discount) {
                confirmDiscount();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
    return false;
}

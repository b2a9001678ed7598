/*
 * Provides two panels of the service-order screen. SearchPanel looks up orders by number, customer
 * name or serial over its own TOrdemServico cursor and emits orderChosen with the Chave of
 * whatever record the cursor lands on. start() opens or refreshes the cursor, the text boxes then
 * move or filter it as the user types, and hiding the panel closes it. previousServices runs the
 * history query for a serial or a customer and packs each row, with its warranty end, into a map.
 * PreviousServicesPanel shows those maps, keeps them parallel to its grid rows, and loads the
 * items of the current row through orderdocs::itemLines each time the selection moves.
 */
#include "service_orders/OrderSearchPanels.h"

#include "data/Filter.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/Formats.h"
#include "service_orders/OrderDocuments.h"
#include "service_orders/Warranty.h"
#include "widgets/Captioned.h"
#include "widgets/TableModel.h"
#include "widgets/UpperCaseBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QPushButton* button(const QString& text, QWidget* parent)
{
    // Auto-default is turned off so the button does not become the one Enter presses in a dialog.
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

// Only the first 10 characters are parsed, so a date-time text also gives its date; an unparsable
// value reaches fmt::date as an invalid QDate.
QString isoDateText(const QVariant& v) { return fmt::date(QDate::fromString(v.toString().left(10), Qt::ISODate)); }

QString isoTimeText(const QVariant& v)
{
    // Only the first 8 characters, the time of day, are parsed.
    return fmt::time(QTime::fromString(v.toString().left(8), Qt::ISODate), false);
}

} // namespace

// --- Search panel ---------------------------------------------------------------------------

SearchPanel::SearchPanel(Database& db, QWidget* parent)
    : QGroupBox(QStringLiteral("Localizar Ordem de Serviço por:"), parent)
    , m_db(db)
    , m_list(new Table(db, QStringLiteral("TOrdemServico"), this))
{
    setObjectName(QStringLiteral("Panel_Localizar"));
    // The list is opened on the ByChave index, and reread moves the cursor to its last record.
    m_list->setIndexName(QStringLiteral("ByChave"));

    numberOption = new QRadioButton(QStringLiteral("Numéro da OS"), this);
    nameOption = new QRadioButton(QStringLiteral("Nome Cliente"), this);
    serialOption = new QRadioButton(QStringLiteral("Nº Serie"), this);
    prompt = new QLabel(this);
    number = new QLineEdit(this);
    number->setObjectName(QStringLiteral("searchNumber"));
    // The number box takes digits only; an empty text is also valid.
    number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), number));
    name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("searchName"));
    keepUpperCase(name);
    serial = new QLineEdit(this);
    serial->setObjectName(QStringLiteral("searchSerial"));
    keepUpperCase(serial);
    leave = button(QStringLiteral("Sair da &Pesquisa"), this);

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("searchList"));
    // Each column gives field, caption, display mask, width and an optional computed value. The
    // Garantia column has no field and is computed from the warranty map.
    m_model = new TableModel(*m_list,
        { { QStringLiteral("Data"), QStringLiteral("Data O.S"), {}, 90, {} },
            { QStringLiteral("Codigo"), QStringLiteral("Nº O.S"), QStringLiteral("000000"), 70, {} },
            { QStringLiteral("NumSerie"), QStringLiteral("Nº Serie"), {}, 160, {} },
            { QStringLiteral("Equopamento"), QStringLiteral("Equipamento"), {}, 240, {} },
            { QStringLiteral("NomeCliente"), QStringLiteral("Cliente"), {}, 240, {} },
            { QStringLiteral("Fone"), QStringLiteral("Fone"), {}, 110, {} },
            { QString(), QStringLiteral("Garantia"), {}, 110,
                [this](const std::function<QVariant(const QString&)>& v) {
                    // A Chave missing from the map gives an invalid date and so an empty cell.
                    const QDate end = m_underWarranty.value(v(QStringLiteral("Chave")).toLongLong());
                    return QVariant(end.isValid() ? QStringLiteral("até ") + fmt::date(end) : QString());
                } } },
        this);
    m_model->attach(grid);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setMinimumHeight(160);

    auto* options = new QHBoxLayout;
    options->addWidget(numberOption);
    options->addWidget(nameOption);
    options->addWidget(serialOption);
    options->addSpacing(20);
    options->addWidget(prompt);
    options->addWidget(number, 1);
    options->addWidget(name, 1);
    options->addWidget(serial, 1);
    options->addWidget(leave);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addWidget(grid, 1);

    // Each option restarts the search in its own mode, including re-reading the list.
    connect(numberOption, &QRadioButton::clicked, this, [this] { start(Mode::Number); });
    connect(nameOption, &QRadioButton::clicked, this, [this] { start(Mode::Name); });
    connect(serialOption, &QRadioButton::clicked, this, [this] { start(Mode::Serial); });
    connect(number, &QLineEdit::textChanged, this, &SearchPanel::numberTyped);
    connect(name, &QLineEdit::textChanged, this, &SearchPanel::nameTyped);
    connect(serial, &QLineEdit::textChanged, this, &SearchPanel::serialTyped);
    // Hiding also closes the cursor (see hideEvent), so the next start reopens it.
    connect(leave, &QPushButton::clicked, this, &QWidget::hide);
    // Every move of the cursor to a record picks that order, so each typed character that moves
    // the list reselects. A closed or empty list, or one with no current record, emits nothing.
    connect(m_list, &Table::recordChanged, this, [this] {
        if (m_list->isActive() && !m_list->isEmpty() && m_list->hasCurrent())
            Q_EMIT orderChosen(m_list->value(QStringLiteral("Chave")).toLongLong());
    });
}

void SearchPanel::start(Mode mode)
{
    // The panel is shown before the list is reread. The boxes keep their previous text across
    // modes.
    show();
    numberOption->setChecked(mode == Mode::Number);
    nameOption->setChecked(mode == Mode::Name);
    serialOption->setChecked(mode == Mode::Serial);
    // The name search keeps its filter; the other two look through every order.
    reread(mode != Mode::Name);
    number->setVisible(mode == Mode::Number);
    name->setVisible(mode == Mode::Name);
    serial->setVisible(mode == Mode::Serial);
    QLineEdit* box = mode == Mode::Number ? number : mode == Mode::Name ? name : serial;
    prompt->setText(mode == Mode::Number ? QStringLiteral("Digite Nº da O.S")
            : mode == Mode::Name         ? QStringLiteral("Digite Nome Cliente")
                                         : QStringLiteral("Digite Nº Serie"));
    // The text is selected so that typing replaces the previous search.
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

void SearchPanel::reread(bool clearFilter)
{
    // The map of running warranties is rebuilt with today's date on each reread, so the Garantia
    // column reflects the day of the last start.
    m_underWarranty = warranty::running(m_db, Clock::instance().today());
    if (clearFilter)
        m_list->clearFilter();
    // A hidden panel has its cursor closed, so the first start after hiding opens it rather than
    // refreshing it.
    if (!m_list->isActive())
        m_list->open();
    else
        m_list->refresh();
    m_list->last();
}

void SearchPanel::numberTyped(const QString& text)
{
    // Clearing the number box leaves the cursor where it was.
    if (text.isEmpty() || !m_list->isActive())
        return;
    m_list->locate(QStringLiteral("Codigo"), text.toLongLong());
}

void SearchPanel::nameTyped(const QString& text)
{
    if (!m_list->isActive())
        return;
    // The cursor is located on the text first, then the list is narrowed to names beginning with
    // it. An empty text drops the filter, and the cursor then goes to the first record.
    m_list->locate(QStringLiteral("NomeCliente"), text, { false, true });
    m_list->setFilter(text.isEmpty() ? Filter() : Filter::beginsWith(QStringLiteral("NomeCliente"), text));
    m_list->first();
}

void SearchPanel::serialTyped(const QString& text)
{
    if (text.isEmpty() || !m_list->isActive())
        return;
    // The serial search only moves the cursor and leaves the list unfiltered.
    m_list->locate(QStringLiteral("NumSerie"), text, { false, true });
}

void SearchPanel::hideEvent(QHideEvent* event)
{
    m_list->close();
    QGroupBox::hideEvent(event);
}

// --- Previous services ----------------------------------------------------------------------

QList<QVariantMap> previousServices(Database& db, bool bySerial, const QVariant& value, const QDate& openedOn)
{
    // The order of this list fixes both the map keys and the result positions; the two warranty
    // dates follow at fields.size() and fields.size() + 1.
    static const QStringList fields = { QStringLiteral("Codigo"), QStringLiteral("Chave"), QStringLiteral("Data"),
        QStringLiteral("HrOs"), QStringLiteral("NomeCliente"), QStringLiteral("Equopamento"),
        QStringLiteral("NumSerie"), QStringLiteral("Desconto"), QStringLiteral("VrTotal") };
    QStringList columns;
    for (const QString& f : fields)
        columns << QStringLiteral("o.") + f;
    // With the warranty each order was given, if any.
    const QString statement
        = QStringLiteral("SELECT %1, g.FimServico, g.FimProduto FROM TOrdemServico o LEFT JOIN tbGarantiaOS g ON "
                         "g.Ordem = o.Chave WHERE o.OsOc = 'PV' AND o.%2 = ? AND o.Data BETWEEN ? AND ? "
                         "ORDER BY o.Data DESC, o.Chave DESC")
              .arg(columns.join(QStringLiteral(", ")),
                  bySerial ? QStringLiteral("NumSerie") : QStringLiteral("CodCliente"));
    // The range ends the day before openedOn, so orders opened on the same day as the current one
    // are left out.
    const sql::Result r = sql::select(db, statement, { value, QDate(1900, 1, 1), openedOn.addDays(-1) });
    QList<QVariantMap> out;
    for (const QVariantList& row : r.rows) {
        QVariantMap m;
        for (int i = 0; i < fields.size(); ++i)
            m.insert(fields[i], row.value(i));
        warranty::OrderWarranty w;
        // Without a warranty row the text is empty and the date invalid.
        w.serviceEnd = QDate::fromString(row.value(fields.size()).toString().left(10), Qt::ISODate);
        w.productEnd = QDate::fromString(row.value(fields.size() + 1).toString().left(10), Qt::ISODate);
        m.insert(QStringLiteral("FimGarantia"), w.end());
        out << m;
    }
    return out;
}

PreviousServicesPanel::PreviousServicesPanel(Database& db, QWidget* parent)
    : QGroupBox(QStringLiteral("Histórico de Serviços"), parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("PanDetalhes"));
    // Seven columns, in the order showOrders fills them.
    m_orderModel = new QStandardItemModel(0, 7, this);
    m_orderModel->setHorizontalHeaderLabels(
        { QStringLiteral("Data"), QStringLiteral("Hora"), QStringLiteral("Cliente"), QStringLiteral("Equipamento"),
            QStringLiteral("Nº Serie"), QStringLiteral("Total"), QStringLiteral("Garantia") });
    m_itemModel = new QStandardItemModel(0, 4, this);
    m_itemModel->setHorizontalHeaderLabels(
        { QStringLiteral("Descrição"), QStringLiteral("Qtd"), QStringLiteral("Unitário"), QStringLiteral("SubTotal") });
    auto makeGrid = [this](QStandardItemModel* model, const QString& objectName) {
        auto* view = new QTableView(this);
        view->setObjectName(objectName);
        view->setModel(model);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->verticalHeader()->hide();
        view->horizontalHeader()->setStretchLastSection(true);
        return view;
    };
    orders = makeGrid(m_orderModel, QStringLiteral("previousOrders"));
    items = makeGrid(m_itemModel, QStringLiteral("previousItems"));
    orders->horizontalHeader()->setStretchLastSection(false);
    // The client column takes the spare width instead of the last column.
    orders->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    orders->setColumnWidth(5, 110);
    orders->setColumnWidth(6, 150);
    items->setColumnWidth(0, 300);
    items->setColumnWidth(2, 80);
    items->setColumnWidth(3, 100);
    auto readOnly = [this](const QString& objectName) {
        auto* e = new QLineEdit(this);
        e->setObjectName(objectName);
        e->setReadOnly(true);
        return e;
    };
    date = readOnly(QStringLiteral("previousDate"));
    time = readOnly(QStringLiteral("previousTime"));
    serial = readOnly(QStringLiteral("previousSerial"));
    model = readOnly(QStringLiteral("previousModel"));
    number = readOnly(QStringLiteral("previousNumber"));
    close = button(QStringLiteral("Fechar"), this);

    auto* boxes = new QGridLayout;
    const QList<QPair<QString, QLineEdit*>> rows = { { QStringLiteral("Data : "), date },
        { QStringLiteral("Hora : "), time }, { QStringLiteral("Nº Serie : "), serial },
        { QStringLiteral("Modelo : "), model }, { QStringLiteral("Nº OS : "), number } };
    for (int i = 0; i < rows.size(); ++i) {
        boxes->addWidget(new QLabel(rows[i].first, this), i, 0);
        boxes->addWidget(rows[i].second, i, 1);
    }
    boxes->addWidget(close, int(rows.size()), 1);
    auto* top = new QHBoxLayout;
    auto* upper = new QVBoxLayout;
    upper->addWidget(new QLabel(QStringLiteral("Serviços Anteriores: "), this));
    upper->addWidget(orders, 1);
    top->addLayout(upper, 3);
    top->addLayout(boxes, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(new QLabel(QStringLiteral("Serviços Executados: "), this));
    layout->addWidget(items, 1);

    connect(orders->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &PreviousServicesPanel::selectionChanged);
    // These view signals pass an index the slot ignores; each of them re-reads the current row and
    // emits used.
    for (auto signal : { &QTableView::clicked, &QTableView::doubleClicked, &QTableView::entered })
        connect(orders, signal, this, &PreviousServicesPanel::selectionChanged);
    connect(orders->horizontalHeader(), &QHeaderView::sectionMoved, this, &PreviousServicesPanel::selectionChanged);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
}

void PreviousServicesPanel::showOrders(const QList<QVariantMap>& list)
{
    // m_rows stays parallel to the grid rows; selectedChave and selectionChanged index it by row
    // number.
    m_rows = list;
    m_orderModel->removeRows(0, m_orderModel->rowCount());
    const QDate today = Clock::instance().today();
    for (const QVariantMap& o : list) {
        QList<QStandardItem*> row;
        row << new QStandardItem(isoDateText(o.value(QStringLiteral("Data"))))
            << new QStandardItem(isoTimeText(o.value(QStringLiteral("HrOs"))))
            << new QStandardItem(o.value(QStringLiteral("NomeCliente")).toString())
            << new QStandardItem(o.value(QStringLiteral("Equopamento")).toString())
            << new QStandardItem(o.value(QStringLiteral("NumSerie")).toString())
            << new QStandardItem(fmt::currency(o.value(QStringLiteral("VrTotal")).toDouble()));
        row.last()->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row << new QStandardItem(warranty::stateText(o.value(QStringLiteral("FimGarantia")).toDate(), today));
        m_orderModel->appendRow(row);
    }
    show();
    // The first, newest row becomes current; this already triggers selectionChanged through
    // currentRowChanged.
    if (!list.isEmpty())
        orders->setCurrentIndex(m_orderModel->index(0, 0));
    // The explicit call also covers an empty list, where no current row is set, so the boxes and
    // the item grid are cleared.
    selectionChanged();
    orders->setFocus(Qt::OtherFocusReason);
}

int PreviousServicesPanel::orderCount() const { return m_orderModel->rowCount(); }

qint64 PreviousServicesPanel::selectedChave() const
{
    const int row = orders->currentIndex().row();
    // -1 when no row is current.
    return row >= 0 && row < m_rows.size() ? m_rows[row].value(QStringLiteral("Chave")).toLongLong() : -1;
}

void PreviousServicesPanel::selectionChanged()
{
    const int row = orders->currentIndex().row();
    // The items of the previous selection are dropped before the new ones are read.
    m_itemModel->removeRows(0, m_itemModel->rowCount());
    // With no current row the boxes are cleared, and used is still emitted.
    if (row < 0 || row >= m_rows.size()) {
        for (QLineEdit* e : { date, time, serial, model, number })
            e->clear();
        Q_EMIT used();
        return;
    }
    const QVariantMap& o = m_rows[row];
    date->setText(isoDateText(o.value(QStringLiteral("Data"))));
    time->setText(isoTimeText(o.value(QStringLiteral("HrOs"))));
    serial->setText(o.value(QStringLiteral("NumSerie")).toString());
    model->setText(o.value(QStringLiteral("Equopamento")).toString());
    number->setText(fmt::formatFloat(QStringLiteral("0000"), o.value(QStringLiteral("Codigo")).toDouble()));
    const QString money = QStringLiteral("R$ ###,##0.00");
    // The items are read from the database on each selection change, keyed by the order's Chave.
    for (const QVariantMap& i : orderdocs::itemLines(m_db, o.value(QStringLiteral("Chave")).toLongLong())) {
        const double qty = i.value(QStringLiteral("Qtd")).toDouble();
        const double price = i.value(QStringLiteral("ValorUni")).toDouble();
        QList<QStandardItem*> line;
        line << new QStandardItem(i.value(QStringLiteral("Descricao")).toString())
             << new QStandardItem(fmt::formatFloat(QStringLiteral("0.##"), qty))
             << new QStandardItem(fmt::formatFloat(money, price))
             << new QStandardItem(fmt::formatFloat(money, qty * price));
        for (int c = 1; c < 4; ++c)
            line[c]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_itemModel->appendRow(line);
    }
    Q_EMIT used();
}

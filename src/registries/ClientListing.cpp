/*
 * The listing page of the client screen: two masked date boxes, OK and a print button above a grid
 * on the screen's shared Table. applyPeriod turns the typed dates into a range on the byData index
 * of that Table, so the grid, and every other view of the same cursor, shows only that period.
 * clearPeriod removes the range, and the screen calls it on every page change. The print button
 * only emits printRequested; the screen builds the report.
 */
#include "registries/ClientListing.h"

#include "data/Table.h"
#include "platform/Prompt.h"
#include "registries/ClientRules.h"
#include "widgets/TableModel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

ClientListing::ClientListing(Table& table, QWidget* parent)
    : QWidget(parent)
    , m_table(table)
    , m_dateMask(EditMask::parse(QStringLiteral("!99/99/0000;1;_")))
{
    auto* period = new QGroupBox(QStringLiteral("Entre com um período"), this);
    auto* row = new QHBoxLayout(period);
    m_from = new QLineEdit(period);
    m_to = new QLineEdit(period);
    for (QLineEdit* box : { m_from, m_to }) {
        box->setInputMask(m_dateMask.qtInputMask());
        // The width fits a masked date plus one more digit, with 16 pixels of margin.
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
    }
    m_from->setObjectName(QStringLiteral("periodFrom"));
    m_to->setObjectName(QStringLiteral("periodTo"));
    m_ok = new QPushButton(QStringLiteral("&OK"), period);
    m_print = new QPushButton(QStringLiteral("Imprimir lista"), period);
    for (QPushButton* b : { m_ok, m_print })
        b->setAutoDefault(false);
    row->addWidget(m_from);
    row->addWidget(new QLabel(QStringLiteral("a"), period));
    row->addWidget(m_to);
    row->addWidget(m_ok);
    row->addSpacing(12);
    row->addWidget(m_print);
    row->addStretch();

    m_grid = new QTableView(this);
    m_model = new TableModel(table,
        { { QStringLiteral("Codigo"), QStringLiteral("Código"), QStringLiteral("000000"), 70, {} },
            { QStringLiteral("Nome"), QStringLiteral("Nome"), {}, 300, {} },
            { QStringLiteral("Endereco"), QStringLiteral("Endereço"), {}, 300, {} },
            { QStringLiteral("Data"), QStringLiteral("Data"), {}, 90, {} } },
        this);
    m_model->attach(m_grid);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(period);
    layout->addWidget(m_grid, 1);

    connect(m_ok, &QPushButton::clicked, this, &ClientListing::applyPeriod);
    connect(m_print, &QPushButton::clicked, this, &ClientListing::printRequested);
}

void ClientListing::applyPeriod()
{
    // read strips the mask, so an untouched box yields empty text, which readPeriod treats as "no
    // period yet" rather than as an error.
    const clients::PeriodResult r
        = clients::readPeriod(m_dateMask.read(m_from->displayText()).value, m_dateMask.read(m_to->displayText()).value);
    if (!r.error.isEmpty()) {
        Prompt::instance().error(r.error, QStringLiteral("Erro"));
        return;
    }
    if (!r.period)
        return;
    // The range applies to the Table's current index, so the Table moves to byData first. If it
    // cannot switch, nothing changes.
    if (m_table.indexName().compare(QLatin1String("byData"), Qt::CaseInsensitive) != 0
        && !m_table.setIndexName(QStringLiteral("byData")))
        return;
    m_table.setRange(r.period->from, r.period->to);
    // Remembered so clearPeriod cancels only a range this page set, leaving the Table alone
    // otherwise.
    m_hasPeriod = true;
}

void ClientListing::clearPeriod()
{
    if (!m_hasPeriod)
        return;
    m_hasPeriod = false;
    m_table.cancelRange();
}

// The clients screen calls this from its handleEnter whenever the listing page is current; a false
// return lets the key go on as usual.
bool ClientListing::handleEnter(QWidget* focus)
{
    if (focus == m_from) {
        m_to->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (focus == m_to) {
        applyPeriod();
        return true;
    }
    return false;
}

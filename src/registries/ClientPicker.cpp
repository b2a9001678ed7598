/*
 * The base dialog of the client pickers. It owns its own Table on tbCliente, opened when the
 * window is shown and closed when it is hidden, with a search box, labels for the current client
 * and a grid. Typing moves the cursor to the nearest name on byNome, and the Table's recordChanged
 * keeps the labels current. F3, the button and a grid click all call pick. pick puts the caller's
 * record into editing, copies the field pairs a subclass lists in fieldsWritten, lets placeFocus
 * move the caller's focus, and accepts.
 */
#include "registries/ClientPicker.h"

#include "data/Table.h"
#include "platform/Formats.h"
#include "widgets/TableModel.h"
#include "widgets/UpperCaseBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

ClientPicker::ClientPicker(
    Database& db, ClientPickerCaller& caller, const QString& title, bool orderByName, QWidget* parent)
    : QDialog(parent)
    , m_caller(caller)
    , m_orderByName(orderByName)
{
    setWindowTitle(title);
    // A Table of its own, parented to the dialog, so browsing here moves this cursor rather than
    // the caller's pickerTarget.
    m_clients = new Table(db, QStringLiteral("tbCliente"), this);
    // If byNome cannot be set, the picker stays in table order.
    if (orderByName)
        m_clients->setIndexName(QStringLiteral("byNome"));

    auto* find = new QGroupBox(QStringLiteral("Buscar Cliente: "), this);
    m_search = new QLineEdit(find);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setToolTip(QStringLiteral("digite o nome do cliente!"));
    m_search->setMaxLength(50);
    m_insert = new QPushButton(QStringLiteral("Inserir (F3)"), find);
    m_insert->setAutoDefault(false);
    auto* selected = new QGroupBox(QStringLiteral("Cliente Selecionado: "), find);
    m_code = new QLabel(selected);
    m_name = new QLabel(selected);
    m_code->setObjectName(QStringLiteral("selectedCode"));
    m_name->setObjectName(QStringLiteral("selectedName"));
    QFont bold = m_name->font();
    bold.setBold(true);
    m_code->setFont(bold);
    m_name->setFont(bold);
    auto* selectedLayout = new QHBoxLayout(selected);
    selectedLayout->addWidget(m_code);
    selectedLayout->addWidget(m_name, 1);
    auto* findLayout = new QGridLayout(find);
    findLayout->addWidget(m_search, 0, 0);
    findLayout->addWidget(m_insert, 0, 1);
    findLayout->addWidget(selected, 1, 0, 1, 2);
    findLayout->setColumnStretch(0, 1);

    m_grid = new QTableView(this);
    m_grid->setToolTip(QStringLiteral("Clique no nome do cliente para importar !"));
    m_model = new TableModel(*m_clients,
        { { QStringLiteral("Codigo"), QStringLiteral("Codigo"), QStringLiteral("000000"), 70, {} },
            { QStringLiteral("Nome"), QStringLiteral("Nome"), {}, 260, {} },
            { QStringLiteral("CIC"), QStringLiteral("CIC"), {}, 120, {} },
            { QStringLiteral("RG"), QStringLiteral("RG"), {}, 100, {} },
            { QStringLiteral("Fone"), QStringLiteral("Fone"), {}, 110, {} },
            { QStringLiteral("Celular"), QStringLiteral("Celular"), {}, 110, {} } },
        this);
    m_model->attach(m_grid);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(find);
    layout->addWidget(m_grid, 1);
    resize(820, 480);

    // Upper case while typing, like the names it looks for.
    keepUpperCase(m_search);
    connect(m_search, &QLineEdit::textChanged, this, &ClientPicker::searchChanged);
    connect(m_insert, &QPushButton::clicked, this, [this] { pick(Method::Insert); });
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    // WindowShortcut: F3 works whichever widget in this window has the focus, not only the button.
    f3->setContext(Qt::WindowShortcut);
    connect(f3, &QShortcut::activated, this, [this] { pick(Method::Insert); });
    // The grid has moved the cursor to the row clicked before this runs.
    connect(m_grid, &QTableView::clicked, this, [this] { pick(Method::Click); });
    connect(m_clients, &Table::recordChanged, this, &ClientPicker::showSelected);
}

void ClientPicker::showEvent(QShowEvent* event)
{
    // hideEvent closes the Table, so each new showing reopens it and recentres the window; a show
    // while the Table is still active keeps the position.
    if (!m_clients->isActive()) {
        m_clients->open();
        // Centred on the desktop, whoever opened it.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    m_search->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

void ClientPicker::hideEvent(QHideEvent* event)
{
    // Closing here means every showing starts from a freshly opened Table.
    m_clients->close();
    QDialog::hideEvent(event);
}

void ClientPicker::searchChanged(const QString& text)
{
    // Text typed before the window is shown is ignored, because the Table is still closed.
    if (!m_clients->isActive())
        return;
    // Searching needs name order. A picker that started in table order switches on the first
    // keystroke and stays in name order.
    if (m_clients->indexName().compare(QLatin1String("byNome"), Qt::CaseInsensitive) != 0
        && !m_clients->setIndexName(QStringLiteral("byNome")))
        return;
    // Moves to the first name equal to or after the text: typing "SIL" lands on the first name at
    // or beyond "SIL".
    m_clients->findNearest({ text });
}

void ClientPicker::showSelected()
{
    // A closed or empty Table clears both labels.
    const bool any = m_clients->isActive() && !m_clients->isEmpty();
    m_code->setText(
        any ? fmt::formatFloat(QStringLiteral("000000"), m_clients->number(QStringLiteral("Codigo"))) : QString());
    m_name->setText(any ? m_clients->text(QStringLiteral("Nome")) : QString());
}

bool ClientPicker::pick(Method method)
{
    // Nothing to pick; the window stays open and nothing is written.
    if (!m_clients->isActive() || m_clients->isEmpty())
        return false;
    Table& target = m_caller.pickerTarget();
    // The caller's record goes into editing first. If it refuses, nothing is written and the
    // window stays open.
    if (!target.edit())
        return false;
    // Stops at the first refused value. Values already set stay in the caller's record, which is
    // left in editing for the caller to save or cancel.
    for (const auto& [into, from] : fieldsWritten())
        if (!target.setValue(into, m_clients->value(from)))
            return false;
    // Focus moves while the window is still open; accept then closes it.
    placeFocus(method);
    accept();
    return true;
}

// A nullptr box (a caller without that box) leaves the focus where it is.
void focusAndSelect(QLineEdit* box)
{
    if (!box)
        return;
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

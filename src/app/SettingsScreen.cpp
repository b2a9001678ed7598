#include "app/SettingsScreen.h"

#include "data/Table.h"
#include "platform/Prompt.h"
#include "widgets/FieldLink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

TFormConfigs::TFormConfigs(Database& db, QWidget* parent)
    : QDialog(parent)
    , m_table(new Table(db, QStringLiteral("configExt.db"), this))
{
    setWindowTitle(QStringLiteral("Configurações"));
    auto* outer = new QVBoxLayout(this);
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Desconto  Maximo Permitido %")));
    m_discount = new QLineEdit;
    m_discount->setMaximumWidth(120);
    row->addWidget(m_discount);
    row->addStretch();
    layout->addLayout(row);
    auto* hint = new QLabel(QStringLiteral("Coloque aqui a porcetagem de desconto maximo permitido no valor total da venda! "));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    m_save = new QPushButton(QStringLiteral("&Salvar"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    layout->addStretch();
    tabs->addTab(page, QStringLiteral("Desconto Maximo Permitido"));
    outer->addWidget(tabs);

    m_table->open();
    FieldLink::bind(m_discount, *m_table, QStringLiteral("Desconto"));
    auto update = [this] { m_save->setEnabled(m_table->state() == Table::State::Edit || m_table->state() == Table::State::Insert); };
    connect(m_table, &Table::stateChanged, this, update);
    // A discount is a share of the total: below 0 it would raise the price, above 100 pay the
    // client to take the goods.
    m_table->setBeforePost([this](Table& t) {
        const double d = t.number(QStringLiteral("Desconto"));
        if (d >= 0 && d <= 100)
            return true;
        Prompt::instance().warning(QStringLiteral("O desconto máximo permitido deve estar entre 0 e 100%."),
            QStringLiteral("Configurações"));
        m_discount->setFocus();
        m_discount->selectAll();
        return false;
    });
    connect(m_save, &QPushButton::clicked, this, [this] { m_table->post(); });
    update();
    resize(440, 200);
}

void TFormConfigs::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_discount->setFocus();
    m_discount->selectAll();
}

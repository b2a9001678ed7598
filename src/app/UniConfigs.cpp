/*
 * Defines two dialogs backed by tables. The settings dialog binds one box to the Desconto field of
 * configExt.db and posts on Salvar, with no range check and no extra pages. The message dialog
 * puts two text pages over tb_mensagems.db, bound to Mensagem1 and Mensagem2, and opens on the tab
 * the caller names.
 */
#include "app/UniConfigs.h"

#include "data/Table.h"
#include "widgets/FieldLink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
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
    // Enabled only while the table is in Edit or Insert; it runs once after connecting so the
    // button starts in the right state.
    auto update = [this] { m_save->setEnabled(m_table->state() == Table::State::Edit || m_table->state() == Table::State::Insert); };
    connect(m_table, &Table::stateChanged, this, update);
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

TFormMensagem::TFormMensagem(Database& db, int page, QWidget* parent)
    : QDialog(parent)
    , m_table(new Table(db, QStringLiteral("tb_mensagems.db"), this))
{
    setWindowTitle(QStringLiteral("Mensagems OS"));
    auto* outer = new QVBoxLayout(this);
    m_pages = new QTabWidget;
    // Fills the caller's box and button pointers through references, so each call sets two members
    // and appends a tab. The call order makes the service-order footer tab 0 and the
    // delivery-receipt footer tab 1.
    auto makePage = [this](const QString& title, QPlainTextEdit*& box, QPushButton*& save) {
        auto* w = new QWidget;
        auto* l = new QVBoxLayout(w);
        box = new QPlainTextEdit;
        save = new QPushButton(QStringLiteral("Salvar"));
        l->addWidget(box);
        auto* b = new QHBoxLayout;
        b->addStretch();
        b->addWidget(save);
        l->addLayout(b);
        m_pages->addTab(w, title);
    };
    makePage(QStringLiteral("Mensagens Rodapé OS"), m_order, m_saveOrder);
    makePage(QStringLiteral("Mensagens Rodapé Recibo Entrega"), m_receipt, m_saveReceipt);
    outer->addWidget(m_pages);

    m_table->open();
    FieldLink::bind(m_order, *m_table, QStringLiteral("Mensagem1"));
    FieldLink::bind(m_receipt, *m_table, QStringLiteral("Mensagem2"));
    // Both buttons start disabled and turn on together once the table enters Edit or Insert; no
    // state change turns them off again.
    m_saveOrder->setEnabled(false);
    m_saveReceipt->setEnabled(false);
    connect(m_table, &Table::stateChanged, this, [this](Table::State s) {
        if (s == Table::State::Edit || s == Table::State::Insert) {
            m_saveOrder->setEnabled(true);
            m_saveReceipt->setEnabled(true);
        }
    });
    // Each button saves both messages and disables only itself.
    for (QPushButton* b : { m_saveOrder, m_saveReceipt })
        connect(b, &QPushButton::clicked, this, [this, b] {
            // If the post fails, the button stays enabled so the user can try again.
            if (m_table->post())
                b->setEnabled(false);
        });
    // page picks the opening tab: 0 for the service-order footer, 1 for the receipt footer.
    m_pages->setCurrentIndex(page);
    resize(560, 380);
}

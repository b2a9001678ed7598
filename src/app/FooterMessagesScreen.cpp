/*
 * A dialog with two tabs, each holding a text box bound to one field of the same messages table
 * and a save button. Both boxes edit the table's current record. Typing in either box puts the
 * table in edit state, and the state handler then enables both buttons.
 */
#include "app/FooterMessagesScreen.h"

#include "data/Table.h"
#include "widgets/FieldLink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TFormMensagem::TFormMensagem(Database& db, int page, QWidget* parent)
    : QDialog(parent)
    , m_table(new Table(db, QStringLiteral("tb_mensagems.db"), this))
{
    setWindowTitle(QStringLiteral("Mensagems OS"));
    auto* outer = new QVBoxLayout(this);
    m_pages = new QTabWidget;
    // box and save are references, so each call stores the new widgets straight into the member
    // pointers that the getters return.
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
    // Both buttons start disabled. Only the table entering Edit or Insert enables them, and only a
    // successful post disables one again.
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
            if (m_table->post())
                b->setEnabled(false);
        });
    // Page 0 is the service order tab and page 1 the delivery receipt tab, in the order makePage
    // added them.
    m_pages->setCurrentIndex(page);
    resize(560, 380);
}

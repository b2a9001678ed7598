/*
 * Builds the settings dialog: a discount page for everyone and, with the administrator flag, pages
 * for the PIX receiver, the till requirement, the WhatsApp message and the warranty. The discount
 * box is bound to the "Desconto" field of the configExt.db table. Its Salvar button is enabled
 * only while that table is editing or inserting, and a before-post check keeps the value between 0
 * and 100. Each administrator page loads its values through its own settings module and writes
 * them back through it, on its own save button or, for the till box, on each tick, then reloads or
 * reverts the boxes from the outcome.
 */
#include "app/SettingsScreen.h"

#include "counter/TillSessions.h"
#include "data/Table.h"
#include "platform/Prompt.h"
#include "registries/PixSettings.h"
#include "service_orders/Warranty.h"
#include "service_orders/WhatsAppNotice.h"
#include "widgets/Captioned.h"
#include "widgets/FieldLink.h"
#include "widgets/UpperCaseBox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

// The administrator pages and their members exist only when administrator is true; otherwise those
// pointers stay null.
TFormConfigs::TFormConfigs(Database& db, QWidget* parent, bool administrator)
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
    // The PIX receiver decides where the shop's money goes: administrators only.
    if (administrator) {
        addPixPage(db, tabs);
        addTillPage(db, tabs);
        addWhatsAppPage(db, tabs);
        addWarrantyPage(db, tabs);
    }
    outer->addWidget(tabs);

    m_table->open();
    FieldLink::bind(m_discount, *m_table, QStringLiteral("Desconto"));
    // Recomputed on each state change and once after the connections below, so the button starts
    // in step with the table: enabled while editing or inserting, disabled in any other state.
    auto update = [this] { m_save->setEnabled(m_table->state() == Table::State::Edit || m_table->state() == Table::State::Insert); };
    connect(m_table, &Table::stateChanged, this, update);
    // A discount is a share of the total: below 0 it would raise the price, above 100 pay the
    // client to take the goods.
    m_table->setBeforePost([this](Table& t) {
        // Both ends pass, so 0 and 100 are accepted. A value such as 120 or -5 shows the warning,
        // puts the focus back on the box with its text selected, and makes the callback return
        // false.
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
    // Wider and taller when the extra tabs are present: 640 by 380 rather than 440 by 200.
    resize(administrator ? 640 : 440, administrator ? 380 : 200);
}

void TFormConfigs::addPixPage(Database& db, QTabWidget* tabs)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    m_pixKey = new QLineEdit;
    // The object names let each box be found by name with findChild, apart from the accessors.
    m_pixKey->setObjectName(QStringLiteral("pixChave"));
    m_pixName = new QLineEdit;
    m_pixName->setObjectName(QStringLiteral("pixNome"));
    m_pixCity = new QLineEdit;
    m_pixCity->setObjectName(QStringLiteral("pixCidade"));
    keepUpperCase(m_pixName);
    keepUpperCase(m_pixCity);
    form->addRow(QStringLiteral("Chave PIX:"), m_pixKey);
    form->addRow(QStringLiteral("Nome do recebedor (até 25):"), m_pixName);
    form->addRow(QStringLiteral("Cidade (até 15):"), m_pixCity);
    layout->addLayout(form);
    auto* hint = new QLabel(QStringLiteral("A chave pode ser CPF, CNPJ, e-mail, telefone (+55 DDD número) ou a chave "
                                           "aleatória. O nome e a cidade vão no código sem acentos, como o banco "
                                           "os mostra ao cliente."));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    m_pixSave = new QPushButton(QStringLiteral("Salvar &PIX"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pixSave);
    layout->addLayout(buttons);
    layout->addStretch();
    tabs->addTab(page, QStringLiteral("PIX"));

    // The boxes start with what pixsettings reads from the database now.
    const pix::Receiver stored = pixsettings::read(db);
    m_pixKey->setText(stored.key);
    m_pixName->setText(stored.name);
    m_pixCity->setText(stored.city);
    connect(m_pixSave, &QPushButton::clicked, this, [this, &db] {
        const pix::Receiver typed { m_pixKey->text(), m_pixName->text(), m_pixCity->text() };
        // An empty string from save means the data was stored. Otherwise the string is the reason,
        // shown as a warning while the boxes keep the typed text for correction.
        const QString why = pixsettings::save(db, typed);
        if (!why.isEmpty()) {
            Prompt::instance().warning(why, QStringLiteral("PIX"));
            return;
        }
        // Show what the code will carry.
        const pix::Receiver stored = pixsettings::read(db);
        m_pixKey->setText(stored.key);
        m_pixName->setText(stored.name);
        m_pixCity->setText(stored.city);
        Prompt::instance().information(QStringLiteral("Dados do PIX gravados."), QStringLiteral("PIX"));
    });
}

void TFormConfigs::addTillPage(Database& db, QTabWidget* tabs)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_tillRequired = new QCheckBox(QStringLiteral("Exigir abertura de caixa"));
    m_tillRequired->setObjectName(QStringLiteral("exigirAberturaCaixa"));
    // The box is ticked from the stored setting before toggled is connected, so loading it writes
    // nothing back.
    m_tillRequired->setChecked(till::required(db));
    layout->addWidget(m_tillRequired);
    auto* hint = new QLabel(QStringLiteral("Marcado, o Caixa só vende depois que o operador abre o caixa com o troco "
                                           "inicial (Ctrl+B), e cada venda entra no fechamento do caixa."));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addStretch();
    tabs->addTab(page, QStringLiteral("Caixa"));
    // Saved as it is ticked: every computer of the shop follows from its next sale.
    connect(m_tillRequired, &QCheckBox::toggled, this, [this, &db](bool on) {
        if (till::setRequired(db, on))
            return;
        Prompt::instance().error(
            QStringLiteral("Não foi possível gravar a configuração do caixa: %1").arg(db.errorText()),
            QStringLiteral("Caixa"));
        // Blocking signals while undoing the tick keeps toggled from firing again; without it, a
        // failed save of one value would at once try to save the opposite one.
        const QSignalBlocker block(m_tillRequired);
        m_tillRequired->setChecked(!on);
    });
}

void TFormConfigs::addWhatsAppPage(Database& db, QTabWidget* tabs)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Mensagem enviada ao cliente pelo WhatsApp (Ordem de Serviço, F9):")));
    m_whatsAppTemplate = new QPlainTextEdit;
    m_whatsAppTemplate->setObjectName(QStringLiteral("modeloWhatsApp"));
    // Tab moves to the next control instead of typing a tab character into the message.
    m_whatsAppTemplate->setTabChangesFocus(true);
    m_whatsAppTemplate->setPlainText(whatsapp::storedTemplate(db));
    // Stretch factor 1 gives the message box the page's spare height.
    layout->addWidget(m_whatsAppTemplate, 1);
    auto* hint = new QLabel(QStringLiteral("Campos: {cliente}, {ordem}, {equipamento}, {situacao}, {total} e {loja}. "
                                           "Deixe em branco para voltar à mensagem padrão."));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    m_whatsAppSave = new QPushButton(QStringLiteral("Salvar &Mensagem"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_whatsAppSave);
    layout->addLayout(buttons);
    tabs->addTab(page, QStringLiteral("WhatsApp"));
    connect(m_whatsAppSave, &QPushButton::clicked, this, [this, &db] {
        if (!whatsapp::saveTemplate(db, m_whatsAppTemplate->toPlainText())) {
            Prompt::instance().error(QStringLiteral("Não foi possível gravar a mensagem: %1").arg(db.errorText()),
                QStringLiteral("WhatsApp"));
            return;
        }
        // After a save the box is refilled from storedTemplate, so it shows what was kept. That
        // can differ from what was typed, as when the box was saved blank.
        m_whatsAppTemplate->setPlainText(whatsapp::storedTemplate(db));
        Prompt::instance().information(QStringLiteral("Mensagem do WhatsApp gravada."), QStringLiteral("WhatsApp"));
    });
}

void TFormConfigs::addWarrantyPage(Database& db, QTabWidget* tabs)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    // Each days box accepts 0 to 3650 days (ten years) and shows the " dias" suffix; 0 is the
    // no-warranty case the hint describes.
    auto days = [](const QString& name) {
        auto* box = new QSpinBox;
        box->setObjectName(name);
        box->setRange(0, 3650);
        box->setSuffix(QStringLiteral(" dias"));
        return box;
    };
    m_serviceDays = days(QStringLiteral("garantiaServico"));
    m_productDays = days(QStringLiteral("garantiaProduto"));
    form->addRow(QStringLiteral("Garantia dos serviços:"), m_serviceDays);
    form->addRow(QStringLiteral("Garantia das peças / produtos:"), m_productDays);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Termos impressos na O.S e no recibo de entrega:")));
    m_warrantyTerms = new QPlainTextEdit;
    m_warrantyTerms->setObjectName(QStringLiteral("termosGarantia"));
    m_warrantyTerms->setTabChangesFocus(true);
    layout->addWidget(m_warrantyTerms, 1);
    auto* hint = new QLabel(QStringLiteral("A garantia conta da entrega (ou finalização) da O.S; 0 dias: sem "
                                           "garantia. Vale para as O.S entregues daqui em diante."));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    m_warrantySave = new QPushButton(QStringLiteral("Salvar &Garantia"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_warrantySave);
    layout->addLayout(buttons);
    tabs->addTab(page, QStringLiteral("Garantia"));
    // Shared by the first load and the save handler, which holds its own copy; it fills all three
    // controls from warranty::read.
    auto showStored = [this, &db] {
        const warranty::Settings stored = warranty::read(db);
        m_serviceDays->setValue(stored.serviceDays);
        m_productDays->setValue(stored.productDays);
        m_warrantyTerms->setPlainText(stored.terms);
    };
    showStored();
    connect(m_warrantySave, &QPushButton::clicked, this, [this, &db, showStored] {
        const QString why
            = warranty::save(db, { m_warrantyTerms->toPlainText(), m_serviceDays->value(), m_productDays->value() });
        // A non-empty result is the reason the save was refused; the controls then keep what was
        // typed.
        if (!why.isEmpty()) {
            Prompt::instance().warning(why, QStringLiteral("Garantia"));
            return;
        }
        showStored();
        Prompt::instance().information(QStringLiteral("Garantia gravada."), QStringLiteral("Garantia"));
    });
}

// Each time the dialog is shown, the discount box takes the focus with its text selected, so
// typing replaces the old percentage.
void TFormConfigs::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_discount->setFocus();
    m_discount->selectAll();
}

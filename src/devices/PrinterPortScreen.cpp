/*
 * Builds the modal dialog that edits the coupon printer setting: port, automatic printing and
 * model live in the single record of tbPortaImpressora, while the code page is kept among the
 * shop's settings through couponprinter::setCodePage. Widgets are bound to record fields with
 * FieldLink, and the table's state decides whether Save is enabled; clicking a code page puts the
 * table into Edit so that choice counts as a pending change. Saving checks the port, then writes
 * the code page and posts the record under one Transaction. Testing uses only saved settings, read
 * again from the database, and sends a test coupon through couponprinter::send.
 */
#include "devices/PrinterPortScreen.h"

#include "data/Database.h"
#include "data/Table.h"
#include "devices/CouponPrinter.h"
#include "platform/Clock.h"
#include "platform/PortWriter.h"
#include "platform/Prompt.h"
#include "widgets/Captioned.h"
#include "widgets/FieldLink.h"
#include "widgets/Screens.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormPortaImpressora::TFormPortaImpressora(Database& db, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
{
    setWindowTitle(QStringLiteral("Porta da Impressora"));
    setObjectName(QStringLiteral("TFormPortaImpressora"));
    m_table = new Table(db, QStringLiteral("tbPortaImpressora"), this);

    m_porta = new QLineEdit(this);
    m_porta->setObjectName(QStringLiteral("Porta"));
    m_porta->setPlaceholderText(QStringLiteral("LPT1, COM1, /dev/usb/lp0, cups:FILA..."));

    // Each radio button's id is its position in labels (0, 1, 2…); FieldLink maps those ids to
    // stored letters, and the code page group relies on them matching the CodePage values.
    auto group = [this](const QString& caption, const QStringList& labels, QButtonGroup*& buttons) {
        auto* box = new QGroupBox(caption, this);
        auto* l = new QVBoxLayout(box);
        buttons = new QButtonGroup(box);
        for (int i = 0; i < labels.size(); ++i) {
            auto* r = new QRadioButton(labels[i], box);
            buttons->addButton(r, i);
            l->addWidget(r);
        }
        return box;
    };
    QGroupBox* imprimir = group(QStringLiteral("Imprimir Cupom Não fiscal  Automatico ao fechar a venda?"),
        { QStringLiteral("Sim"), QStringLiteral("Não") }, m_imprimir);
    QGroupBox* model = group(QStringLiteral("Modelo de Sua Impressora é: "),
        { QStringLiteral("Daruma DR700 ou 600"), QStringLiteral("Bematech"), QStringLiteral("Epson-TM20"),
            QStringLiteral("Outras") },
        m_model);
    // Kept among the shop's settings rather than in the record: the table keeps the fields it has
    // always had.
    QGroupBox* codePage = group(QStringLiteral("Página de código"),
        { QStringLiteral("Windows-1252"), QStringLiteral("PC850"), QStringLiteral("PC860") }, m_codePage);
    codePage->setToolTip(QStringLiteral("A tabela de caracteres da impressora. Se os acentos saem trocados, "
                                        "experimente PC850 ou PC860 e imprima o teste."));

    m_save = new QPushButton(QStringLiteral("Salvar"), this);
    m_test = new QPushButton(QStringLiteral("Testar Agora!"), this);
    // With autoDefault off neither button becomes the dialog's default, so Enter in the port box
    // presses neither Save nor Test.
    for (QPushButton* b : { m_save, m_test })
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_test);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(captioned(QStringLiteral("Porta De Comunicação Ex: LPT1, COM1, COM2..."), m_porta, this));
    layout->addWidget(imprimir);
    layout->addWidget(model);
    layout->addWidget(codePage);
    layout->addLayout(buttons);

    Table& t = *m_table;
    FieldLink::bind(m_porta, t, QStringLiteral("Porta"));
    // Id 0 ("Sim") stores "S" and id 1 ("Não") stores "N".
    FieldLink::bind(m_imprimir, t, QStringLiteral("Imprimir"), { QStringLiteral("S"), QStringLiteral("N") });
    // Ids map in order to D, B, E, N, so "Outras" (id 3) stores "N" in the field named Daruma.
    FieldLink::bind(m_model, t, QStringLiteral("Daruma"),
        { QStringLiteral("D"), QStringLiteral("B"), QStringLiteral("E"), QStringLiteral("N") });

    connect(m_save, &QPushButton::clicked, this, &TFormPortaImpressora::salvar);
    connect(m_test, &QPushButton::clicked, this, &TFormPortaImpressora::testar);
    connect(m_table, &Table::stateChanged, this, &TFormPortaImpressora::updateButtons);
    // The stored code page is cast to an int to pick its button, so CodePage values must equal the
    // label order 0..2; setChecked does not emit idClicked, so loading it leaves the table in
    // Browse.
    m_codePage->button(int(couponprinter::codePage(db)))->setChecked(true);
    // Not a field of the record, but saved with it: choosing one makes the record pending.
    connect(m_codePage, &QButtonGroup::idClicked, this, [this] {
        // In Insert or Edit the record is already pending, so only Browse needs edit().
        if (m_table->state() == Table::State::Browse)
            m_table->edit();
    });

    // Opening comes before first(): with no record, insert() leaves the table in Insert, so Save
    // is enabled at once.
    t.open();
    // With the table still empty the first save creates its only record.
    if (!t.first())
        t.insert();
    // Sets Save for the current state even if opening emitted no stateChanged.
    updateButtons();
}

int TFormPortaImpressora::open(Database& db, QWidget* parent)
{
    // The dialog lives on the stack; its children, the Table included, go with it when execModal
    // returns.
    TFormPortaImpressora form(db, parent);
    return screens::execModal(&form);
}

void TFormPortaImpressora::updateButtons()
{
    const Table::State s = m_table->state();
    // Save only while the record holds unsaved changes.
    m_save->setEnabled(s == Table::State::Edit || s == Table::State::Insert);
}

bool TFormPortaImpressora::salvar()
{
    Table& t = *m_table;
    // Nothing pending: no write, false.
    if (t.state() != Table::State::Edit && t.state() != Table::State::Insert)
        return false;
    // Moves the editors' contents into the record before the port is read; a false here stops the
    // save.
    if (!t.flushEditors())
        return false;
    const QString porta = t.text(QStringLiteral("Porta")).trimmed();
    // An empty port is allowed: it means no coupon printer is set up.
    if (!porta.isEmpty()) {
        // A non-empty reason means the port is refused: it is shown and nothing is written.
        if (const QString why = port::refusal(porta); !why.isEmpty()) {
            Prompt::instance().warning(why, QStringLiteral("Porta da Impressora"));
            return false;
        }
    }
    // The code page and the record are written under one Transaction; any step that fails returns
    // false before the commit.
    Transaction tx(m_db);
    if (!tx.ok() || !couponprinter::setCodePage(m_db, coupon::CodePage(m_codePage->checkedId())) || !t.post()
        || !tx.commit())
        return false;
    // Refreshes Save for whatever state post left the table in.
    updateButtons();
    return true;
}

void TFormPortaImpressora::testar()
{
    const Table::State s = m_table->state();
    // Pending changes block the test, so the coupon always uses saved values.
    if (s == Table::State::Edit || s == Table::State::Insert) {
        // What the test prints must be what is saved; a second port screen over this one would
        // only confuse.
        Prompt::instance().information(
            QStringLiteral("Salve a porta antes de testar."), QStringLiteral("Porta da Impressora"));
        return;
    }
    // Re-read from the database, not from the widgets.
    const couponprinter::Settings settings = couponprinter::read(m_db);
    if (settings.porta.isEmpty()) {
        Prompt::instance().information(
            QStringLiteral("Porta Impressora Não fiscal não foi informada Digite a porta e salve!"));
        return;
    }
    QString error;
    // The test coupon is built for the saved model and code page at the Clock's time, so a fixed
    // clock gives a fixed printout.
    if (!couponprinter::send(settings, coupon::test(settings.printer(), Clock::instance().now()), &error)) {
        Prompt::instance().error(error);
        return;
    }
    Prompt::instance().information(coupon::successMessage(settings.model));
}

/*
 * Builds the modal company screen: a grid of boxes, each bound through FieldLink to a field of
 * table empresa, above the Salvar, Deletar and Sair buttons. The screen works only on the table's
 * first record. When there is no record, offerNewRecord puts the table into Insert, so the first
 * Salvar creates the record. updateButtons runs on the table's stateChanged and rowsChanged
 * signals, so the buttons follow its state and row count. salvar and deletar do the table work,
 * and Escape is swallowed so typed text is not lost.
 */
#include "registries/CompanyScreen.h"

#include "data/Table.h"
#include "platform/Prompt.h"
#include "registries/BrazilianStates.h"
#include "widgets/Captioned.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/FieldLink.h"
#include "widgets/Screens.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFormEmpresa::TFormEmpresa(Database& db, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Empresa"));
    setObjectName(QStringLiteral("TFormEmpresa"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_table = new Table(db, QStringLiteral("empresa"), this);

    // Each box is named after its field. Later lines pass objectName() as the field name to
    // FieldLink::bind, and m_boxes lets box() find the box by that same name.
    auto line = [this](const char* field) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(field));
        m_boxes.insert(QLatin1String(field), e);
        return e;
    };
    QLineEdit* empresa = line("Empresa");
    QLineEdit* cnpj = line("Cnpj");
    QLineEdit* ie = line("IE");
    QLineEdit* end = line("End");
    QLineEdit* bairro = line("Bairro");
    QLineEdit* cidade = line("Cidade");
    QLineEdit* cep = line("Cep");
    // The combo is editable but set to NoInsert, so text typed into it is never added to the state
    // list.
    auto* uf = new QComboBox(this);
    uf->setObjectName(QStringLiteral("Uf"));
    uf->setEditable(true);
    uf->setInsertPolicy(QComboBox::NoInsert);
    uf->addItems(brazilianStates());
    m_boxes.insert(QStringLiteral("Uf"), uf);
    QLineEdit* telefone = line("Telefone");
    QLineEdit* telefone2 = line("Telefone2");
    QLineEdit* telefone3 = line("Telefone3");
    QLineEdit* site = line("Site");
    QLineEdit* email = line("Email");

    auto* heading = new QLabel(QStringLiteral("Dados da Empresa"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    heading->setFont(headingFont);

    auto* f = new QGridLayout;
    f->setHorizontalSpacing(8);
    f->setVerticalSpacing(4);
    f->addWidget(captioned(QStringLiteral("Nome "), empresa, this), 0, 0, 1, 4);
    f->addWidget(captioned(QStringLiteral("Cnpj / CPF"), cnpj, this), 1, 0, 1, 2);
    f->addWidget(captioned(QStringLiteral("IE / RG"), ie, this), 1, 2, 1, 2);
    f->addWidget(captioned(QStringLiteral("Endereço"), end, this), 2, 0, 1, 3);
    f->addWidget(captioned(QStringLiteral("Bairro"), bairro, this), 2, 3);
    f->addWidget(captioned(QStringLiteral("Ciadade"), cidade, this), 3, 0, 1, 2);
    f->addWidget(captioned(QStringLiteral("UF"), uf, this), 3, 2);
    f->addWidget(captioned(QStringLiteral("Cep"), cep, this), 3, 3);
    f->addWidget(captioned(QStringLiteral("Telefone"), telefone, this), 4, 0);
    f->addWidget(captioned(QStringLiteral("Telefone2"), telefone2, this), 4, 1);
    f->addWidget(captioned(QStringLiteral("Telofone3"), telefone3, this), 4, 2);
    f->addWidget(captioned(QStringLiteral("Site"), site, this), 5, 0, 1, 2);
    f->addWidget(captioned(QStringLiteral("Email"), email, this), 5, 2, 1, 2);
    f->setColumnStretch(0, 1);
    f->setColumnStretch(1, 1);
    f->setColumnStretch(3, 1);

    auto button = [this](const QString& caption, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(style()->standardIcon(icon), caption, this);
        // Buttons are not auto-default and take no focus. Enter is therefore left to
        // EnterMovesFocus, and a click leaves the caret in the box being edited.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    m_save = button(QStringLiteral("Salvar"), QStyle::SP_DialogSaveButton);
    m_delete = button(QStringLiteral("Deletar"), QStyle::SP_TrashIcon);
    m_exit = button(QStringLiteral("Sair"), QStyle::SP_DialogCloseButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_exit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(f);
    layout->addStretch();
    layout->addLayout(buttons);

    const QList<QWidget*> order { empresa, cnpj, ie, end, bairro, cidade, uf, cep, telefone, telefone2, telefone3, site,
        email };
    // The loop starts at 1 so that each pass links one box to the next. This chains all thirteen
    // boxes in the order of the list.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    using Case = FieldLink::Case;
    Table& t = *m_table;
    // These boxes store upper case, site and email store lower case, and the remaining boxes keep
    // FieldLink's default options.
    for (QLineEdit* e : { empresa, end, cidade, telefone, bairro })
        FieldLink::bind(e, t, e->objectName(), { Case::Upper, {}, {}, false });
    for (QLineEdit* e : { site, email })
        FieldLink::bind(e, t, e->objectName(), { Case::Lower, {}, {}, false });
    for (QLineEdit* e : { cnpj, ie, telefone2, telefone3 })
        FieldLink::bind(e, t, e->objectName());
    FieldLink::bind(cep, t, QStringLiteral("Cep"), { Case::Normal, QStringLiteral("00000\\-999;1;_"), {}, false });
    FieldLink::bind(uf, t, QStringLiteral("Uf"), Case::Upper);

    connect(m_save, &QPushButton::clicked, this, &TFormEmpresa::salvar);
    connect(m_delete, &QPushButton::clicked, this, &TFormEmpresa::deletar);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_table, &Table::stateChanged, this, &TFormEmpresa::updateButtons);
    connect(m_table, &Table::rowsChanged, this, &TFormEmpresa::updateButtons);
    new EnterMovesFocus(this);

    // The company is the first record; the screen edits that one.
    t.open();
    // Moves to the first record, which is the one the screen edits.
    t.first();
    // Called after first() so that Insert is entered only when the table turns out to be empty.
    offerNewRecord();
    updateButtons();
    resize(640, 360);
}

int TFormEmpresa::open(Database& db, QWidget* parent)
{
    TFormEmpresa form(db, parent);
    return screens::execModal(&form);
}

void TFormEmpresa::offerNewRecord()
{
    // This only happens from Browse, so an edit already under way is never replaced by a blank
    // record.
    if (m_table->recordCount() == 0 && m_table->state() == Table::State::Browse)
        m_table->insert();
}

void TFormEmpresa::updateButtons()
{
    const Table::State s = m_table->state();
    // Save is enabled only while there are changes to post, and Delete only when a record exists.
    m_save->setEnabled(s == Table::State::Edit || s == Table::State::Insert);
    m_delete->setEnabled(m_table->recordCount() > 0);
}

void TFormEmpresa::salvar()
{
    Table& t = *m_table;
    // From Browse the table first enters Edit so that post() has a record to write. If edit() or
    // post() fails, the method stops there.
    if (t.state() == Table::State::Browse && !t.edit())
        return;
    if (!t.post())
        return;
    updateButtons();
}

void TFormEmpresa::deletar()
{
    Table& t = *m_table;
    if (t.recordCount() == 0)
        return;
    // Any answer other than Yes cancels the delete.
    if (Prompt::instance().ask(
            QStringLiteral("DESEJA EXCLUIR ESTE REGISTRO?"), QStringLiteral("Exclusão"), PromptIcon::Question, false)
        != PromptAnswer::Yes)
        return;
    if (!t.remove())
        return;
    // The documents print no company until one is saved again; the boxes are ready for it.
    t.first();
    // If the deleted record was the only one, the table goes into Insert, ready for the next save.
    offerNewRecord();
}

void TFormEmpresa::keyPressEvent(QKeyEvent* event)
{
    // Escape does not throw away what is being typed.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key and returning skips QDialog's handling, which would reject the dialog.
        // Sair remains the way to close it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

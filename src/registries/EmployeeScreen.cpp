/*
 * Builds the employee registry screen on top of RegistryScreen. The constructor creates the boxes,
 * lays them out, binds each one to a field of tbFunciocario through FieldLink, and only then calls
 * start(). The hooks shape each record's life: newRecord marks the employee as not commissioned,
 * and beforeSave asks before renaming an employee who is named on service orders. gravar posts
 * only while the table is editing or inserting, and imprimir flushes the boxes before it previews
 * the sheet from employees::employeeSheet.
 */
#include "registries/EmployeeScreen.h"

#include "data/Query.h"
#include "data/Table.h"
#include "platform/Prompt.h"
#include "printing/ReportPreview.h"
#include "registries/BrazilianStates.h"
#include "registries/EmployeeRules.h"
#include "registries/JobRoles.h"
#include "registries/RecordSheet.h"
#include "widgets/Captioned.h"
#include "widgets/FieldLink.h"
#include "widgets/Screens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

// Passes the table, two index names, a caption and the four grid columns with their widths.
TFormFuncionario::TFormFuncionario(Database& db, QWidget* parent)
    : RegistryScreen(db,
        { QStringLiteral("tbFunciocario"), QStringLiteral("ByCodigo"), QStringLiteral("ByNome"),
            QStringLiteral("Funcionário"),
            { { QStringLiteral("Nome"), QStringLiteral("Nome"), {}, 300, {} },
                { QStringLiteral("Funcao"), QStringLiteral("Função"), {}, 150, {} },
                { QStringLiteral("Telefone"), QStringLiteral("Telefone"), {}, 120, {} },
                { QStringLiteral("Celular"), QStringLiteral("Celular"), {}, 120, {} } } },
        parent)
{
    setWindowTitle(QStringLiteral("Cadastro Funcionários"));
    setObjectName(QStringLiteral("TFormFuncionario"));
    // Installed before any record can be posted from this screen, so the CPF check applies to the
    // first save.
    employees::installRules();
    QWidget* p = page();
    // Sair is not auto-default and takes no focus, so Enter in a box never presses it; a click
    // rejects the dialog.
    m_exit = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("&Sair"), p);
    m_exit->setAutoDefault(false);
    m_exit->setFocusPolicy(Qt::NoFocus);
    topRow()->insertWidget(1, m_exit);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);

    // The binding loops below use each box's objectName() as its field name, so the name given to
    // addBox here is the name they bind.
    auto line = [this, p](const char* field) { return addBox(QLatin1String(field), new QLineEdit(p)); };
    QLineEdit* codigo = line("Codigo");
    QLineEdit* nome = line("Nome");
    m_roles = addBox(QStringLiteral("Funcao"), new QComboBox(p));
    // The role list is read once, when the screen is built; a stored role that is missing from it
    // is added by the recordChanged handler below.
    m_roles->addItems(roles::all(db));
    QLineEdit* cpf = line("CPF");
    QLineEdit* rg = line("RG");
    QLineEdit* endereco = line("Endereco");
    QLineEdit* bairro = line("Bairro");
    QLineEdit* cidade = line("Cidade");
    QLineEdit* cep = line("CEP");
    QLineEdit* email = line("Email");
    QLineEdit* telefone = line("Telefone");
    QLineEdit* celular = line("Celular");
    auto* uf = addBox(QStringLiteral("UF"), new QComboBox(p));
    // The box is editable so a state can be typed, but NoInsert keeps typed text from being added
    // to the list.
    uf->setEditable(true);
    uf->setInsertPolicy(QComboBox::NoInsert);
    uf->addItems(brazilianStates());
    auto* commissionBox = new QGroupBox(QStringLiteral("Comissionado"), p);
    auto* commissioned = addBox(QStringLiteral("Comissionario"), new QCheckBox(QStringLiteral("Sim"), commissionBox));
    QLineEdit* comissao = line("Comissao");
    // Reparented so the percentage box sits with the check box inside the commission frame.
    comissao->setParent(commissionBox);
    auto* commissionLayout = new QHBoxLayout(commissionBox);
    commissionLayout->addWidget(commissioned);
    commissionLayout->addWidget(captioned(QStringLiteral("Porcetagem Comissão %"), comissao, commissionBox));

    QGridLayout* f = form();
    f->addWidget(captioned(QStringLiteral("Codigo"), codigo, p), 0, 0);
    f->addWidget(captioned(QStringLiteral("Nome Funcionário"), nome, p), 0, 1, 1, 3);
    f->addWidget(captioned(QStringLiteral("Cargo / Função"), m_roles, p), 0, 4);
    f->addWidget(captioned(QStringLiteral("CPF:"), cpf, p), 1, 0, 1, 2);
    f->addWidget(captioned(QStringLiteral("RG:"), rg, p), 1, 2);
    f->addWidget(captioned(QStringLiteral("Telefone"), telefone, p), 1, 3);
    f->addWidget(captioned(QStringLiteral("Celular"), celular, p), 1, 4);
    f->addWidget(captioned(QStringLiteral("Endereço"), endereco, p), 2, 0, 1, 3);
    f->addWidget(captioned(QStringLiteral("Bairro"), bairro, p), 2, 3, 1, 2);
    f->addWidget(captioned(QStringLiteral("Cidade"), cidade, p), 3, 0, 1, 2);
    f->addWidget(captioned(QStringLiteral("UF"), uf, p), 3, 2);
    f->addWidget(captioned(QStringLiteral("CEP"), cep, p), 3, 3);
    f->addWidget(captioned(QStringLiteral("Email"), email, p), 4, 0, 1, 3);
    f->addWidget(commissionBox, 4, 3, 1, 2);
    // Columns 1 and 3 take up the extra width when the window grows.
    f->setColumnStretch(1, 1);
    f->setColumnStretch(3, 1);

    // The code can be clicked into, but it is left out of the tab chain below.
    codigo->setFocusPolicy(Qt::ClickFocus);
    const QList<QWidget*> order { nome, m_roles, cpf, rg, telefone, celular, endereco, bairro, cidade, uf, cep, email,
        commissioned, comissao, searchBox(), grid() };
    // Chains each box to the next in turn, from the name box through to the search box and the
    // grid.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    using Case = FieldLink::Case;
    Table& t = table();
    FieldLink::bind(codigo, t, QStringLiteral("Codigo"), { Case::Normal, {}, QStringLiteral("0000"), true });
    for (QLineEdit* e : { nome, endereco, bairro, cidade })
        FieldLink::bind(e, t, e->objectName(), { Case::Upper, {}, {}, false });
    for (QLineEdit* e : { rg, celular, comissao })
        FieldLink::bind(e, t, e->objectName());
    FieldLink::bind(cpf, t, QStringLiteral("CPF"), { Case::Normal, QStringLiteral("000.000.000\\-99;1;_"), {}, false });
    FieldLink::bind(cep, t, QStringLiteral("CEP"), { Case::Normal, QStringLiteral("00000\\-999;1;_"), {}, false });
    FieldLink::bind(
        telefone, t, QStringLiteral("Telefone"), { Case::Normal, QStringLiteral("!\\(99\\)0000-0000;1;_"), {}, false });
    FieldLink::bind(email, t, QStringLiteral("Email"), { Case::Lower, {}, {}, false });
    // An employee whose role was since renamed or removed still shows the role stored with him.
    connect(&t, &Table::recordChanged, m_roles, [this, &t] {
        const QString role = t.text(QStringLiteral("Funcao"));
        if (!role.isEmpty() && m_roles->findText(role) < 0)
            m_roles->addItem(role);
    });
    FieldLink::bind(m_roles, t, QStringLiteral("Funcao"));
    FieldLink::bind(uf, t, QStringLiteral("UF"), Case::Upper);
    // The check box stores "S" when it is ticked and "N" when it is not.
    FieldLink::bind(commissioned, t, QStringLiteral("Comissionario"), QStringLiteral("S"), QStringLiteral("N"));
    // Called only after every box is bound, so the first record shown fills all of them.
    start();
}

int TFormFuncionario::open(Database& db, QWidget* parent)
{
    // The form lives on the stack for the whole modal run, and its result is whatever execModal
    // returns.
    TFormFuncionario form(db, parent);
    return screens::execModal(&form);
}

// A new employee starts as not commissioned, which matches the unticked check box.
void TFormFuncionario::newRecord(Table& t) { t.setValue(QStringLiteral("Comissionario"), QStringLiteral("N")); }

bool TFormFuncionario::beforeSave(Table& t)
{
    // Only a rename of a stored employee needs the check; inserts, and saves that leave Nome
    // untouched, go straight through.
    if (t.state() != Table::State::Edit || !t.isFieldModified(QStringLiteral("Nome")))
        return true;
    // The old name is read from the database by row key, because the record itself already holds
    // the new name.
    const sql::Result stored
        = sql::select(database(), QStringLiteral("SELECT Nome FROM tbFunciocario WHERE Chave = ?"), { t.rowId() });
    const QString oldName = stored.scalar().toString();
    const QString newName = t.text(QStringLiteral("Nome"));
    // Only an identical name skips the check; "Ana" changed to "ANA" still counts the orders that
    // name "Ana".
    if (oldName == newName)
        return true;
    const int orders = employees::ordersNaming(database(), oldName);
    if (orders == 0)
        return true;
    // Anything other than an explicit Yes stops the save.
    return Prompt::instance().ask(employees::renameQuestion(oldName, newName, orders), QStringLiteral("Confirmação"),
               PromptIcon::Question, false)
        == PromptAnswer::Yes;
}

void TFormFuncionario::gravar()
{
    Table& t = table();
    // Outside Edit or Insert there is nothing to post, so the call does nothing.
    if (t.state() != Table::State::Edit && t.state() != Table::State::Insert)
        return;
    postRecord();
}

printing::Report TFormFuncionario::sheet() const { return employees::employeeSheet(registry::currentRecord(table())); }

void TFormFuncionario::imprimir()
{
    // Text still pending in the boxes is written to the record first, so the sheet shows what is
    // on screen; if that fails, nothing is previewed.
    if (!table().flushEditors())
        return;
    const printing::Report report = sheet();
    printing::ReportPreview::exec(report, this);
}

/*
 * The modal suppliers register on tbfornecedor, built on RegistryScreen. The constructor installs
 * the tax-id rule, creates one box per field, lays the boxes out on the inherited grid, sets the
 * tab order, binds each box to its column and calls start() last. gravar saves only a record that
 * is being edited or inserted. beforeSave stores the CNPJ / CPF in its pattern, and imprimir
 * flushes the editors before it previews the sheet.
 */
#include "registries/SupplierScreen.h"

#include "data/Table.h"
#include "platform/Prompt.h"
#include "printing/ReportPreview.h"
#include "registries/RecordSheet.h"
#include "registries/SupplierRules.h"
#include "widgets/Captioned.h"
#include "widgets/FieldLink.h"
#include "widgets/Screens.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

TFormFornecedor::TFormFornecedor(Database& db, QWidget* parent)
    : RegistryScreen(db,
        { QStringLiteral("tbfornecedor"), QStringLiteral("byCodigo"), QStringLiteral("byNome"),
            QStringLiteral("Cadastro de Fornecedores"),
            { { QStringLiteral("Nome"), QStringLiteral("Nome"), {}, 300, {} },
                { QStringLiteral("Contato"), QStringLiteral("Contato"), {}, 180, {} },
                { QStringLiteral("EntregaDias"), QStringLiteral("Entrega (Dias)"), QStringLiteral("0"), 100, {} },
                { QStringLiteral("Telefone"), QStringLiteral("Telefone"), {}, 120, {} } } },
        parent)
{
    setWindowTitle(QStringLiteral("Fornecedores"));
    setObjectName(QStringLiteral("TFormFornecedor"));
    suppliers::installRules();
    QWidget* p = page();
    // Each box is registered under its field name. The loops below bind several boxes by their
    // objectName(), so that name has to be the table column.
    auto line = [this, p](const char* field) { return addBox(QLatin1String(field), new QLineEdit(p)); };
    QLineEdit* codigo = line("Codigo");
    QLineEdit* nome = line("Nome");
    QLineEdit* cnpj = line("CNPJ_CPF");
    QLineEdit* tipo = line("TipoServico");
    auto* cond = addBox(QStringLiteral("CndPagamento"), new QComboBox(p));
    // Typed text is accepted as the value but is not added to the list, so the drop-down keeps
    // offering only paymentTerms().
    cond->setEditable(true);
    cond->setInsertPolicy(QComboBox::NoInsert);
    cond->addItems(suppliers::paymentTerms());
    QLineEdit* desconto = line("Desconto");
    QLineEdit* entrega = line("EntregaDias");
    QLineEdit* transp = line("Transportadora");
    QLineEdit* contato = line("Contato");
    QLineEdit* telefone = line("Telefone");

    auto* situacaoBox = new QGroupBox(QStringLiteral("Situação"), p);
    auto* situacaoLayout = new QHBoxLayout(situacaoBox);
    // Ids 0 and 1 follow the order of the values "Ativo" and "Inativo" in the Situacao binding
    // below, so the two must be kept in step.
    m_situacao = new QButtonGroup(situacaoBox);
    auto* ativo = new QRadioButton(QStringLiteral("Ativo"), situacaoBox);
    auto* inativo = new QRadioButton(QStringLiteral("Inativo"), situacaoBox);
    ativo->setObjectName(QStringLiteral("situacaoAtivo"));
    inativo->setObjectName(QStringLiteral("situacaoInativo"));
    m_situacao->addButton(ativo, 0);
    m_situacao->addButton(inativo, 1);
    situacaoLayout->addWidget(ativo);
    situacaoLayout->addWidget(inativo);

    // Nome spans the three columns beside the code. Columns 1 and 2 stretch, so the wide boxes
    // take the extra width.
    QGridLayout* f = form();
    f->addWidget(captioned(QStringLiteral("Codigo"), codigo, p), 0, 0);
    f->addWidget(captioned(QStringLiteral("Nome"), nome, p), 0, 1, 1, 3);
    f->addWidget(captioned(QStringLiteral("CNPJ / CPF"), cnpj, p), 1, 0, 1, 2);
    f->addWidget(captioned(QStringLiteral("Tipo de Serviço"), tipo, p), 1, 2, 1, 2);
    f->addWidget(captioned(QStringLiteral("Condição de Pagamento"), cond, p), 2, 0, 1, 2);
    f->addWidget(captioned(QStringLiteral("Desconto %"), desconto, p), 2, 2);
    f->addWidget(captioned(QStringLiteral("Entrega (Dias)"), entrega, p), 2, 3);
    f->addWidget(captioned(QStringLiteral("Trasportadora"), transp, p), 3, 0, 1, 2);
    f->addWidget(captioned(QStringLiteral("Contato"), contato, p), 3, 2, 1, 2);
    f->addWidget(captioned(QStringLiteral("Telefone"), telefone, p), 4, 0);
    f->addWidget(situacaoBox, 4, 1);
    f->setColumnStretch(1, 1);
    f->setColumnStretch(2, 1);

    // Enter and Tab follow the order of the boxes; the number is the screen's to give.
    codigo->setFocusPolicy(Qt::ClickFocus);
    const QList<QWidget*> order { nome, cnpj, tipo, cond, desconto, entrega, transp, contato, telefone, ativo, inativo,
        searchBox(), grid() };
    // Each widget is linked to the next one, from nome through to the grid; the code box is left
    // out of the chain.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    using Case = FieldLink::Case;
    Table& t = table();
    // Only the code box gets the "0000" argument and true as its last member.
    FieldLink::bind(codigo, t, QStringLiteral("Codigo"), { Case::Normal, {}, QStringLiteral("0000"), true });
    // Name, service type, carrier and contact are bound in capitals.
    for (QLineEdit* e : { nome, tipo, transp, contato })
        FieldLink::bind(e, t, e->objectName(), { Case::Upper, {}, {}, false });
    // The tax id, discount and delivery days use the default binding options.
    for (QLineEdit* e : { cnpj, desconto, entrega })
        FieldLink::bind(e, t, e->objectName());
    FieldLink::bind(
        telefone, t, QStringLiteral("Telefone"), { Case::Normal, QStringLiteral("!\\(99\\)0000-0000;1;_"), {}, false });
    FieldLink::bind(cond, t, QStringLiteral("CndPagamento"));
    FieldLink::bind(m_situacao, t, QStringLiteral("Situacao"), { QStringLiteral("Ativo"), QStringLiteral("Inativo") });
    // start() runs only after every box has been bound.
    start();
}

int TFormFornecedor::open(Database& db, QWidget* parent)
{
    // The screen lives on the stack, so it is destroyed when execModal returns that result.
    TFormFornecedor form(db, parent);
    return screens::execModal(&form);
}

void TFormFornecedor::gravar()
{
    Table& t = table();
    // In any state other than Edit or Insert nothing is posted; the user is only told to edit
    // first.
    if (t.state() != Table::State::Edit && t.state() != Table::State::Insert) {
        Prompt::instance().show(QStringLiteral("Não Teve Alteração Edite!"));
        return;
    }
    // When the post is refused, the success message is not shown.
    if (!postRecord())
        return;
    Prompt::instance().show(QStringLiteral("Cadastro Salvo com Sucesso!"));
}

bool TFormFornecedor::beforeSave(Table& t)
{
    const QVariant typed = t.value(QStringLiteral("CNPJ_CPF"));
    // An empty tax id is left alone and lets the save go on. Otherwise the result of setValue
    // decides, and "12345678901" is stored as "123.456.789-01".
    return typed.isNull() || t.setValue(QStringLiteral("CNPJ_CPF"), suppliers::normaliseTaxId(typed.toString()));
}

printing::Report TFormFornecedor::sheet() const { return suppliers::supplierSheet(registry::currentRecord(table())); }

void TFormFornecedor::imprimir()
{
    // Text still being typed in a box reaches the record before sheet() reads it; if that fails,
    // no preview opens.
    if (!table().flushEditors())
        return;
    const printing::Report report = sheet();
    printing::ReportPreview::exec(report, this);
}

// Runs the clients screens by hand on a throw-away database: "clientes" (default), "caixa",
// "os" or "importar". Not a test; built on request (target demo_clients) to look at the screens.
#include "LocalHttpServer.h"
#include "ParadoxFixture.h"
#include "TestDatabase.h"
#include "data/Query.h"
#include "data/Table.h"
#include "platform/Folders.h"
#include "registries/CepLookup.h"
#include "registries/ClientImportScreen.h"
#include "registries/ClientsScreen.h"
#include "registries/CounterClientPicker.h"
#include "registries/ServiceOrderClientPicker.h"
#include "widgets/Theme.h"
#include "widgets/Translations.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QLineEdit>

namespace {

// Acts as the screen that calls a client picker: it offers a table opened on the chosen sale or
// order table and four line edits for the picker to fill.
class DemoCaller : public QWidget, public ClientPickerCaller {
public:
    DemoCaller(Database& db, const QString& table)
        : target(db, table)
    {
        auto* form = new QFormLayout(this);
        // Each pair holds a pointer to one of the QLineEdit* members, so *box = new … sets that
        // member. The list order is the order of the form's rows.
        for (auto [label, box] : { std::pair { "Cód. cliente", &code }, { "Nome", &name }, { "Vendedor", &seller },
                 { "Equipamento", &equipment } }) {
            *box = new QLineEdit(this);
            form->addRow(QString::fromUtf8(label), *box);
        }
        // The table is opened before the connection. Any field change then copies CodCliente and
        // NomeCliente into the two boxes, so a pick shows up on screen.
        target.open();
        connect(&target, &Table::fieldChanged, this, [this] {
            code->setText(target.text(QStringLiteral("CodCliente")));
            name->setText(target.text(QStringLiteral("NomeCliente")));
        });
    }
    Table& pickerTarget() override { return target; }
    // The chained conditional maps the three named boxes; any other Box value gets the equipment
    // box.
    QLineEdit* pickerBox(Box b) override
    {
        return b == Box::ClientCode ? code : b == Box::ClientName ? name : b == Box::SellerCode ? seller : equipment;
    }
    // target is initialised in the constructor's list, before the body creates the boxes. The box
    // pointers stay null until that loop runs.
    Table target;
    QLineEdit *code = nullptr, *name = nullptr, *seller = nullptr, *equipment = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    theme::apply();
    translations::install();
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("clientes");
    WidgetPrompt prompt;
    Prompt::setInstance(&prompt);
    TestDatabase tdb;
    const char* names[] = { "MARIA DA CONCEIÇÃO", "JOSÉ SILVEIRA", "ANA SOUZA", "SILVANA LIMA", "BRUNO COSTA",
        "PADARIA PÃO QUENTE", "OFICINA DO ZÉ", "CARLOS ALBERTO SILVA" };
    // Eight clients with codes 1, 4, 7 … 22 (i * 3 + 1) and dates nine days apart. All share the
    // same document, phone, address, city and state.
    for (int i = 0; i < 8; ++i)
        sql::exec(tdb.db(),
            QStringLiteral("INSERT INTO tbCliente (Codigo, Nome, Data, CIC, Fone, CEP, Endereco, CARRO, Cidade, UF, "
                           "MODELO) VALUES (?, ?, ?, '123.456.789-09', '(81)3333-4444', '50050-000', 'RUA DA AURORA "
                           "12', 'BOA VISTA', 'RECIFE', 'PE', 'A')"),
            { i * 3 + 1, QString::fromUtf8(names[i]), sql::date(QDate(2024, 1, 5).addDays(i * 9)) });
    // The local server gives the same reply to every request and ignores the request body. Its
    // base URL goes into the CEP service setting, so lookups made from the screens reach it and
    // not the network.
    LocalHttpServer cepServer([](const QByteArray&) {
        return LocalHttpServer::Reply { 200,
            "resultado=1&uf=SP&cidade=S%E3o+Paulo&bairro=Consola%E7%E3o&tipo_logradouro=Rua&logradouro=Augusta" };
    });
    settings::setValue(QLatin1String(cep::serviceSetting), cepServer.baseUrl());

    // Both modes need a row to pick for: sale 1, not finished, and service order 1. The caller is
    // built on the table that matches the mode.
    if (what == u"caixa" || what == u"os") {
        sql::exec(tdb.db(), QStringLiteral("INSERT INTO tbVendas (CodVenda, Finalizada) VALUES (1, 'N')"));
        sql::exec(tdb.db(), QStringLiteral("INSERT INTO TOrdemServico (Codigo, Equopamento) VALUES (1, 'TV 29')"));
        // The caller lives on main's stack, so it outlives app.exec. Its equipment box is filled
        // by hand because nothing else sets it.
        DemoCaller caller(tdb.db(), what == u"caixa" ? QStringLiteral("tbVendas") : QStringLiteral("TOrdemServico"));
        caller.equipment->setText(QStringLiteral("TV 29"));
        caller.show();
        if (what == u"caixa")
            TFormPesquisaClienteCaixa::choose(tdb.db(), caller, &caller);
        else
            TFormPesquisaCliente::choose(tdb.db(), caller, &caller);
        return app.exec();
    }
    if (what == u"importar") {
        // The old edition's files are made in a folder inside the work directory: 3000 clients
        // with only Codigo and Nome set. The name width is the default 50, and every other field
        // is written as zeros.
        const QString folder = tdb.work().file(QStringLiteral("anterior"));
        QDir().mkpath(folder);
        QList<paradox_fixture::Record> records;
        for (int i = 1; i <= 3000; ++i) {
            paradox_fixture::Record r;
            r["Codigo"] = i;
            r["Nome"] = QStringLiteral("CLIENTE ANTIGO %1").arg(i);
            records.append(r);
        }
        QString error;
        paradox_fixture::write(
            folder + QStringLiteral("/tbCliente.DB"), paradox_fixture::clientFields(), records, &error);
        // The import alias is pointed at that folder, so the import screen reads the table just
        // written.
        settings::setAliasPath(QLatin1String(settings::importAlias), folder);
        return TFormImportarDados::open(tdb.db());
    }
    // Default: the clients screen opened at its last record. The second argument is passed through
    // as given, "S" when absent.
    return TFormCliente::openAtLast(tdb.db(), argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("S"));
}

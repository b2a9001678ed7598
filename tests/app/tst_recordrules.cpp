/*
 * Each data row builds a fresh test database, runs its setup statements, opens a Table cursor on
 * one table, then either inserts a record or edits the first stored one, sets the row's values and
 * posts. The rules that initTestCase installs run inside that post. A refused post must put the
 * expected words in the prompt's last message and emit postRefused once, naming the blamed field.
 * It must also leave the table's rows unchanged and keep the cursor out of Browse with the typed
 * values intact. An accepted post is checked by reading one field back by its row key and
 * comparing it after both sides pass through the schema's storage conversions.
 */
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "cash/BillRules.h"
#include "cash/DocumentRules.h"
#include "cash/Words.h"
#include "counter/SaleRules.h"
#include "data/Query.h"
#include "data/Table.h"
#include "registries/JobRoles.h"
#include "registries/ProductRules.h"
#include "service_orders/OrderRules.h"

#include <QSignalSpy>
#include <QTest>

// The rules of each record, run by the data layer on every post whoever posts: a table of records,
// each stored through a bare cursor (no screen), refused with its screen's words and the field to
// blame, or stored as the rules leave it.
class TestRecordRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before any row, so every post in everyPost goes through the rules of products,
    // roles, orders, counter sales, bills and receipts.
    void initTestCase()
    {
        KV_REQUIRE_TEST_ENGINE();
        products::installRules();
        roles::installRules();
        orders::installRules();
        counter::installRules();
        bills::installRules();
        receipts::installRules();
    }
    void everyPost_data();
    void everyPost();
};

void TestRecordRules::everyPost_data()
{
    // The columns form one case: setup statements, target table, insert or edit, values to set,
    // expected refusal words, field blamed or read back, and the value expected after storing.
    QTest::addColumn<QStringList>("given"); // statements that make the records already stored
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("edit"); // the one stored record edited; else a new one
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("refusal"); // part of the message; empty when the record is stored
    QTest::addColumn<QString>("field"); // the field blamed, or for a stored record one to read back
    QTest::addColumn<QVariant>("stored");

    // Message fragments shared by several rows: the ranges for unsigned and signed money, for
    // quantities and for whole numbers, which the rows expect inside the refusal text.
    const QString money = QStringLiteral("aceita valores de 0,00 a 9.999.999,99");
    const QString anyMoney = QStringLiteral("aceita valores de -9.999.999,99 a 9.999.999,99");
    const QString quantity = QStringLiteral("aceita quantidades de -99.999 a 99.999");
    const QString number = QStringLiteral("aceita números inteiros de 0 a 9.999.999.999.999");
    // A stored product with code 7. It gives the duplicate-code row something to collide with and
    // gives the edit rows a first record.
    const QString product = QStringLiteral("INSERT INTO tbProdutos (Codigo, Descricao, Valor) VALUES (7, 'CABO', 10)");
    const QVariantMap newProduct { { "Codigo", 8 }, { "Descricao", "FONTE" }, { "Valor", 5.5 } };
    // Takes the map by value and returns the copy with one field set, so each row derives from
    // newProduct, bill or note without changing them; nesting it sets two fields.
    auto with = [](QVariantMap m, const char* field, const QVariant& v) {
        m.insert(QLatin1String(field), v);
        return m;
    };
    // Shorthand returning QTest::newRow's stream, so each row reads as a chain of << onto its
    // name.
    auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };

    // Products.
    row("product: negative price") << QStringList() << "tbProdutos" << false << with(newProduct, "Valor", -5.0) << money
                                   << "Valor" << QVariant();
    // 1e20 is far past 9.999.999,99, so the price is refused with the money range message.
    row("product: price of twenty digits")
        << QStringList() << "tbProdutos" << false << with(newProduct, "Valor", 1e20) << money << "Valor" << QVariant();
    // Even one cent below zero is outside the 0,00 lower bound of the cost.
    row("product: negative cost") << QStringList() << "tbProdutos" << false << with(newProduct, "PrecoCusto", -0.01)
                                  << money << "PrecoCusto" << QVariant();
    // An empty description is refused with the message that lists the three required fields, and
    // Descricao is the one blamed.
    row("product: no description") << QStringList() << "tbProdutos" << false << with(newProduct, "Descricao", QString())
                                   << "Campos Codigo*, Produto*, Preço Venda* são obrigatórios preencha!"
                                   << "Descricao" << QVariant();
    // Code 7 is already stored by the product statement, so a new record using it is refused as a
    // duplicate.
    row("product: code of another") << QStringList { product } << "tbProdutos" << false << with(newProduct, "Codigo", 7)
                                    << "Esse Codigo de Produto Já foi Cadastrado!"
                                    << "Codigo" << QVariant();
    // 12345678901234 has fourteen digits, one more than the 9.999.999.999.999 ceiling of the
    // number rule.
    row("product: code of fourteen digits")
        << QStringList() << "tbProdutos" << false << with(newProduct, "Codigo", 12345678901234.0) << number << "Codigo"
        << QVariant();
    // The price is rounded to the cent on post, so 33.335 is read back as 33.34.
    row("product: price to the cent") << QStringList() << "tbProdutos" << false << with(newProduct, "Valor", 33.335)
                                      << QString() << "Valor" << QVariant(33.34);
    // Editing the stored code-7 product keeps its code, and the duplicate check does not count the
    // record against itself.
    row("product: its own code kept on an edit")
        << QStringList { product } << "tbProdutos" << true << QVariantMap { { "Descricao", "CABO USB" } } << QString()
        << "Descricao" << QVariant("CABO USB");
    // A record stored before the rules keeps working for what is not about its faults.
    row("product: stock written on an old negative price")
        << QStringList { "INSERT INTO tbProdutos (Codigo, Descricao, Valor) VALUES (7, 'CABO', -1)" } << "tbProdutos"
        << true << QVariantMap { { "Estoque", 4 } } << QString() << "Estoque" << QVariant(4.0);

    // Lookup lists and job roles.
    row("brand: a name there already, other case and accents")
        << QStringList { "INSERT INTO tbMarcas (Marca) VALUES ('ELÉTRICA')" } << "tbMarcas" << false
        << QVariantMap { { "Marca", "eletrica" } } << "Marca já cadastrada!"
        << "Marca" << QVariant();
    // A name not yet in the list is accepted and read back as typed. The brand row above shows
    // that the check for an existing name ignores case and accents.
    row("category: a new name") << QStringList { "INSERT INTO tbCategoria (Categoria) VALUES ('CABOS')" }
                                << "tbCategoria" << false << QVariantMap { { "Categoria", "FONTES" } } << QString()
                                << "Categoria" << QVariant("FONTES");
    // Clearing the only stored unit on an edit is refused, and UnMedida is blamed.
    row("unit: emptied") << QStringList { "INSERT INTO tbMedidas (UnMedida) VALUES ('UN')" } << "tbMedidas" << true
                         << QVariantMap { { "UnMedida", QString() } } << "O nome da medida não pode ficar em branco!"
                         << "UnMedida" << QVariant();
    // No setup statement inserts this role, so the role table already holds it when the database
    // is built. Like the brand check, this one ignores the missing accent.
    row("role: the technicians' without its accent")
        << QStringList() << "tbFuncao" << false << QVariantMap { { "Funcao", "Tecnico" } } << "Função Já Cadastrada"
        << "Funcao" << QVariant();
    // The table is emptied and given one role, so the edit lands on that record and not on any
    // role the database starts with.
    row("role: emptied") << QStringList { "DELETE FROM tbFuncao", "INSERT INTO tbFuncao (Funcao) VALUES ('VENDEDOR')" }
                         << "tbFuncao" << true << QVariantMap { { "Funcao", QString() } }
                         << "O nome da Função não pode ficar em branco!"
                         << "Funcao" << QVariant();

    // Bills.
    const QVariantMap bill { { "Codigo", 1 }, { "Fantasia", "LUZ" }, { "Nome", "CEMIG" }, { "Valordocumento", 10 } };
    // Receivables use the signed money range, and seventeen digits exceed it either way.
    row("receivable: an amount of seventeen digits")
        << QStringList() << "tbreceber" << false << with(bill, "Valordocumento", 12345678901234567.89) << anyMoney
        << "Valordocumento" << QVariant();
    // A null amount is refused with its own message rather than the range message.
    row("receivable: no amount") << QStringList() << "tbreceber" << false << with(bill, "Valordocumento", QVariant())
                                 << "Valor da Entrada em branco. Preencha!"
                                 << "Valordocumento" << QVariant();
    // Fantasia is the value left null, while the refusal blames Nome; the row expects exactly that
    // field.
    row("payable: no reference") << QStringList() << "tbpagar" << false << with(bill, "Fantasia", QVariant())
                                 << "Preencha o Nome da Saída!"
                                 << "Nome" << QVariant();
    // 3000000000 is above 2^31 and still within thirteen digits, so it is stored and read back
    // unchanged.
    row("payable: a number above 2^31") << QStringList() << "tbpagar" << false << with(bill, "Codigo", 3000000000.0)
                                        << QString() << "Codigo" << QVariant(3000000000.0);
    // 1e16 has seventeen digits, past the thirteen-digit ceiling.
    row("payable: a number beyond 13 digits")
        << QStringList() << "tbpagar" << false << with(bill, "Codigo", 1e16) << number << "Codigo" << QVariant();
    // Rounding to the cent applies to bills too: 33.333 is read back as 33.33.
    row("receivable: amount to the cent")
        << QStringList() << "tbreceber" << false << with(bill, "Valordocumento", 33.333) << QString()
        << "Valordocumento" << QVariant(33.33);

    // Receipts and promissory notes.
    row("receipt: words of another amount") << QStringList() << "cadastro" << false
                                            << QVariantMap { { "Codigo", 1 }, { "Reci", "ANA" },
                                                   { "Valor2", "2.000,00" }, { "Importancia", "Um Mil Reais." } }
                                            << "O valor por extenso não corresponde"
                                            << "Valor2" << QVariant();
    // A payer with no value is refused, and Valor2 is blamed.
    row("receipt: a payer and no value") << QStringList() << "cadastro" << false
                                         << QVariantMap { { "Codigo", 1 }, { "Reci", "ANA" } }
                                         << "Valor Não pode ser nulo!"
                                         << "Valor2" << QVariant();
    // Here the words match the value, unlike the refused row above that gave another amount's
    // words, so the record is stored and its words read back.
    row("receipt: value and its words") << QStringList() << "cadastro" << false
                                        << QVariantMap { { "Codigo", 1 }, { "Valor2", "2.000,00" },
                                               { "Importancia", "Dois Mil Reais." } }
                                        << QString() << "Importancia" << QVariant("Dois Mil Reais.");
    // A promissory note due on day 31 of month 02 of 2024. The rows below vary the day and add the
    // due date in words.
    const QVariantMap note { { "Codigo", 1 }, { "Valor", "10,00" }, { "Ou", "Dez Reais." }, { "Dia", 31 },
        { "Mes", "02" }, { "Ano", 2024 } };
    // February has no 31st, so the date is refused and Dia is blamed.
    row("note: due 31/02 without words") << QStringList() << "BD_NP" << false << note << "Preencha data corretamente!"
                                         << "Dia" << QVariant();
    // 2024 is a leap year, so 29/02 is a real date. Aos carries that date in words from
    // words::dateInWords, and it is read back the same.
    row("note: due 29/02 with its words") << QStringList() << "BD_NP" << false
                                          << with(with(note, "Dia", 29), "Aos", words::dateInWords(QDate(2024, 2, 29)))
                                          << QString() << "Aos" << QVariant(words::dateInWords(QDate(2024, 2, 29)));

    // Service orders: 10 % of 30,00 is the limit.
    const QStringList order { "UPDATE configExt SET Desconto = 10",
        "INSERT INTO TOrdemServico (Codigo, OsOc, Andamento, Desconto, VrTotal, CPFCNPJ) "
        "VALUES (1, 'PV', 'EM ABERTO', 5, -5, '111')" };
    // The order has discount 5 and no item rows, so finishing it is refused with the discount
    // message and Desconto is blamed.
    row("order: finished with a discount above its items")
        << order << "TOrdemServico" << true << QVariantMap { { "Andamento", "FINALIZADO" } }
        << "Prezado Operador: Valor do Desconto não Permitido !"
        << "Desconto" << QVariant();
    // The added item links through the order's Chave with one unit at 50, giving the discount
    // something to be weighed against, and the same finish is then accepted.
    row("order: finished within the limit") << (QStringList(order)
        << "INSERT INTO tbitemsordem (CodVenda, Qtd, ValorUni) SELECT Chave, 1, 50 FROM TOrdemServico")
                                            << "TOrdemServico" << true << QVariantMap { { "Andamento", "FINALIZADO" } }
                                            << QString() << "Andamento" << QVariant("FINALIZADO");
    // An order already stored as finished, for the rows that edit it.
    const QStringList finished { "INSERT INTO TOrdemServico (Codigo, OsOc, Andamento, Desconto, CPFCNPJ) "
                                 "VALUES (1, 'PV', 'FINALIZADO', 0, '111')" };
    // Once an order is finished, changing its client's document is refused.
    row("order: finished, its client's CPF changed")
        << finished << "TOrdemServico" << true << QVariantMap { { "CPFCNPJ", "999" } }
        << "Registro já finalizada Não Possivel mais Alteração!"
        << "CPFCNPJ" << QVariant();
    // Changing a finished order's number is refused as well.
    row("order: finished, its number changed")
        << finished << "TOrdemServico" << true << QVariantMap { { "Codigo", 2000 } }
        << "Registro já finalizada Não Possivel mais Alteração!"
        << "Codigo" << QVariant();
    // Not every field is frozen on a finished order: a new DtOs is accepted and read back.
    row("order: finished, its payment received")
        << finished << "TOrdemServico" << true << QVariantMap { { "DtOs", QDate(2024, 3, 1) } } << QString() << "DtOs"
        << QVariant(QDate(2024, 3, 1));
    // A thirteen-digit barcode typed as a quantity is outside the ±99.999 quantity range.
    row("order item: a barcode for a quantity")
        << QStringList() << "tbitemsordem" << false << QVariantMap { { "CodVenda", 1 }, { "Qtd", 7891234567895.0 } }
        << quantity << "Qtd" << QVariant();
    // A negative quantity within range is accepted, so a return is stored as -2.
    row("order item: a return") << QStringList() << "tbitemsordem" << false
                                << QVariantMap { { "CodVenda", 1 }, { "Qtd", -2 }, { "ValorUni", 10 } } << QString()
                                << "Qtd" << QVariant(-2.0);

    // Counter sales.
    row("sale: a barcode for the amount received")
        << QStringList() << "tbVendas" << false << QVariantMap { { "CodVenda", 1 }, { "VrRecebido", 7891234567895.0 } }
        << money << "VrRecebido" << QVariant();
    // Counter sale items keep the same quantity range as order items.
    row("sale item: a barcode for a quantity")
        << QStringList() << "tbItems" << false << QVariantMap { { "Link", 1 }, { "Qtd", 7891234567895.0 } } << quantity
        << "Qtd" << QVariant();
}

void TestRecordRules::everyPost()
{
    QFETCH(QStringList, given);
    QFETCH(QString, table);
    QFETCH(bool, edit);
    QFETCH(QVariantMap, values);
    QFETCH(QString, refusal);
    QFETCH(QString, field);
    QFETCH(QVariant, stored);

    // A new database and prompt for every row, so no row sees records or messages left by another.
    TestDatabase tdb;
    ScriptedPrompt prompt;
    // Each setup statement must succeed, and its error is printed if one fails, so a broken setup
    // is not mistaken for a rule.
    for (const QString& statement : given) {
        const sql::Result r = sql::exec(tdb.db(), statement);
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
    const QString all = QStringLiteral("SELECT * FROM %1").arg(table);
    // The rows held before the post. A refused post must leave exactly these.
    const QList<QVariantList> before = sql::select(tdb.db(), all).rows;

    Table t(tdb.db(), table);
    QVERIFY(t.open());
    // The spy is attached before the post, so it counts only refusals from this post.
    QSignalSpy refused(&t, &Table::postRefused);
    // Edit rows act on the first stored record, and the setup of each such row leaves that record
    // as the one meant.
    QVERIFY(edit ? t.first() && t.edit() : t.insert());
    // Every setValue must succeed, so a refusal can only come from post and its rules.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        QVERIFY2(t.setValue(it.key(), it.value()), qPrintable(t.errorText()));
    const bool posted = t.post();

    if (!refusal.isEmpty()) {
        QVERIFY(!posted);
        // On failure the whole last message is printed, to show which rule spoke instead.
        QVERIFY2(prompt.lastMessage().contains(refusal), qPrintable(prompt.lastMessage()));
        QCOMPARE(refused.size(), 1);
        // The first argument of postRefused is the blamed field's name.
        QCOMPARE(refused.first().first().toString(), field);
        // Nothing stored, and the record stays as typed.
        QCOMPARE(sql::select(tdb.db(), all).rows, before);
        // The refused record stays in insert or edit so the user can correct it, and it is not
        // dropped back to Browse.
        QVERIFY(t.state() != Table::State::Browse);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // Text values must read back exactly as typed. Others are compared only by nullness,
            // since the cursor may hold them in another numeric form.
            if (it.value().typeId() == QMetaType::QString)
                QCOMPARE(t.text(it.key()), it.value().toString());
            else
                QCOMPARE(t.value(it.key()).isNull(), it.value().isNull());
        }
        return;
    }
    // When a post that should pass is refused, the prompt's message is printed to show why.
    QVERIFY2(posted, qPrintable(prompt.lastMessage()));
    QCOMPARE(refused.size(), 0);
    // The table and the field named by the row are taken from the schema, so both must exist
    // there.
    const schema::TableDef& def = *schema::table(table);
    const schema::Field& f = *def.field(field);
    // Reads the field back straight from the database by the dialect's row key, bound to the
    // cursor's rowId, rather than trusting the cursor.
    const QVariant back = sql::select(tdb.db(),
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
            .arg(schema::quote(f.name), schema::quote(def.name), tdb.db().dialect().rowKey(def)),
        { t.rowId() })
                              .scalar();
    // The expected value goes through toStorage and back, like the stored one, so 33.335 or a
    // QDate are compared in the form storage gives them.
    QCOMPARE(schema::fromStorage(f, back), schema::fromStorage(f, schema::toStorage(f, stored)));
}

QTEST_MAIN(TestRecordRules)
#include "tst_recordrules.moc"

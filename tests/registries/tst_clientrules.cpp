/*
 * Table-driven tests of client rules that need neither a database nor a window. The rules are:
 * building a mailto address, parsing a CEP lookup answer, building the CEP request address,
 * reading a period from two masked date boxes, and choosing which record-bar buttons are enabled.
 * Each _data slot lists named rows, and the matching slot fetches one row at a time and checks the
 * rule's output against it. QTEST_GUILESS_MAIN is enough since no widget is created.
 */
#include "registries/CepLookup.h"
#include "registries/ClientRules.h"
#include "widgets/RecordBar.h"

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

class TestClientRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mailtoKeepsEachFieldWhole_data();
    void mailtoKeepsEachFieldWhole();
    void cepAnswers_data();
    void cepAnswers();
    void cepRequest();
    void period_data();
    void period();
    void buttons_data();
    void buttons();
};

void TestClientRules::mailtoKeepsEachFieldWhole_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("name");
    // The rows put characters in the name that could end or add query fields (& and =), start a
    // query or fragment (? and #), or look like percent escapes, as well as non-ASCII letters.
    // Each must come back whole.
    QTest::newRow("plain") << "ana@loja.com.br"
                           << "ANA SILVA";
    QTest::newRow("ampersand and equals") << "joao+os@loja.com"
                                          << "JOAO & FILHOS&subject=X";
    QTest::newRow("question mark and hash") << "a@b.c"
                                            << "LOJA? #1 100%";
    QTest::newRow("accents") << "c@d.e"
                             << "CONCEIÇÃO";
}

void TestClientRules::mailtoKeepsEachFieldWhole()
{
    QFETCH(QString, email);
    QFETCH(QString, name);
    const QString address = clients::mailto(email, name);
    QVERIFY(address.startsWith(QStringLiteral("mailto:")));
    // What a mail program reads back from the address: the same three fields and nothing more.
    const QUrl url(address, QUrl::StrictMode);
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    QCOMPARE(url.path(QUrl::FullyDecoded), email);
    const QUrlQuery query(url);
    // Exactly subject and Body. A name containing "&subject=X" must stay inside Body and not add a
    // third item.
    QCOMPARE(query.queryItems().size(), 2);
    QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Ordem de Serviço"));
    // Body is the fixed greeting followed by the name, decoded back to the original text.
    QCOMPARE(query.queryItemValue(QStringLiteral("Body"), QUrl::FullyDecoded), QStringLiteral("Olâ Sr.(a) ") + name);
}

void TestClientRules::cepAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("hasAddress");
    QTest::addColumn<QString>("endereco");
    QTest::addColumn<QString>("bairro");
    QTest::addColumn<QString>("cidade");
    QTest::addColumn<QString>("uf");
    // parseAnswer reads a query-string body. The address joins tipo_logradouro and logradouro with
    // a space, so "Rua" and "da Aurora" give "Rua da Aurora".
    QTest::newRow("found") << QByteArray("resultado=1&uf=PE&cidade=Recife&bairro=Boa+Vista&tipo_logradouro=Rua"
                                         "&logradouro=da+Aurora")
                           << true << "Rua da Aurora"
                           << "Boa Vista"
                           << "Recife"
                           << "PE";
    // Keys match regardless of case. This row has no resultado key and still counts as an address.
    QTest::newRow("keys in any case") << QByteArray("UF=SP&Cidade=Santos&BAIRRO=Gonzaga&Tipo_Logradouro=Avenida"
                                                    "&LogRadouro=Ana+Costa")
                                      << true << "Avenida Ana Costa"
                                      << "Gonzaga"
                                      << "Santos"
                                      << "SP";
    // The UTF-8 escapes here and the Latin-1 escapes in the next row must decode to the same text.
    QTest::newRow("utf-8 accents") << QByteArray("uf=SP&cidade=S%C3%A3o+Paulo&bairro=Consola%C3%A7%C3%A3o"
                                                 "&tipo_logradouro=Pra%C3%A7a&logradouro=da+S%C3%A9")
                                   << true << "Praça da Sé"
                                   << "Consolação"
                                   << "São Paulo"
                                   << "SP";
    QTest::newRow("latin-1 accents") << QByteArray("uf=SP&cidade=S%E3o+Paulo&bairro=Consola%E7%E3o"
                                                   "&tipo_logradouro=Pra%E7a&logradouro=da+S%E9")
                                     << true << "Praça da Sé"
                                     << "Consolação"
                                     << "São Paulo"
                                     << "SP";
    // %26 and %3D are decoded only after the fields are split, so they stay inside logradouro.
    QTest::newRow("encoded ampersand stays in its value")
        << QByteArray("uf=RJ&cidade=Rio+de+Janeiro&bairro=Centro&tipo_logradouro=Rua&logradouro=A+%26+B%3D1") << true
        << "Rua A & B=1"
        << "Centro"
        << "Rio de Janeiro"
        << "RJ";
    // With resultado=2 the street parts are empty, but the city and state still make it an
    // address.
    QTest::newRow("city only") << QByteArray("resultado=2&uf=RR&cidade=Caracara%ED&bairro=&tipo_logradouro="
                                             "&logradouro=")
                               << true << ""
                               << ""
                               << "Caracaraí"
                               << "RR";
    // resultado=0 means no address, and all fields stay empty.
    QTest::newRow("unknown cep") << QByteArray("resultado=0&resultado_txt=cep+n%E3o+encontrado&uf=&cidade=&bairro="
                                               "&tipo_logradouro=&logradouro=")
                                 << false << ""
                                 << ""
                                 << ""
                                 << "";
    // A body that is not a query string, or an empty one, gives no address and empty fields.
    QTest::newRow("error page") << QByteArray("<html><body>500 Internal Server Error</body></html>") << false << ""
                                << ""
                                << ""
                                << "";
    QTest::newRow("empty") << QByteArray() << false << ""
                           << ""
                           << ""
                           << "";
}

void TestClientRules::cepAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, hasAddress);
    const cep::Address a = cep::parseAnswer(answer);
    QCOMPARE(a.hasAddress, hasAddress);
    QTEST(a.endereco, "endereco");
    QTEST(a.bairro, "bairro");
    QTEST(a.cidade, "cidade");
    QTEST(a.uf, "uf");
}

void TestClientRules::cepRequest()
{
    // A base ending in "/" gets web_cep.php appended, while a base that already names web_cep.php
    // is kept as given. Both receive cep and formato=query_string.
    QCOMPARE(cep::requestUrl(QStringLiteral("http://cep.exemplo.com.br/"), QStringLiteral("50050-000")).toString(),
        QStringLiteral("http://cep.exemplo.com.br/web_cep.php?cep=50050-000&formato=query_string"));
    QCOMPARE(cep::requestUrl(QStringLiteral("http://h:81/x/web_cep.php"), QStringLiteral("50050-000")).toString(),
        QStringLiteral("http://h:81/x/web_cep.php?cep=50050-000&formato=query_string"));
    // Whatever reaches the box cannot add keys to the request.
    const QUrl odd = cep::requestUrl(QStringLiteral("http://h/"), QStringLiteral("1&formato=x"));
    // The "&" in the cep is encoded, so the query still holds only cep and formato, and cep
    // decodes back to the full text.
    QCOMPARE(QUrlQuery(odd).queryItems().size(), 2);
    QCOMPARE(QUrlQuery(odd).queryItemValue(QStringLiteral("cep"), QUrl::FullyDecoded), QStringLiteral("1&formato=x"));
}

void TestClientRules::period_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("given");
    QTest::addColumn<bool>("error");
    // Dates are day/month/year. "__/__/____" is the mask with nothing typed.
    QTest::newRow("both") << "01/02/2024"
                          << "29/02/2024" << true << false;
    QTest::newRow("first empty") << "__/__/____"
                                 << "29/02/2024" << false << false;
    QTest::newRow("second empty") << "01/02/2024"
                                  << "" << false << false;
    // If either box is empty there is no period and no error, even when the other box holds an
    // impossible date such as 31/02.
    QTest::newRow("empty wins over wrong") << "31/02/2024"
                                           << "" << false << false;
    // Both boxes filled but one date impossible gives an error and no period.
    QTest::newRow("no such day") << "31/02/2024"
                                 << "01/03/2024" << false << true;
}

void TestClientRules::period()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, given);
    QFETCH(bool, error);
    const clients::PeriodResult r = clients::readPeriod(from, to);
    QCOMPARE(r.period.has_value(), given);
    QCOMPARE(!r.error.isEmpty(), error);
    if (given) {
        // Each given row covers February 2024, a leap year, so the 29th is valid.
        QCOMPARE(r.period->from, QDate(2024, 2, 1));
        QCOMPARE(r.period->to, QDate(2024, 2, 29));
    }
}

void TestClientRules::buttons_data()
{
    using S = Table::State;
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("mayDelete");
    QTest::addColumn<QString>("enabled"); // first prior next last insert post cancel remove, as 0/1
    // Browse at the first of three: first and prior are off, next and last are on, insert is on,
    // post and cancel are off, and remove is on only because mayDelete is true.
    QTest::newRow("first of three") << int(S::Browse) << 0 << 3 << true << "00111001";
    QTest::newRow("middle") << int(S::Browse) << 1 << 3 << false << "11111000";
    QTest::newRow("last") << int(S::Browse) << 2 << 3 << true << "11001001";
    // One record is both first and last, so every move is off. An empty table gets the same result
    // from recNo -1.
    QTest::newRow("only one") << int(S::Browse) << 0 << 1 << false << "00001000";
    QTest::newRow("empty") << int(S::Browse) << -1 << 0 << false << "00001000";
    // While inserting or editing, only post and cancel are on, plus remove when mayDelete allows
    // it during an edit. A closed table enables nothing, whatever mayDelete is.
    QTest::newRow("inserting") << int(S::Insert) << 2 << 3 << false << "00000110";
    QTest::newRow("editing, administrator") << int(S::Edit) << 1 << 3 << true << "00000111";
    QTest::newRow("closed") << int(S::Inactive) << -1 << 0 << true << "00000000";
}

void TestClientRules::buttons()
{
    QFETCH(int, state);
    QFETCH(int, recNo);
    QFETCH(int, count);
    QFETCH(bool, mayDelete);
    QFETCH(QString, enabled);
    // The bar is told where the cursor stands, not how many records there are.
    const RecordPlace place { count > 0 && recNo >= 0, recNo <= 0, recNo >= count - 1 };
    const RecordButtons b = recordButtons(Table::State(state), place, mayDelete);
    // Each bool is appended as a 0 or 1 digit in the data column's order, so a mismatch shows
    // which button differs.
    const QString got = QString::number(b.first) + QString::number(b.prior) + QString::number(b.next)
        + QString::number(b.last) + QString::number(b.insert) + QString::number(b.post) + QString::number(b.cancel)
        + QString::number(b.remove);
    QCOMPARE(got, enabled);
}

QTEST_GUILESS_MAIN(TestClientRules)
#include "tst_clientrules.moc"

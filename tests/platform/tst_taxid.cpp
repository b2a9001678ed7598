/*
 * Data-driven checks of the taxid helpers: bare strips what people type around a CPF or CNPJ,
 * validCnpj and validCpf judge that bare form, cnpjCheckDigits computes the two check digits from
 * twelve characters, comparable gives the form used to match a number found in free text, and
 * checkDigitQuestion builds the question asked before keeping a number whose check digits fail.
 * Each slot reads the rows of its _data twin through QFETCH, so a new case is one more newRow
 * line.
 */
#include "platform/TaxId.h"

#include <QTest>

class TestTaxId : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cnpj_data();
    void cnpj();
    void checkDigits_data();
    void checkDigits();
    void cpf_data();
    void cpf();
    void comparable_data();
    void comparable();
    void checkDigitQuestion_data();
    void checkDigitQuestion();
};

void TestTaxId::cnpj_data()
{
    // typed is the user's text, bare what taxid::bare must make of it, valid what validCnpj says
    // of that bare form.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("bare");
    QTest::addColumn<bool>("valid");
    // The tax authority's own example of a CNPJ with letters.
    QTest::newRow("letters, punctuated") << "12.ABC.345/01DE-35"
                                         << "12ABC34501DE35" << true;
    // bare upper-cases letters, so typing in lower case still yields the valid number.
    QTest::newRow("letters typed in small") << "12abc34501de35"
                                            << "12ABC34501DE35" << true;
    QTest::newRow("letters, spaces") << " 12 ABC 345 01DE 35 "
                                     << "12ABC34501DE35" << true;
    QTest::newRow("letters, second digit off") << "12ABC34501DE36"
                                               << "12ABC34501DE36" << false;
    // Both check digits right but in the wrong order fail, so their position matters, not just the
    // pair.
    QTest::newRow("letters, digits swapped") << "12ABC34501DE53"
                                             << "12ABC34501DE53" << false;
    QTest::newRow("letters, a letter changed") << "12ABD34501DE35"
                                               << "12ABD34501DE35" << false;
    // Letters are accepted only in the first twelve places; a check digit must be a digit.
    QTest::newRow("letter as a check digit") << "12ABC34501DE3A"
                                             << "12ABC34501DE3A" << false;
    // bare keeps a non-ASCII letter as typed; only validCnpj refuses it.
    QTest::newRow("accented letter") << "12ÁBC34501DE35"
                                     << "12ÁBC34501DE35" << false;
    QTest::newRow("digits, punctuated") << "11.222.333/0001-81"
                                        << "11222333000181" << true;
    QTest::newRow("digits, bare") << "11222333000181"
                                  << "11222333000181" << true;
    QTest::newRow("digits, first digit off") << "11222333000191"
                                             << "11222333000191" << false;
    // All zeros give check digits 00 by the same remainder rule as the row in checkDigits_data, so
    // validCnpj refuses it on a rule of its own.
    QTest::newRow("all zeros") << "00.000.000/0000-00"
                               << "00000000000000" << false;
    // Thirteen and fifteen characters both fail: the bare form must be exactly fourteen long.
    QTest::newRow("one short") << "1222333000181"
                               << "1222333000181" << false;
    QTest::newRow("one long") << "112223330001810"
                              << "112223330001810" << false;
}

void TestTaxId::cnpj()
{
    QFETCH(QString, typed);
    QFETCH(QString, bare);
    QFETCH(bool, valid);
    // Comparing bare first tells a stripping fault apart from a validity fault.
    QCOMPARE(taxid::bare(typed), bare);
    QCOMPARE(taxid::validCnpj(taxid::bare(typed)), valid);
}

void TestTaxId::checkDigits_data()
{
    // digits is the expected pair, or empty when cnpjCheckDigits rejects its input.
    QTest::addColumn<QString>("first12");
    QTest::addColumn<QString>("digits");
    QTest::newRow("letters") << "12ABC34501DE"
                             << "35";
    QTest::newRow("digits") << "112223330001"
                            << "81";
    // With the CNPJ weights the last three places carry 4, 3, 2: 1·4 + 9·3 + 1·2 = 33, and 33 mod
    // 11 = 0, under 2, so the first digit is 0; the second pass weighs 1, 9, 1, 0 by 5, 4, 3, 2,
    // giving 44, again 0 mod 11.
    QTest::newRow("remainder under 2 gives 0") << "000000000191"
                                               << "00";
    // Unlike validCnpj behind bare, cnpjCheckDigits expects already cleaned upper-case input and
    // answers anything else with an empty result.
    QTest::newRow("small letter is not a CNPJ character") << "12abc34501de"
                                                          << "";
    QTest::newRow("punctuation is not either") << "12.ABC.34501"
                                               << "";
    QTest::newRow("too short") << "12ABC34501D"
                               << "";
}

void TestTaxId::checkDigits()
{
    QFETCH(QString, first12);
    QFETCH(QString, digits);
    QCOMPARE(taxid::cnpjCheckDigits(first12), digits);
}

void TestTaxId::cpf_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::newRow("punctuated") << "529.982.247-25" << true;
    QTest::newRow("bare") << "52998224725" << true;
    QTest::newRow("last digit off") << "529.982.247-26" << false;
    // Eleven ones pass the mod-11 check (sums 54 and 65 both leave 10, giving digits 11 − 10 = 1),
    // so validCpf refuses repeated digits separately.
    QTest::newRow("all the same") << "111.111.111-11" << false;
    // bare keeps letters, so a CPF with a letter reaches validCpf and is refused there.
    QTest::newRow("a letter") << "52998224A25" << false;
}

void TestTaxId::cpf()
{
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QCOMPARE(taxid::validCpf(taxid::bare(typed)), valid);
}

void TestTaxId::comparable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("form");
    QTest::newRow("digits, punctuated") << "11.222.333/0001-81"
                                        << "11222333000181";
    QTest::newRow("digits with a word") << "CNPJ 11.222.333/0001-81"
                                        << "11222333000181";
    QTest::newRow("letters, punctuated") << "12.abc.345/01de-35"
                                         << "12ABC34501DE35";
    QTest::newRow("cpf") << "529.982.247-25"
                         << "52998224725";
    // Its digits alone would be a CPF's eleven: the letters keep the two apart.
    QTest::newRow("letters are not dropped") << "12ABC34501DE35"
                                             << "12ABC34501DE35";
}

void TestTaxId::comparable()
{
    QFETCH(QString, text);
    QFETCH(QString, form);
    QCOMPARE(taxid::comparable(text), form);
}

void TestTaxId::checkDigitQuestion_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("question"); // empty: stored without a question
    const QString ask = QStringLiteral(" inválido. Gravar assim mesmo?");
    QTest::newRow("CPF valid, punctuated") << "529.982.247-25" << QString();
    QTest::newRow("CPF valid, bare") << "52998224725" << QString();
    QTest::newRow("CPF all the same") << "111.111.111-11"
                                      << "CPF 111.111.111-11" + ask;
    // Whatever was typed, the question shows the number in the mask of its kind.
    QTest::newRow("CPF bare, last digit off, named punctuated") << "52998224726"
                                                                << "CPF 529.982.247-26" + ask;
    QTest::newRow("CPF two digits swapped") << "529.982.274-25"
                                            << "CPF 529.982.274-25" + ask;
    QTest::newRow("CNPJ valid") << "11.222.333/0001-81" << QString();
    QTest::newRow("CNPJ bare, first check digit off") << "11222333000191"
                                                      << "CNPJ 11.222.333/0001-91" + ask;
    QTest::newRow("CNPJ all zeros") << "00.000.000/0000-00"
                                    << "CNPJ 00.000.000/0000-00" + ask;
    // Lengths other than eleven and fourteen get the CPF/CNPJ label and the text trimmed but
    // otherwise as typed, without a mask.
    QTest::newRow("a digit short of a CPF") << "529.982.247-2"
                                            << "CPF/CNPJ 529.982.247-2" + ask;
    QTest::newRow("a digit more than a CNPJ") << " 112223330001810 "
                                              << "CPF/CNPJ 112223330001810" + ask;
    // Texts of old paper that are no number at all, and CNPJs with letters (refused elsewhere).
    QTest::newRow("ISENTO") << "ISENTO" << QString();
    // A leading word turns even an invalid CPF into text that is stored without asking.
    QTest::newRow("a word with the number") << "CPF 111.111.111-11" << QString();
    QTest::newRow("CNPJ with letters, digits off") << "12.ABC.345/01DE-36" << QString();
    QTest::newRow("empty") << "" << QString();
    // Punctuation alone counts as empty text, not as a number too short.
    QTest::newRow("an empty mask") << "..-" << QString();
}

void TestTaxId::checkDigitQuestion()
{
    QFETCH(QString, typed);
    QFETCH(QString, question);
    // An empty optional means no question; value_or turns it into the empty string the rows use.
    QCOMPARE(taxid::checkDigitQuestion(typed).value_or(QString()), question);
}

QTEST_MAIN(TestTaxId)
#include "tst_taxid.moc"

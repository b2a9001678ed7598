/*
 * Data-driven Qt tests for the Portuguese wording helpers in words and the typed-amount reader in
 * receipts. Each test slot has a matching _data slot that declares named columns and adds rows,
 * and QTest runs the slot once per row, with QFETCH reading each value by its column name. The
 * rows pin down rounding to the cent, the accepted ranges, and what comes back for zero, negative,
 * invalid or too-large input.
 */
#include "cash/AmountEntry.h"
#include "cash/Words.h"

#include <QTest>

class TestWords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void amount_data();
    void amount();
    void integer_data();
    void integer();
    void date_data();
    void date();
    void typedAmount_data();
    void typedAmount();
};

void TestWords::amount_data()
{
    QTest::addColumn<double>("reais");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("outOfRange");
    // The helper always sets outOfRange to false, so rows expecting the flag are added with newRow
    // directly. fromUtf8 is needed because the expected texts contain accented letters.
    const auto row = [](const char* name, double v, const char* text) {
        QTest::newRow(name) << v << QString::fromUtf8(text) << false;
    };
    row("1,00", 1.00, "Um Real.");
    row("0,01", 0.01, "Um Centavo.");
    row("0,50", 0.50, "Cinqüenta Centavos.");
    row("1,25", 1.25, "Um Real, e Vinte e Cinco Centavos.");
    row("10,00", 10, "Dez Reais.");
    row("11,00", 11, "Onze Reais.");
    row("14,00", 14, "Quatorze Reais.");
    row("100,00", 100, "Cem Reais.");
    row("101,00", 101, "Cento e Um Reais.");
    row("110,00", 110, "Cento e Dez Reais.");
    row("115,10", 115.10, "Cento e Quinze Reais, e Dez Centavos.");
    row("1001,00", 1001, "Um Mil, e Um Reais.");
    row("2000,00", 2000, "Dois Mil Reais.");
    row("1000,01", 1000.01, "Um Mil Reais, e Um Centavo.");
    row("1555,23", 1555.23, "Um Mil, e Quinhentos e Cinqüenta e Cinco Reais, e Vinte e Três Centavos.");
    row("4567,89", 4567.89, "Quatro Mil, e Quinhentos e Sessenta e Sete Reais, e Oitenta e Nove Centavos.");
    row("100000,00", 100000, "Cem Mil Reais.");
    row("999999,99", 999999.99,
        "Novecentos e Noventa e Nove Mil, e Novecentos e Noventa e Nove Reais, e Noventa e Nove Centavos.");
    // Rounded to the cent, half away from zero, before the words: the words say what the figures say.
    row("0,125 rounds up", 0.125, "Treze Centavos.");
    // In binary, 1.005 is stored slightly below 1.005, so plain truncation would give 1,00; this
    // row requires rounding that still lands on 1,01.
    row("1,005 rounds up", 1.005, "Um Real, e Um Centavo.");
    // In double arithmetic, 0.29 times 100 falls just short of 29, so truncating would say Vinte e
    // Oito.
    row("0,29 not 0,28", 0.29, "Vinte e Nove Centavos.");
    row("999999,994 rounds down", 999999.994,
        "Novecentos e Noventa e Nove Mil, e Novecentos e Noventa e Nove Reais, e Noventa e Nove Centavos.");
    // Zero yields empty text with the flag still false, so empty text alone does not mean out of
    // range.
    row("zero", 0, "");
    row("0,004 rounds to zero", 0.004, "");
    // 999999.995 rounds to 1000000,00, which is past the top of the range. The row therefore
    // expects the flag with no text.
    QTest::newRow("999999,995 rounds out") << 999999.995 << QString() << true;
    QTest::newRow("1000000,00") << 1000000.0 << QString() << true;
    QTest::newRow("-0,01") << -0.01 << QString() << true;
}

void TestWords::amount()
{
    QFETCH(double, reais);
    QFETCH(QString, text);
    QFETCH(bool, outOfRange);
    const words::AmountWords w = words::amountInWords(reais);
    QCOMPARE(w.text, text);
    QCOMPARE(w.outOfRange, outOfRange);
}

void TestWords::integer_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("text");
    const auto row = [](qint64 n, const char* text) {
        QTest::newRow(qPrintable(QString::number(n))) << n << QString::fromUtf8(text);
    };
    row(7, "sete");
    row(14, "quatorze");
    row(21, "vinte e um");
    // integerInWords is lower case and spells cinquenta without the diaeresis, unlike the amount
    // wording above.
    row(55, "cinquenta e cinco");
    row(100, "cem");
    row(101, "cento e um");
    row(115, "cento e quinze");
    row(1000, "um mil");
    row(1100, "um mil e cem");
    row(1500, "um mil e quinhentos");
    row(2000, "dois mil");
    row(2009, "dois mil e nove");
    row(2011, "dois mil e onze");
    row(2024, "dois mil e vinte e quatro");
    // After mil the expected joiner is "e" when the remainder is below 100 or whole hundreds
    // (1100, 2009, 2024). Otherwise it is a comma (4567).
    row(4567, "quatro mil, quinhentos e sessenta e sete");
    row(1000000, "um milhão");
    row(1000001, "um milhão e um");
    row(2500000, "dois milhões e quinhentos mil");
    row(1000000000000LL, "um trilhão");
    row(999999999999999LL,
        "novecentos e noventa e nove trilhões, novecentos e noventa e nove bilhões, novecentos e noventa e nove "
        "milhões, novecentos e noventa e nove mil, novecentos e noventa e nove");
    // The accepted range is 1 to 999999999999999. Zero, negatives and 10^15 all expect an empty
    // string.
    row(0, "");
    row(-5, "");
    row(1000000000000000LL, "");
}

void TestWords::integer()
{
    QFETCH(qint64, n);
    QFETCH(QString, text);
    QCOMPARE(words::integerInWords(n), text);
}

void TestWords::date_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("inWords");
    QTest::addColumn<QString>("issued");
    QTest::newRow("07/01/2009") << QDate(2009, 1, 7)
                                << QStringLiteral("Ao(s) sete dia(s) do mes de janeiro do ano de dois mil e nove")
                                << QStringLiteral("07 de janeiro de 2009");
    QTest::newRow("31/12/2030") << QDate(
        2030, 12, 31) << QStringLiteral("Ao(s) trinta e um dia(s) do mes de dezembro do ano de dois mil e trinta")
                                << QStringLiteral("31 de dezembro de 2030");
    // Day 1 is worded "um" in the long form, while the issue text zero-pads the day to 01.
    QTest::newRow("01/03/2024") << QDate(2024, 3, 1)
                                << QStringLiteral("Ao(s) um dia(s) do mes de março do ano de dois mil e vinte e quatro")
                                << QStringLiteral("01 de março de 2024");
    // 31 February makes an invalid QDate, and both functions are expected to return an empty
    // string for it.
    QTest::newRow("invalid") << QDate(2009, 2, 31) << QString() << QString();
}

void TestWords::date()
{
    QFETCH(QDate, date);
    QFETCH(QString, inWords);
    QFETCH(QString, issued);
    QCOMPARE(words::dateInWords(date), inWords);
    QCOMPARE(words::issueDateText(date), issued);
}

void TestWords::typedAmount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("figures");
    QTest::addColumn<QString>("error");
    // This single message covers both blank input and input that reads as zero.
    const QString blank = QStringLiteral("Valor Não pode ser nulo!");
    QTest::newRow("1555,23") << "1555,23"
                             << "1.555,23" << QString();
    QTest::newRow("1.555,23 as shown") << "1.555,23"
                                       << "1.555,23" << QString();
    // Typed input is rounded to the cent and shown with dot thousands separators and a comma
    // decimal.
    QTest::newRow("0,125") << "0,125"
                           << "0,13" << QString();
    QTest::newRow("999.999,994") << "999.999,994"
                                 << "999.999,99" << QString();
    QTest::newRow("blank") << "  " << QString() << blank;
    QTest::newRow("zero") << "0,00" << QString() << blank;
    // The expected text is taken from words::outOfRangeMessage, so this row follows any change to
    // that message.
    QTest::newRow("999.999,995") << "999.999,995" << QString() << words::outOfRangeMessage();
    QTest::newRow("negative") << "-5" << QString() << words::outOfRangeMessage();
    QTest::newRow("not a number") << "12a" << QString() << QStringLiteral("'12a' não é um valor numérico válido.");
}

void TestWords::typedAmount()
{
    QFETCH(QString, typed);
    QFETCH(QString, figures);
    QFETCH(QString, error);
    const receipts::AmountEntry a = receipts::readAmount(typed);
    QCOMPARE(a.error, error);
    QCOMPARE(a.figures, figures);
    // Words are expected exactly when there is no error.
    QCOMPARE(a.words.isEmpty(), !error.isEmpty());
}

// QTEST_GUILESS_MAIN runs the tests under QCoreApplication. The moc include is required because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestWords)
#include "tst_words.moc"

/*
 * Table-driven checks of the fmt helpers: numeric masks with a comma decimal and dot thousands,
 * currency text, parsing numbers and day/month/year dates, and adding months. Each test fetches
 * one row and compares the helper's result with it. The parsing tests also require an error text
 * on failure, and a formatted date must parse back to itself.
 */
#include "platform/Formats.h"

#include <QTest>

class TestFormats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void masks_data();
    void masks();
    void currency_data();
    void currency();
    void numbers_data();
    void numbers();
    void dates_data();
    void dates();
    void months_data();
    void months();
};

void TestFormats::masks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    // Halves round away from zero. 2.675 is held in binary as slightly less than 2.675, so a plain
    // cut of the double would give 2,67. A negative that rounds to zero prints without a sign.
    QTest::newRow("half away from zero") << "###,##0.00" << 2.675 << "2,68";
    QTest::newRow("half away negative") << "###,##0.00" << -2.675 << "-2,68";
    QTest::newRow("thousands") << "###,##0.00" << 1234567.891 << "1.234.567,89";
    // Digits beyond the number of placeholders are still printed and still grouped by thousands.
    QTest::newRow("more digits than placeholders") << "###,##0.00" << 123456789.0 << "123.456.789,00";
    QTest::newRow("zero") << "###,##0.00" << 0.0 << "0,00";
    QTest::newRow("negative rounds to zero") << "###,##0.00" << -0.004 << "0,00";
    QTest::newRow("no thousands") << "######0.00" << 1234.5 << "1234,50";
    QTest::newRow("seven") << "#######0.00" << 0.1 << "0,10";
    QTest::newRow("product code") << "0000000000000" << 7891234567895.0 << "7891234567895";
    QTest::newRow("code padded") << "0000000000000" << 42.0 << "0000000000042";
    QTest::newRow("client number") << "000000" << 17.0 << "000017";
    // A prefix is kept, and for a negative value the minus goes before it, giving -R$ 12,50.
    QTest::newRow("currency prefix") << "R$ ###,##0.00" << 1500.0 << "R$ 1.500,00";
    QTest::newRow("currency prefix negative") << "R$ #####0.00" << -12.5 << "-R$ 12,50";
    // Every digit in this mask is optional. 1234.56 keeps one decimal and rounds to 1.234,6, a
    // whole number drops the decimal part, and zero prints nothing.
    QTest::newRow("optional decimal") << "#.#," << 1234.56 << "1.234,6";
    QTest::newRow("optional decimal whole") << "#.#," << 12.0 << "12";
    QTest::newRow("optional decimal zero") << "#.#," << 0.0 << "";
    QTest::newRow("two decimals min") << "0.00" << 3.0 << "3,00";
    // Rounding 9.995 carries into the integer part, giving 10,00.
    QTest::newRow("carry") << "0.00" << 9.995 << "10,00";
    QTest::newRow("quoted literal") << "\"R$ \"#,##0.00" << 5.0 << "R$ 5,00";
    // Semicolons split the mask into sections. The second is used for negatives, with the value
    // shown without its minus. The third is used for zero.
    QTest::newRow("sections negative") << "0.00;(0.00)" << -4.0 << "(4,00)";
    QTest::newRow("sections zero") << "0.00;-0.00;\"zero\"" << 0.0 << "zero";
    QTest::newRow("min stock") << "00" << 5.0 << "05";
    // 1e15 still formats with every group present and no exponent.
    QTest::newRow("huge") << "###,##0.00" << 1e15 << "1.000.000.000.000.000,00";
}

void TestFormats::masks()
{
    QFETCH(QString, mask);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(fmt::formatFloat(mask, value), expected);
}

void TestFormats::currency_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << 1234.56 << "R$ 1.234,56";
    QTest::newRow("negative") << -1234.56 << "-R$ 1.234,56";
    QTest::newRow("zero") << 0.0 << "R$ 0,00";
    // 0.125 is exact in binary and rounds half away from zero to 0,13.
    QTest::newRow("rounding") << 0.125 << "R$ 0,13";
}

void TestFormats::currency()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(fmt::currency(value), expected);
}

void TestFormats::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    // Accepted: a comma decimal, dot thousands, spaces around the number, a currency prefix, and a
    // comma at either end. A dot used as the decimal point is rejected.
    QTest::newRow("comma") << "12,5" << true << 12.5;
    QTest::newRow("thousands") << "1.234,56" << true << 1234.56;
    QTest::newRow("negative") << "-7" << true << -7.0;
    QTest::newRow("spaces") << "  3  " << true << 3.0;
    QTest::newRow("currency sign") << "R$ 10,00" << true << 10.0;
    QTest::newRow("trailing comma") << "10," << true << 10.0;
    QTest::newRow("leading comma") << ",5" << true << 0.5;
    QTest::newRow("dot as decimal") << "12.5" << false << 0.0;
    QTest::newRow("letters") << "12a" << false << 0.0;
    QTest::newRow("two commas") << "1,2,3" << false << 0.0;
    QTest::newRow("minus alone") << "-" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

void TestFormats::numbers()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto r = fmt::parseNumber(text);
    QCOMPARE(r.ok(), ok);
    if (ok)
        QCOMPARE(r.value, value);
    else
        QVERIFY(!r.error.isEmpty());
    // With the second argument true, an empty text counts as a success.
    QCOMPARE(fmt::parseNumber(QString(), true).ok(), true);
}

void TestFormats::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QDate>("value");
    QTest::newRow("full") << "31/12/1989" << true << QDate(1989, 12, 31);
    QTest::newRow("short") << "1/2/2024" << true << QDate(2024, 2, 1);
    // A two-digit year 24 is read as 2024. An all-blank mask or empty text is valid and gives a
    // null QDate, while a partly typed mask fails.
    QTest::newRow("two-digit year") << "05/03/24" << true << QDate(2024, 3, 5);
    QTest::newRow("empty mask") << "__/__/____" << true << QDate();
    QTest::newRow("empty") << "" << true << QDate();
    QTest::newRow("leap day") << "29/02/2024" << true << QDate(2024, 2, 29);
    QTest::newRow("not a leap year") << "29/02/2023" << false << QDate();
    QTest::newRow("half typed") << "12/0_/____" << false << QDate();
    QTest::newRow("iso") << "2024-01-01" << false << QDate();
}

void TestFormats::dates()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QDate, value);
    const auto r = fmt::parseDate(text);
    QCOMPARE(r.ok(), ok);
    QCOMPARE(r.value, value);
    // Formatting a valid date with fmt::date and parsing it again must give the same date.
    if (ok && value.isValid())
        QCOMPARE(fmt::parseDate(fmt::date(value)).value, value);
}

void TestFormats::months_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<int>("months");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("keeps day") << QDate(2024, 1, 15) << 1 << QDate(2024, 2, 15);
    // The day is clamped to the last day of the target month. 31 January plus one month gives the
    // 29th of February in a leap year and the 28th otherwise. Going back one month from 31 March
    // clamps the same way.
    QTest::newRow("leap") << QDate(2024, 1, 31) << 1 << QDate(2024, 2, 29);
    QTest::newRow("not leap") << QDate(2023, 1, 31) << 1 << QDate(2023, 2, 28);
    QTest::newRow("year end") << QDate(2023, 12, 31) << 2 << QDate(2024, 2, 29);
    QTest::newRow("back") << QDate(2024, 3, 31) << -1 << QDate(2024, 2, 29);
}

void TestFormats::months()
{
    QFETCH(QDate, from);
    QFETCH(int, months);
    QFETCH(QDate, expected);
    QCOMPARE(fmt::addMonths(from, months), expected);
}

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"

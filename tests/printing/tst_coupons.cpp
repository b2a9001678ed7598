/*
 * Tests of the coupon module, which turns a company, a sale, a service order or a delivery receipt
 * into the bytes sent to a receipt printer. Expected streams are assembled from the small builders
 * in the anonymous namespace (company block, item lines, totals, thanks, staff), each mirroring
 * one part of the printed layout: 50-column lines ended by CR LF, condensed print switched on by
 * SI and off by DC2, and a cut chosen by printer model. The column formatters and the encoder are
 * checked alone first, then whole coupons per model and code page, and finally a stream is decoded
 * as a printer would print it.
 */
#include "printing/Coupons.h"

#include <QRegularExpression>
#include <QTest>

#include <iconv.h>

// Expected streams are spelled out here from the printer's rules (pads, cuts, control bytes), not
// produced by the coupon module's own helpers.
namespace {

const QByteArray CRLF("\r\n");
// SI starts condensed print and DC2 ends it, as saleReadBackByAPrinter reads them; the totals
// switch to normal print for their amounts.
const QByteArray SI("\x0F");
const QByteArray DC2("\x12");
// The rule is 54 dashes, wider than the 50 columns of line50, and is never padded or cut.
const QByteArray RULE(54, '-');
// The byte 0xA8 is the encoder's Windows-1252 byte for ¨; wholeSaleCouponInEachCodePage swaps it
// for each page's own byte.
const QByteArray DECOR = QByteArray("@#$%") + '\xA8' + "&**&" + '\xA8' + "%%$$#" + '\xA8' + "%$#@!&%" + '\xA8'
    + "$#@!@#$#$%" + '\xA8' + "$@#@@$%$" + '\xA8' + "%$#@!$$!#";

// Pads on the right with spaces and never shortens, since coupon lines keep overlong text whole.
QByteArray pad(QByteArray text, int width)
{
    while (text.size() < width)
        text += ' ';
    return text;
}
QByteArray line50(const QByteArray& text) { return pad(text, 50) + CRLF; }

// A fixed moment keeps DATE_LINE identical in every expected stream.
const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 9));
const QByteArray DATE_LINE = "Data........: 05/03/2026 Hora: 14:07:09" + CRLF; // wider than its 30

coupon::Company company()
{
    return { QStringLiteral("ASSISTÊNCIA JOÃO"), QStringLiteral("RUA A, 10"), QStringLiteral("CENTRO"),
        QStringLiteral("CAMPINAS"), QStringLiteral("SP"), QStringLiteral("(19) 3333-4444"),
        QStringLiteral("(19) 99999-0000"), QStringLiteral("12.345.678/0001-90"), QStringLiteral("123.456") };
}

QByteArray companyBlock(bool boldName = false)
{
    // The name in encoded bytes: Ê and Ã as the single Windows-1252 bytes the encoder gives them
    // by default.
    const QByteArray name = QByteArray("ASSIST") + '\xCA' + "NCIA JO" + '\xC3' + 'O';
    // Only the model D sale asks for the bold form; the read-back test treats ESC E and ESC F as
    // bold on and off.
    return line50(boldName ? "\x1B"
                             "E"
                       + name
                       + "\x1B"
                         "F"
                           : name)
        + line50("RUA A, 10 - CENTRO")
        // 52 characters: a company line is never cut.
        + "CAMPINAS-SP - Fone: (19) 3333-4444 / (19) 99999-0000" + CRLF
        + line50("CNPJ:12.345.678/0001-90 - IE:123.456");
}

QList<coupon::Item> items()
{
    // Rows picked for edge cases: a description over 28 characters that wraps, a quantity too wide
    // for its 6-character column, an empty row before the first product, and a quantity without
    // description or price.
    return { { 2, QStringLiteral("CAPACITOR ELETROLITICO 1000UF 25V"), 1.5 }, { 9876.5, QStringLiteral("FIO"), 0.1 },
        { 0, QString(), 0 }, { 1, QString(), 0 } };
}

QByteArray itemLines()
{
    // Line totals are quantity times unit price: 2 × 1.50 = 3.00, 9876.5 × 0.10 = 987.65 and 1 × 0
    // = 0, so the sub-total is 990.65. The long description breaks at a word within 28 characters,
    // and its rest goes on a new line indented by the 6-character quantity column.
    return "2     " + pad("CAPACITOR ELETROLITICO", 28) + pad("R$ 1,50", 12) + "R$ 3,00" + CRLF + "      1000UF 25V"
        + CRLF // the rest of the description, under it
        + "9876, " + pad("FIO", 28) + pad("R$ 0,10", 12) + "R$ 987,65"
        + CRLF // quantity cut to 5
        // the blank row left before the first product prints nothing
        + "1     " + pad("", 28) + pad("R$ 0,00", 12) + "R$ 0,00" + CRLF; // a row with a quantity still prints
}

// Each label is condensed and padded to 36 before DC2 switches to normal print for the amount; the
// next line begins with SI to go condensed again.
QByteArray totals(const QByteArray& sub, const QByteArray& discount, const QByteArray& total)
{
    return SI + pad("SUB-TOTAL R$...:", 36) + DC2 + sub + CRLF + SI + pad("DESCONTO R$....:", 36) + DC2 + discount
        + CRLF + SI + pad("VALOR TOTAL R$.:", 36) + DC2 + total + CRLF;
}

QByteArray thanks() { return RULE + CRLF + line50("AGRADECEMOS A PREFERENCIA !") + RULE + CRLF + DECOR + CRLF; }

// Begins with SI because the totals before it leave the printer in normal print.
QByteArray staff() { return SI + RULE + CRLF + line50("TECNICO: PEDRO Atendente.: ANA"); }

coupon::ServiceOrder order(const QList<coupon::Item>& rows)
{
    // Discount 0 and total 480 are printed as given: the totals expect R$ 480,00 next to a
    // sub-total of 990,65, so the coupon does not recompute the total.
    return { QStringLiteral("000123"), QStringLiteral("MARIA"), rows, 0, 480, QStringLiteral("PEDRO"),
        QStringLiteral("ANA"), {} };
}

QByteArray orderHead()
{
    // The service order head puts an empty line between the client and the column heading.
    return SI + companyBlock() + RULE + CRLF + line50("O.S No....: 000123") + DATE_LINE + line50("Cliente.....: MARIA")
        + CRLF + "QTDE. DESCRICAO                    VALOR UN  VALOR TOTAL" + CRLF + RULE + CRLF;
}

coupon::Sale saleOf(const QList<coupon::Item>& rows)
{
    // The total 980.15 is the sub-total 990.65 less the 10.50 discount, and these three amounts
    // appear in the totals of every sale test.
    return { QStringLiteral("42"), QStringLiteral("JOSÉ"), rows, 10.5, 980.15, QStringLiteral("CARTÃO"),
        QStringLiteral("3"), QStringLiteral("CAIXA 1"), {} };
}

QByteArray saleBody(bool daruma, const QByteArray& itemsAndTotals)
{
    // The daruma flag selects the model D form: bold company name and three trailing feeds instead
    // of five. Callers append the model's cut, and itemsAndTotals goes between the column heading
    // and the payment block.
    return SI + companyBlock(daruma) + RULE + CRLF + line50("Venda No....: 42") + DATE_LINE
        + line50(QByteArray("Cliente.....: JOS") + '\xC9') + CRLF
        + pad("QTDE. PRODUTO                    VALOR UN  VALOR TOTAL", 50) + CRLF + RULE + CRLF + itemsAndTotals + SI
        + RULE + CRLF + line50(QByteArray("Forma Pagamento: CART") + '\xC3' + 'O') + RULE + CRLF
        + line50("VENDEDOR: 3     Operador(a).: CAIXA 1") + thanks()
        + QByteArray(daruma ? 3 : 5, 'x').replace("x", CRLF);
}

} // namespace

class TestCoupons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columns_data();
    void columns();
    void encoding_data();
    void encoding();
    void accentsInEachCodePage_data();
    void accentsInEachCodePage();
    void everyCharacterOfEachCodePage_data();
    void everyCharacterOfEachCodePage();
    void codePageSwitchByModel_data();
    void codePageSwitchByModel();
    void wholeSaleCouponInEachCodePage_data();
    void wholeSaleCouponInEachCodePage();
    void serviceOrder_data();
    void serviceOrder();
    void serviceOrderWithoutItems();
    void deliveryReceiptNeverCuts_data();
    void deliveryReceiptNeverCuts();
    void sale_data();
    void sale();
    void saleReadBackByAPrinter();
    void secondCopyIsMarkedAtItsHead_data();
    void secondCopyIsMarkedAtItsHead();
    void testCoupon_data();
    void testCoupon();
};

void TestCoupons::columns_data()
{
    QTest::addColumn<QString>("formatted");
    QTest::addColumn<QString>("expected");
    // quantity gives 9876,5; Q keeps its first five characters and pads to the 6-character
    // quantity column, so the decimal digit is lost on paper.
    QTest::newRow("Q cuts 9876,5") << coupon::Q(coupon::quantity(9876.5)) << "9876, ";
    QTest::newRow("Q pads") << coupon::Q(QStringLiteral("2,5")) << "2,5   ";
    // Whole quantities are written without decimals.
    QTest::newRow("quantity whole") << coupon::quantity(3.0) << "3";
    QTest::newRow("D28 cuts") << coupon::D28(QString(30, u'A')) << QString(28, u'A');
    QTest::newRow("D28 pads") << coupon::D28(QStringLiteral("AB")) << QStringLiteral("AB").leftJustified(28);
    // T36 keeps at most 31 characters and pads to 36, so its text always ends in at least five
    // spaces.
    QTest::newRow("T36 cuts to 31 then pads") << coupon::T36(QString(40, u'B')) << QString(31, u'B') + QString(5, u' ');
    // L keeps text longer than the width whole.
    QTest::newRow("L50 keeps long text") << coupon::L(QString(56, u'C'), 50) << QString(56, u'C');
    // Money uses dot thousands and comma decimals; M12 pads to 12 and, as the next row shows,
    // leaves a 13-character amount as it is.
    QTest::newRow("M12 pads") << coupon::M12(1234.5) << "R$ 1.234,50 ";
    QTest::newRow("M12 wider kept") << coupon::M12(123456.78) << "R$ 123.456,78";
    QTest::newRow("M") << coupon::M(0) << "R$ 0,00";
}

void TestCoupons::columns()
{
    QFETCH(QString, formatted);
    QFETCH(QString, expected);
    QCOMPARE(formatted, expected);
}

void TestCoupons::encoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Without a page argument encode gives the same bytes as the Windows-1252 rows of
    // accentsInEachCodePage, e.g. 0xBA for º in both.
    QTest::newRow("accents") << QStringLiteral("Nº ção") << QByteArray("N\xBA \xE7\xE3o");
    QTest::newRow("euro and quotes") << QStringLiteral("€“”–") << QByteArray("\x80\x93\x94\x96");
    QTest::newRow("outside the code page") << QStringLiteral("a∑b") << QByteArray("a?b");
    // A character outside the basic plane is a surrogate pair in QString but still becomes a
    // single ?.
    QTest::newRow("outside the basic plane is one ?") << QStringLiteral("x\U0001F600y") << QByteArray("x?y");
    // U+0081 is replaced, not emitted as the raw byte 0x81.
    QTest::newRow("C1 control is not passed through") << QString(QChar(0x81)) << QByteArray("?");
}

void TestCoupons::encoding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(coupon::encode(text), bytes);
}

// Every accent Portuguese writes, byte for byte in each page a Brazilian receipt printer may print.
void TestCoupons::accentsInEachCodePage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const QString phrase = QStringLiteral("AÇÃO É ÓTIMA");
    const QString accents = QStringLiteral("áàâãéêíóôõúüçÁÀÂÃÉÊÍÓÔÕÚÜÇ");
    const QString ordinals = QStringLiteral("Nº 2ª");
    const int w = int(coupon::CodePage::Windows1252);
    const int pc850 = int(coupon::CodePage::Pc850);
    const int pc860 = int(coupon::CodePage::Pc860);
    QTest::newRow("Windows-1252 phrase") << w << phrase << QByteArray::fromHex("41c7c34f20c920d354494d41");
    QTest::newRow("Windows-1252 accents")
        << w << accents << QByteArray::fromHex("e1e0e2e3e9eaedf3f4f5fafce7c1c0c2c3c9cacdd3d4d5dadcc7");
    QTest::newRow("Windows-1252 ordinals") << w << ordinals << QByteArray::fromHex("4eba2032aa");
    QTest::newRow("PC850 phrase") << pc850 << phrase << QByteArray::fromHex("4180c74f209020e054494d41");
    QTest::newRow("PC850 accents") << pc850 << accents
                                   << QByteArray::fromHex("a08583c68288a1a293e4a38187b5b7b6c790d2d6e0e2e5e99a80");
    QTest::newRow("PC850 ordinals") << pc850 << ordinals << QByteArray::fromHex("4ea72032a6");
    QTest::newRow("PC860 phrase") << pc860 << phrase << QByteArray::fromHex("41808e4f2090209f54494d41");
    QTest::newRow("PC860 accents") << pc860 << accents
                                   << QByteArray::fromHex("a08583848288a1a29394a3818786918f8e90898b9f8c99969a80");
    // PC850 and PC860 agree on the ordinal bytes, so both rows expect the same bytes.
    QTest::newRow("PC860 ordinals") << pc860 << ordinals << QByteArray::fromHex("4ea72032a6");
    // A character the page lacks becomes ?, as with the default page.
    QTest::newRow("PC860 has no diaeresis alone") << pc860 << QStringLiteral("¨") << QByteArray("?");
}

void TestCoupons::accentsInEachCodePage()
{
    QFETCH(int, page);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(coupon::encode(text, coupon::CodePage(page)), bytes);
}

// The whole upper half of each page against the system's own converter.
void TestCoupons::everyCharacterOfEachCodePage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("Windows-1252") << int(coupon::CodePage::Windows1252) << QByteArray("CP1252");
    QTest::newRow("PC850") << int(coupon::CodePage::Pc850) << QByteArray("CP850");
    QTest::newRow("PC860") << int(coupon::CodePage::Pc860) << QByteArray("CP860");
}

void TestCoupons::everyCharacterOfEachCodePage()
{
    QFETCH(int, page);
    QFETCH(QByteArray, name);
    // iconv converts each byte from the named page to UTF-16LE, giving the character the encoder
    // must map back to that very byte.
    iconv_t convert = iconv_open("UTF-16LE", name.constData());
    if (convert == iconv_t(-1))
        QSKIP("the system has no converter for this code page");
    int checked = 0;
    // Only 0x80 to 0xFF: the lower half is ASCII in all three pages.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        char in[1] = { char(byte) };
        char16_t out[2] = {};
        char* inPtr = in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        // Resets the converter's shift state so each byte is converted on its own.
        iconv(convert, nullptr, nullptr, nullptr, nullptr);
        if (iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1))
            continue; // a byte the page leaves undefined
        // Upper-half bytes of these pages map to characters of the basic plane, so out[0] is the
        // whole character.
        const QString character { QChar(out[0]) };
        QCOMPARE(coupon::encode(character, coupon::CodePage(page)), QByteArray(1, char(byte)));
        ++checked;
    }
    iconv_close(convert);
    // Requires at least 123 of the 128 upper bytes to be defined, so a converter that fails on
    // most bytes cannot let the test pass with few checks.
    QVERIFY(checked >= 123);
}

void TestCoupons::codePageSwitchByModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("command");
    // Only model E gets a page-select command, and none for Windows-1252; the other models get
    // none for any page tested.
    QTest::newRow("Epson, Windows-1252: as always") << "E" << int(coupon::CodePage::Windows1252) << QByteArray();
    QTest::newRow("Epson, PC850") << "E" << int(coupon::CodePage::Pc850) << QByteArray("\x1B\x74\x02");
    QTest::newRow("Epson, PC860") << "E" << int(coupon::CodePage::Pc860) << QByteArray("\x1B\x74\x03");
    QTest::newRow("Daruma, PC850") << "D" << int(coupon::CodePage::Pc850) << QByteArray();
    QTest::newRow("Bematech, PC860") << "B" << int(coupon::CodePage::Pc860) << QByteArray();
    QTest::newRow("others, PC850") << "N" << int(coupon::CodePage::Pc850) << QByteArray();
}

void TestCoupons::codePageSwitchByModel()
{
    QFETCH(QString, model);
    QFETCH(int, page);
    QFETCH(QByteArray, command);
    QCOMPARE(coupon::selectCodePage({ coupon::modelFromCode(model), coupon::CodePage(page) }), command);
}

// A whole coupon in another page: only the accented bytes change (the company's Ê and Ã, the
// client's É, the payment's Ã and the decorative line's ¨); control bytes, pads and cuts stay put.
void TestCoupons::wholeSaleCouponInEachCodePage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("accents"); // Ê, Ã, É and ¨ in the page
    QTest::newRow("Windows-1252") << int(coupon::CodePage::Windows1252) << QByteArray("\xCA\xC3\xC9\xA8");
    QTest::newRow("PC850") << int(coupon::CodePage::Pc850) << QByteArray("\xD2\xC7\x90\xF9");
    QTest::newRow("PC860") << int(coupon::CodePage::Pc860) << QByteArray("\x89\x8E\x90?");
}

void TestCoupons::wholeSaleCouponInEachCodePage()
{
    QFETCH(int, page);
    QFETCH(QByteArray, accents);
    const QByteArray windows1252("\xCA\xC3\xC9\xA8");
    const QByteArray inWindows1252
        = saleBody(false, itemLines() + RULE + CRLF + totals("R$ 990,65", "R$ 10,50", "R$ 980,15"))
        + QByteArray("\x1D\x56\x4D\r\n");
    QByteArray expected;
    // Turns the Windows-1252 coupon into the expected one for this page: bytes under 0x80 stay,
    // each higher byte is replaced by the byte at the same index in accents. A high byte missing
    // from windows1252 fails the row, so a new accent in the fixtures needs an entry in every row.
    for (const char byte : inWindows1252) {
        if (uchar(byte) < 0x80) {
            expected += byte;
            continue;
        }
        const qsizetype k = windows1252.indexOf(byte);
        QVERIFY2(k >= 0, "an accent this row does not map");
        expected += accents.at(k);
    }
    // The expected stream holds no page-select bytes, so sale() itself emits no selectCodePage
    // command, even for model E.
    QCOMPARE(coupon::sale(company(), saleOf(items()), { coupon::Model::Epson, coupon::CodePage(page) }, at), expected);
}

void TestCoupons::serviceOrder_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("cut");
    QTest::newRow("Daruma") << "D" << QByteArray("\x1B\x6D\r\n");
    QTest::newRow("Epson") << "E" << QByteArray("\x1D\x56\x4D\r\n");
    QTest::newRow("Bematech") << "B" << QByteArray("\x1B\x77\r\n");
    QTest::newRow("others get no cut") << "N" << QByteArray();
}

void TestCoupons::serviceOrder()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, cut);
    // Service orders end with five feeds before the cut; the order's discount is 0, so DESCONTO
    // shows R$ 0,00.
    const QByteArray expected = orderHead() + itemLines() + RULE + CRLF + totals("R$ 990,65", "R$ 0,00", "R$ 480,00")
        + staff() + thanks() + CRLF + CRLF + CRLF + CRLF + CRLF + cut;
    QCOMPARE(coupon::serviceOrder(company(), order(items()), coupon::modelFromCode(model), at), expected);
}

void TestCoupons::serviceOrderWithoutItems()
{
    // With no rows, a second rule follows the heading's rule directly and the sub-total is zero,
    // while the stored 480 still prints as the total.
    const QByteArray expected = orderHead() + RULE + CRLF + totals("R$ 0,00", "R$ 0,00", "R$ 480,00") + staff()
        + thanks() + CRLF + CRLF + CRLF + CRLF + CRLF;
    // Model::Other adds no cut here, so the stream ends with the feeds.
    QCOMPARE(coupon::serviceOrder(company(), order({}), coupon::Model::Other, at), expected);
}

void TestCoupons::deliveryReceiptNeverCuts_data()
{
    QTest::addColumn<QString>("equipmentCaption");
    QTest::addColumn<QByteArray>("equipmentLine");
    QTest::newRow("default caption") << "Equipamento" << QByteArray("Equipamento NOTEBOOK");
    QTest::newRow("shop's caption") << "Aparelho" << QByteArray("Aparelho NOTEBOOK");
}

void TestCoupons::deliveryReceiptNeverCuts()
{
    QFETCH(QString, equipmentCaption);
    QFETCH(QByteArray, equipmentLine);
    coupon::DeliveryReceipt r;
    r.number = QStringLiteral("000123");
    r.nomeCliente = QStringLiteral("MARIA");
    r.equipmentCaption = equipmentCaption;
    r.equipamento = QStringLiteral("NOTEBOOK");
    r.numSerie = QStringLiteral("SN1");
    r.dataEntrega = QStringLiteral("10/03/2026");
    r.horaEntrega = QStringLiteral("17:00");
    r.tecnico = QStringLiteral("PEDRO");
    r.atendente = QStringLiteral("ANA");
    // deliveryReceipt takes no printer model, so no row has a cut; the caption column only changes
    // the equipment line. The Nº of the serial line is the single byte 0xBA, as in encoding_data.
    const QByteArray expected = SI + companyBlock() + RULE + CRLF
        + "----------------Recibo de Entrega---------------------" + CRLF + RULE + CRLF + line50("O.S No....: 000123")
        + DATE_LINE + line50("Cliente.....: MARIA") + RULE + CRLF + line50(equipmentLine)
        + line50(QByteArray("N\xBA Serie.: SN1")) + line50("Previsao Entrega.: 10/03/2026 as 17:00") + RULE + CRLF
        + staff() + thanks() + CRLF + CRLF + CRLF + CRLF + CRLF;
    QCOMPARE(coupon::deliveryReceipt(company(), r, at), expected);
}

void TestCoupons::sale_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("cut");
    QTest::newRow("Daruma form") << "D" << QByteArray("\x1B\x6D\r\n");
    QTest::newRow("Epson") << "E" << QByteArray("\x1D\x56\x4D\r\n");
    QTest::newRow("Bematech") << "B" << QByteArray("\x1B\x77\r\n");
    QTest::newRow("others") << "N" << QByteArray();
}

void TestCoupons::sale()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, cut);
    // Model D takes the bold-name form with three feeds; every other model takes the plain form
    // with five.
    const bool daruma = model == QLatin1String("D");
    const QByteArray expected
        = saleBody(daruma, itemLines() + RULE + CRLF + totals("R$ 990,65", "R$ 10,50", "R$ 980,15")) + cut;
    QCOMPARE(coupon::sale(company(), saleOf(items()), coupon::modelFromCode(model), at), expected);
}

void TestCoupons::secondCopyIsMarkedAtItsHead_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("cut");
    QTest::newRow("general form") << "E" << QByteArray("\x1D\x56\x4D\r\n");
    QTest::newRow("Daruma form") << "D" << QByteArray("\x1B\x6D\r\n");
}

void TestCoupons::secondCopyIsMarkedAtItsHead()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, cut);
    // first already starts with SI and the marker line brings its own, so the expected stream
    // drops first's SI to keep a single one in front.
    const QByteArray first = saleBody(model == QLatin1String("D"),
                                 itemLines() + RULE + CRLF + totals("R$ 990,65", "R$ 10,50", "R$ 980,15"))
        + cut;
    coupon::Sale again = saleOf(items());
    again.secondCopy = true;
    QCOMPARE(coupon::sale(company(), again, coupon::modelFromCode(model), at),
        SI + line50(QByteArray("2") + '\xAA' + " VIA") + first.mid(SI.size()));
}

// Reads a coupon the way a receipt printer does: control bytes change the print mode, the rest is
// Windows-1252 text printed up to each CR LF. Checks what would come out on paper.
void TestCoupons::saleReadBackByAPrinter()
{
    // Model D is decoded because its form is the one with bold text and an ESC-based cut.
    const QByteArray bytes = coupon::sale(company(), saleOf(items()), coupon::Model::Daruma, at);
    QStringList printed;
    QString current;
    bool condensed = false, bold = false, cut = false;
    QStringList boldTexts;
    QString boldText;
    QList<bool> condensedAtLineEnd;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        // Condensed state is recorded only at each line end, which is enough to check where the
        // amounts print in normal print.
        if (c == '\x0F') {
            condensed = true;
        } else if (c == '\x12') {
            condensed = false;
        } else if (c == '\x1B') {
            QVERIFY(i + 1 < bytes.size());
            const char command = bytes.at(++i);
            if (command == 'E') {
                bold = true;
            } else if (command == 'F') {
                bold = false;
                boldTexts << boldText;
                boldText.clear();
            } else if (command == 'm') {
                cut = true;
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown ESC command %1").arg(int(command))));
            }
        } else if (c == '\r') {
            // A CR must be followed by LF; each CR LF closes one printed line.
            QVERIFY(i + 1 < bytes.size() && bytes.at(i + 1) == '\n');
            ++i;
            printed << current;
            condensedAtLineEnd << condensed;
            current.clear();
        } else {
            // Any other byte below 0x20 would reach the paper as a stray control code.
            QVERIFY2(uchar(c) >= 0x20, "stray control byte");
            // Latin-1 and Windows-1252 agree on bytes 0xA0 and up, which covers every accented
            // byte this coupon holds.
            const QChar ch = QString::fromLatin1(&c, 1).at(0);
            current += ch;
            if (bold)
                boldText += ch;
        }
    }
    // The stream must end on a CR LF, leaving no half-printed line.
    QVERIFY(current.isEmpty());
    QVERIFY(cut);
    // Exactly one bold span, holding the whole company name.
    QCOMPARE(boldTexts, QStringList { QStringLiteral("ASSISTÊNCIA JOÃO") });
    QCOMPARE(printed.at(0).trimmed(), QStringLiteral("ASSISTÊNCIA JOÃO"));
    QVERIFY(condensedAtLineEnd.at(0));
    const qsizetype subTotal = printed.indexOf(QRegularExpression(QStringLiteral("SUB-TOTAL.*")));
    QVERIFY(subTotal > 0);
    QCOMPARE(printed.mid(subTotal, 3),
        (QStringList { QStringLiteral("SUB-TOTAL R$...:") + QString(20, u' ') + QStringLiteral("R$ 990,65"),
            QStringLiteral("DESCONTO R$....:") + QString(20, u' ') + QStringLiteral("R$ 10,50"),
            QStringLiteral("VALOR TOTAL R$.:") + QString(20, u' ') + QStringLiteral("R$ 980,15") }));
    // Amounts come out in normal print, the rest of the coupon condensed again.
    QVERIFY(!condensedAtLineEnd.at(subTotal + 2));
    QVERIFY(condensedAtLineEnd.at(subTotal + 3));
    // The four item lines sit just above the rule before SUB-TOTAL, hence subTotal − 5 to subTotal
    // − 2; the fifth split piece is the empty tail after the last CR LF.
    QCOMPARE(printed.mid(subTotal - 5, 4), QString::fromLatin1(itemLines()).split(QStringLiteral("\r\n")).mid(0, 4));
    QCOMPARE(printed.last(), QString());
    // DECOR is followed by the three feeds of the model D form and the empty line closing the cut
    // command, which puts it fifth from the end.
    QCOMPARE(printed.at(printed.size() - 5), QStringLiteral("@#$%¨&**&¨%%$$#¨%$#@!&%¨$#@!@#$#$%¨$@#@@$%$¨%$#@!$$!#"));
}

void TestCoupons::testCoupon_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("cut");
    QTest::addColumn<QString>("message");
    QTest::newRow("Daruma") << "D" << QByteArray("\x1B\x6D\r\n") << "Impressão Enviada com Sucesso!";
    // Model E's test coupon ends with a cut sequence unlike the one its sales use.
    QTest::newRow("Epson has its own cut here")
        << "E" << QByteArray("\x1D\x6B\x56\x6B\x01\r\n") << "Impressão Enviada com Sucesso!";
    QTest::newRow("Bematech") << "B" << QByteArray("\x1B\x77\r\n") << "Impressão Enviada com Sucesso!";
    // Only the model without a cut gets the standard-print message.
    QTest::newRow("others") << "N" << QByteArray() << "Impressão Padrão Enviada com Sucesso!";
}

void TestCoupons::testCoupon()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, cut);
    QFETCH(QString, message);
    const QByteArray bytes = coupon::test(coupon::modelFromCode(model), at);
    QVERIFY(bytes.startsWith(SI));
    // The leading SI is dropped and lines are split on LF; the piece after the final LF must be
    // empty.
    QList<QByteArray> lines = bytes.mid(1).split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    for (QByteArray& l : lines) {
        QVERIFY(l.endsWith('\r'));
        l.chop(1);
    }
    // The three sample address lines are ours to choose: at most 50 characters, padded to 50.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(lines.at(i).size(), 50);
    // Lines from the fourth on are fixed text, except the client line, which is taken from the
    // output and only checked for its prefix.
    const QList<QByteArray> rest { pad("CNPJ:00.000.000/0001-00 - IE:0000000.0000", 50), RULE,
        pad("Venda No....: 000", 50), DATE_LINE.chopped(2), lines.at(7), "",
        pad("QTDE. PRODUTO                    VALOR UN  VALOR TOTAL", 50),
        "-----------------TESTE BEM SUCEDIDO ------------------", RULE, pad("Forma Pagamento: DINHEIRO", 50), RULE,
        pad("VENDEDOR: 01     Operador(a).: OPERADOR TESTE", 50), RULE,
        pad("PARABENS IMPRESSORA CONFIGURADA CORRETAMENTE!", 50), RULE, DECOR, "", "", "" };
    QVERIFY(lines.at(7).startsWith("Cliente.....: "));
    QCOMPARE(lines.mid(3, rest.size()), rest);
    // After DECOR come three empty lines and then the model's cut, which for model N is nothing.
    QCOMPARE(bytes.endsWith(DECOR + CRLF + CRLF + CRLF + CRLF + cut), true);
    QCOMPARE(coupon::successMessage(coupon::modelFromCode(model)), message);
}

QTEST_GUILESS_MAIN(TestCoupons)
#include "tst_coupons.moc"

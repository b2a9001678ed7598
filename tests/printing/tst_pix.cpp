/*
 * Tests PIX payment-code generation end to end: payloads from pix::payload are parsed back field
 * by field with the local TLV reader, and their CRC, refused inputs, text cleanup and key checks
 * are compared against fixed expectations. The same payload is then traced through each output
 * path: a QR image, printer coupon bytes and a rendered PDF. The QR and PDF paths are read back
 * with the external tools zbarimg, pdftotext and pdftoppm through printing::test::runTool, and
 * each result must equal the payload text. The file-local helpers fields() and receiver() are
 * shared by several tests.
 */
#include "PrintingTestSupport.h"
#include "printing/Coupons.h"
#include "printing/Painting.h"
#include "printing/Pix.h"
#include "printing/Report.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads ID / length / value fields back, the way a banking app does; fails on anything that does
// not parse to the last character.
QList<QPair<QString, QString>> fields(const QString& text, bool* ok)
{
    // Each field is a two-character ID, a two-digit decimal length, then that many characters of
    // value; "000201" gives ID "00", value "01" and moves i by 6. Empty text returns an empty list
    // with ok left true.
    QList<QPair<QString, QString>> out;
    int i = 0;
    *ok = true;
    while (i < text.size()) {
        bool lenOk = false;
        // Near the end, mid() returns fewer than two characters, so toInt fails and lenOk is false
        // instead of reading past the text.
        const int len = text.mid(i + 2, 2).toInt(&lenOk);
        // Both the four-character header and the declared value must fit. On failure, the fields
        // read so far are returned with ok set to false.
        if (i + 4 > text.size() || !lenOk || i + 4 + len > text.size()) {
            *ok = false;
            return out;
        }
        out.append({ text.mid(i, 2), text.mid(i + 4, len) });
        i += 4 + len;
    }
    return out;
}

// A receiver in random-key form that is accepted by pix::payload; its key also seeds every
// refusedPayloads row except "bad key".
pix::Receiver receiver()
{
    return { QStringLiteral("123e4567-e12b-12d1-a456-426655440000"), QStringLiteral("Fulano de Tal"),
        QStringLiteral("Brasília") };
}

} // namespace

class TestPix : public QObject {
    Q_OBJECT
private slots:
    void crcOfKnownTexts()
    {
        // The CRC's published check value, and the published example code of a static PIX with its
        // CRC 1D3D computed over everything up to and including "6304".
        QCOMPARE(pix::crc16("123456789"), quint16(0x29B1));
        const QByteArray example = "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-42665544000052040000"
                                   "53039865802BR5913Fulano de Tal6008BRASILIA62070503***6304";
        // The example text ends in "6304", which is the CRC field's own ID and length, so the
        // checksum covers them too.
        QCOMPARE(pix::crc16(example), quint16(0x1D3D));
    }

    void payloadFieldByField()
    {
        // The amount 1234.5 must come out with two decimals, as "1234.50" in field 54 below.
        const pix::Payload p = pix::payload(receiver(), 1234.5, QStringLiteral("000123"));
        QVERIFY2(p.ok(), qPrintable(p.error));
        bool ok = false;
        const auto top = fields(p.text, &ok);
        QVERIFY(ok);
        QStringList ids;
        for (const auto& f : top)
            ids << f.first;
        // The order of the top-level IDs is checked exactly, not just their presence, with the CRC
        // field 63 last.
        QCOMPARE(ids, QStringList({ "00", "26", "52", "53", "54", "58", "59", "60", "62", "63" }));
        QCOMPARE(top[0].second, QStringLiteral("01"));
        // Field 26 is itself a TLV list, parsed again: the "br.gov.bcb.pix" identifier, then the
        // key.
        const auto account = fields(top[1].second, &ok);
        QVERIFY(ok);
        QCOMPARE(account.size(), 2);
        QCOMPARE(account[0], qMakePair(QStringLiteral("00"), QStringLiteral("br.gov.bcb.pix")));
        QCOMPARE(account[1], qMakePair(QStringLiteral("01"), QStringLiteral("123e4567-e12b-12d1-a456-426655440000")));
        QCOMPARE(top[2].second, QStringLiteral("0000"));
        QCOMPARE(top[3].second, QStringLiteral("986"));
        QCOMPARE(top[4].second, QStringLiteral("1234.50"));
        QCOMPARE(top[5].second, QStringLiteral("BR"));
        // The name and city come back upper-cased and without accents, the same cleanup that
        // plainText is tested for below.
        QCOMPARE(top[6].second, QStringLiteral("FULANO DE TAL"));
        QCOMPARE(top[7].second, QStringLiteral("BRASILIA"));
        // Field 62 nests one subfield, 05, which carries the reference.
        const auto extra = fields(top[8].second, &ok);
        QVERIFY(ok);
        QCOMPARE(extra.size(), 1);
        QCOMPARE(extra[0], qMakePair(QStringLiteral("05"), QStringLiteral("000123")));
        // The CRC covers the whole text up to its own ID and length, in upper-case hex.
        const QString body = p.text.left(p.text.size() - 4);
        QVERIFY(body.endsWith(QLatin1String("6304")));
        // The CRC is printed as exactly four hex digits, zero-padded, so for example 0x0A1F would
        // appear as "0A1F".
        QCOMPARE(top[9].second, QStringLiteral("%1").arg(pix::crc16(body.toLatin1()), 4, 16, QLatin1Char('0')).toUpper());

        // Without a reference the additional field carries "***".
        const pix::Payload blank = pix::payload(receiver(), 10, QString());
        QVERIFY(blank.text.contains(QLatin1String("62070503***6304")));
    }

    // Each row changes one input against otherwise valid values and names a substring the
    // Portuguese error message must contain.
    void refusedPayloads_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("city");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("message");
        const QString key = receiver().key;
        QTest::newRow("zero amount") << key << "LOJA" << "RECIFE" << 0.0 << "1" << "maior que zero";
        QTest::newRow("negative amount") << key << "LOJA" << "RECIFE" << -5.0 << "1" << "maior que zero";
        // With two decimals this amount becomes "12345678901.00", 14 characters, which the payload
        // refuses as not fitting.
        QTest::newRow("amount too long") << key << "LOJA" << "RECIFE" << 12345678901.0 << "1" << "não cabe";
        // Ten, one, ten, one and four characters make 26, one over the name limit.
        QTest::newRow("name of 26") << key << "ABCDEFGHIJ KLMNOPQRST UVWX" << "RECIFE" << 1.0 << "1" << "limite é 25";
        // "SANTA RITA DO PA" is 16 characters, one over the city limit.
        QTest::newRow("city of 16") << key << "LOJA" << "SANTA RITA DO PA" << 1.0 << "1" << "limite é 15";
        QTest::newRow("blank name") << key << "  " << "RECIFE" << 1.0 << "1" << "nome do recebedor";
        // The hyphen is what makes this reference invalid; only letters and digits are allowed.
        QTest::newRow("bad reference") << key << "LOJA" << "RECIFE" << 1.0 << "12-3" << "letras e números";
        QTest::newRow("long reference") << key << "LOJA" << "RECIFE" << 1.0 << QString(26, u'9') << "25 caracteres";
        QTest::newRow("bad key") << "12345" << "LOJA" << "RECIFE" << 1.0 << "1" << "não reconhecida";
    }
    void refusedPayloads()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QString, city);
        QFETCH(double, amount);
        QFETCH(QString, reference);
        QFETCH(QString, message);
        // The brace list fills the Receiver in key, name, city order.
        const pix::Payload p = pix::payload({ key, name, city }, amount, reference);
        QVERIFY(!p.ok());
        // On failure, the full error is shown so a changed wording can be spotted.
        QVERIFY2(p.error.contains(message), qPrintable(p.error));
    }

    // The name is 25 characters and the city 15, each exactly at its limit. The largest amount
    // tested, "99999999.99", is 11 characters, and 25 sevens is the longest accepted reference.
    void fieldsAtTheirLimitsFit()
    {
        // 25 and 15 characters after accents are taken off: "SÃO" counts three.
        const pix::Payload p = pix::payload({ receiver().key, QStringLiteral("ÁBCDEFGHIJ KLMNOPQRST UVW"),
                                                QStringLiteral("SÃO JOSÉ DO RIO") },
            99999999.99, QString(25, u'7'));
        QVERIFY2(p.ok(), qPrintable(p.error));
        // "5925" is ID 59 with length 25, so the accent on the first letter did not change the
        // count.
        QVERIFY(p.text.contains(QLatin1String("5925ABCDEFGHIJ KLMNOPQRST UVW")));
        QVERIFY(p.text.contains(QLatin1String("6015SAO JOSE DO RIO")));
        QVERIFY(p.text.contains(QLatin1String("541199999999.99")));
    }

    // Accents and cedillas are removed and text is upper-cased; marks such as quotes and "#" are
    // dropped while "&" and "." stay. Runs of spaces and tabs collapse to one space and the ends
    // are trimmed.
    void plainText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accents") << "São José dos Campos" << "SAO JOSE DOS CAMPOS";
        QTest::newRow("cedilla") << "Açaí & Cia." << "ACAI & CIA.";
        QTest::newRow("odd marks") << "Loja \"Boa\" #1" << "LOJA BOA 1";
        QTest::newRow("spaces") << "  Rio   de\tJaneiro " << "RIO DE JANEIRO";
    }
    void plainText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(pix::plainText(typed), expected);
    }

    // An empty expected key means the input is refused; its kind column is then 0 and is never
    // compared.
    void keys_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key"); // empty: refused
        QTest::addColumn<int>("kind");
        QTest::newRow("cpf with marks") << "529.982.247-25" << "52998224725" << int(pix::KeyKind::Cpf);
        QTest::newRow("cpf bare") << "52998224725" << "52998224725" << int(pix::KeyKind::Cpf);
        QTest::newRow("cpf wrong digit") << "529.982.247-26" << "" << 0;
        // A CPF made of one repeated digit is refused.
        QTest::newRow("cpf all same") << "111.111.111-11" << "" << 0;
        QTest::newRow("cnpj with marks") << "11.222.333/0001-81" << "11222333000181" << int(pix::KeyKind::Cnpj);
        QTest::newRow("cnpj wrong digit") << "11.222.333/0001-82" << "" << 0;
        // A CNPJ may carry letters before its two check digits, which must still be digits and
        // still match.
        QTest::newRow("cnpj with letters") << "12.ABC.345/01DE-35"
                                           << "12ABC34501DE35" << int(pix::KeyKind::Cnpj);
        QTest::newRow("cnpj with letters typed small") << "12abc34501de35"
                                                       << "12ABC34501DE35" << int(pix::KeyKind::Cnpj);
        QTest::newRow("cnpj with letters wrong digit") << "12.ABC.345/01DE-36"
                                                       << "" << 0;
        QTest::newRow("cnpj with a letter as check digit") << "12.ABC.345/01DE-3A"
                                                           << "" << 0;
        QTest::newRow("cpf with a letter") << "529.982.247-A5"
                                           << "" << 0;
        QTest::newRow("email") << "Loja@Exemplo.com.br" << "loja@exemplo.com.br" << int(pix::KeyKind::Email);
        // An e-mail domain without a dot is refused, and so is a second "@".
        QTest::newRow("email without domain") << "loja@exemplo" << "" << 0;
        QTest::newRow("email two at") << "a@b@c.com" << "" << 0;
        QTest::newRow("phone +55") << "+55 11 98765-4321" << "+5511987654321" << int(pix::KeyKind::Phone);
        QTest::newRow("phone landline") << "+55 (81) 3456-7890" << "+558134567890" << int(pix::KeyKind::Phone);
        // A number typed without a country code gets +55 in front; other country codes and short
        // numbers are refused.
        QTest::newRow("phone with ddd only") << "(11) 98765-4321" << "+5511987654321" << int(pix::KeyKind::Phone);
        QTest::newRow("phone other country") << "+1 212 555 0100" << "" << 0;
        QTest::newRow("phone short") << "+55 11 9876" << "" << 0;
        // A random key is stored in lower case, and one a character short is refused.
        QTest::newRow("random key") << "123E4567-E12B-12D1-A456-426655440000" << "123e4567-e12b-12d1-a456-426655440000"
                                    << int(pix::KeyKind::Random);
        QTest::newRow("random key short") << "123e4567-e12b-12d1-a456-42665544000" << "" << 0;
        QTest::newRow("blank") << "   " << "" << 0;
        // Twelve digits match neither the CPF length (11) nor the CNPJ length (14).
        QTest::newRow("twelve digits") << "123456789012" << "" << 0;
    }
    void keys()
    {
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(int, kind);
        const pix::KeyCheck k = pix::checkKey(typed);
        QCOMPARE(k.key, key);
        // Every refusal must come with a non-empty error message.
        if (key.isEmpty())
            QVERIFY(!k.error.isEmpty());
        else
            QCOMPARE(int(k.kind), kind);
    }

    void qrCodeReadsBackToThePayload()
    {
        // The key contains a "+" and the name and city carry accents, to check that both survive
        // into the image.
        const pix::Payload p = pix::payload({ QStringLiteral("loja.exemplo+pix@exemplo.com.br"),
                                                QStringLiteral("Assistência Técnica Ávila"), QStringLiteral("São Paulo") },
            87.9, QStringLiteral("OS000123"));
        QVERIFY2(p.ok(), qPrintable(p.error));
        QString error;
        const QImage image = pix::qrImage(p.text, 4, &error);
        QVERIFY2(!image.isNull(), qPrintable(error));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("qr.png"));
        QVERIFY(image.save(file));
        // With --raw, zbarimg prints only the decoded data, and -q silences its summary line.
        const QByteArray decoded = printing::test::runTool(QStringLiteral("zbarimg"), { QStringLiteral("--raw"), QStringLiteral("-q"), file });
        // trimmed() removes the newline that the tool adds after the data.
        QCOMPARE(QString::fromUtf8(decoded).trimmed(), p.text);
    }

    void couponCarriesTheCode_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("short code") << 150;
        // The stored length is the code length plus 3, so 252 + 3 = 255 is the most that fits in
        // one byte; 300 gives 303 = 0x012F.
        QTest::newRow("code over 252 bytes") << 300; // the length needs its high byte
    }
    void couponCarriesTheCode()
    {
        QFETCH(int, length);
        QString payload;
        // The payload repeats A to Z so that any lost or reordered line changes the rejoined text.
        for (int i = 0; i < length; ++i)
            payload += QChar(u'A' + i % 26);

        // Epson: the QR command, its store function carrying the code after "1P0" with the length
        // (code + 3) in two little-endian bytes, then the print function.
        const QByteArray epson = coupon::pixBlock(payload, coupon::Model::Epson);
        // For 150 this is 153, stored as 0x99 then 0x00; for 300 it is 303, stored as 0x2F then
        // 0x01.
        const int n = length + 3;
        QByteArray store("\x1D(k", 3);
        store += char(n & 0xFF);
        store += char(n >> 8);
        store += "1P0" + payload.toLatin1();
        QVERIFY(epson.contains(store));
        // The explicit size keeps the embedded NUL bytes, which a plain C-string constructor would
        // stop at.
        const QByteArray print("\x1D(k\x03\x00"
                               "1Q0",
            8);
        QVERIFY(epson.indexOf(print) > epson.indexOf(store));
        QVERIFY(epson.contains(QByteArray("\x1D(k\x04\x00"
                                          "1A2\x00",
            9))); // model 2
        // The Epson block prints only the QR code, with no copy-and-paste text.
        QVERIFY(!epson.contains("copia e cola"));

        // The others: the text in lines of at most 50, which put together give the code back.
        for (const coupon::Model m : { coupon::Model::Bematech, coupon::Model::Daruma, coupon::Model::Other }) {
            const QByteArray text = coupon::pixBlock(payload, m);
            QVERIFY(!text.contains("\x1D(k"));
            const QList<QByteArray> lines = text.split('\n');
            // The header is looked up in its encoded, 50-wide form; splitting on '\n' leaves each
            // line's trailing '\r'.
            const int at = lines.indexOf(coupon::encode(coupon::L(QStringLiteral("PIX copia e cola:"), 50)) + '\r');
            QVERIFY(at >= 0);
            QByteArray joined;
            // Every line after the header is taken as part of the code, so the block must end with
            // the code lines.
            for (int i = at + 1; i < lines.size(); ++i) {
                const QByteArray l = lines[i].chopped(lines[i].endsWith('\r') ? 1 : 0);
                QVERIFY(l.size() <= 50);
                joined += l;
            }
            QCOMPARE(QString::fromLatin1(joined), payload);
        }

        // On the sale coupon, after the seller's line and before the cut.
        coupon::Sale sale;
        sale.codVenda = QStringLiteral("0007");
        sale.forPagamento = QStringLiteral("PIX");
        sale.vrVenda = 10;
        sale.pixPayload = payload;
        // A fixed date and time keep the coupon bytes the same between runs.
        const QByteArray bytes = coupon::sale({}, sale, coupon::Model::Epson, QDateTime(QDate(2026, 3, 14), QTime(9, 30)));
        QVERIFY(bytes.indexOf(store) > bytes.indexOf("VENDEDOR:"));
        // lastIndexOf finds the final cut, so the code must be printed before the paper is cut.
        QVERIFY(bytes.indexOf(store) < bytes.lastIndexOf(QByteArray("\x1D\x56\x4D", 3)));
        // With no payload, the sale coupon must carry no PIX text at all.
        sale.pixPayload.clear();
        QVERIFY(!coupon::sale({}, sale, coupon::Model::Epson, QDateTime(QDate(2026, 3, 14), QTime(9, 30))).contains("PIX copia"));
    }

    void printedBlockReadsBack_data()
    {
        QTest::addColumn<double>("width");
        QTest::newRow("A4") << 190.0;
        QTest::newRow("receipt roll") << 77.5;
    }
    void printedBlockReadsBack()
    {
        QFETCH(double, width);
        const pix::Payload p = pix::payload(receiver(), 150, QStringLiteral("000042"));
        QVERIFY(p.ok());
        printing::Report report;
        // Widths under 100 use a custom page the size of the receipt roll, and wider ones use A4.
        report.setPage(width < 100 ? printing::PageSetup::custom(77.5, 118.8) : printing::PageSetup::a4());
        pix::drawBlock(report.titleBand(), 2, width, p.text, 150);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("pix.pdf"));
        // exportPdf returns an empty string on success and an error message otherwise.
        QCOMPARE(printing::exportPdf(report, pdf), QString());
        // The "-" argument makes pdftotext write to standard output, which runTool returns.
        const QString text = QString::fromUtf8(printing::test::runTool(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") }));
        QVERIFY2(text.contains(QStringLiteral("PAGAMENTO VIA PIX")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("PIX copia e cola")));
        // The PDF is rasterised at 150 dpi into files named page*.png in the temporary directory.
        printing::test::runTool(QStringLiteral("pdftoppm"), { QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("page")) });
        const QStringList pages = QDir(dir.path()).entryList({ QStringLiteral("page*.png") });
        // Exactly one page image means the whole block fits on a single page at either width.
        QCOMPARE(pages.size(), 1);
        const QByteArray decoded = printing::test::runTool(QStringLiteral("zbarimg"), { QStringLiteral("--raw"), QStringLiteral("-q"), dir.filePath(pages[0]) });
        QCOMPARE(QString::fromUtf8(decoded).trimmed(), p.text);
    }
};

QTEST_MAIN(TestPix)
#include "tst_pix.moc"

/*
 * Builds the static PIX payload and its QR image. checkKey turns the typed key into the directory
 * form, and checkReceiver adds name and city limits measured after plainText. payload joins
 * ID/length/value fields made by field and ends with crc16 over all the text before it, the CRC
 * field's own ID and length included. qrImage draws modules from zint's vector output, and
 * drawBlock places the code and its text into a report band, in a roll layout or a page layout.
 */
#include "printing/Pix.h"

#include "platform/Formats.h"
#include "platform/TaxId.h"
#include "printing/Report.h"

#include <QPainter>
#include <QRegularExpression>

#include <zint.h>

#include <memory>

namespace pix {

namespace {

    // Keeps only ASCII digits, since QChar::isDigit alone would also accept digits from other
    // scripts.
    QString digitsOf(const QString& text)
    {
        QString out;
        for (const QChar c : text)
            if (c.isDigit() && c.unicode() < 128)
                out += c;
        return out;
    }

    // The directory allows keys of up to 77 characters: with the GUI field that fills the
    // 99 characters of the merchant account field.
    constexpr int keyLimit = 77;

    // Lets unique_ptr free the zint symbol on every return of qrImage, including the error path.
    struct SymbolDeleter {
        void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
    };

} // namespace

KeyCheck checkKey(const QString& typed)
{
    KeyCheck out;
    // Only the ends are trimmed; spaces inside the text stay and are judged by each pattern.
    const QString text = typed.trimmed();
    auto refuse = [&](const QString& why) {
        out.error = why;
        return out;
    };
    if (text.isEmpty())
        return refuse(QStringLiteral("Informe a chave PIX."));

    // Any text containing '@' is judged as an e-mail only; no other kind is tried.
    if (text.contains(u'@')) {
        static const QRegularExpression email(QStringLiteral("^[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(\\.[A-Za-z0-9\\-]+)*\\.[A-Za-z]{2,}$"));
        if (!email.match(text).hasMatch())
            return refuse(QStringLiteral("E-mail inválido para chave PIX: \"%1\".").arg(text));
        if (text.size() > keyLimit)
            return refuse(QStringLiteral("O e-mail da chave PIX passa de %1 caracteres.").arg(keyLimit));
        out.kind = KeyKind::Email;
        out.key = text.toLower();
        return out;
    }

    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    // A random key is tested before phones and documents and is stored in lower case.
    if (uuid.match(text).hasMatch()) {
        out.kind = KeyKind::Random;
        out.key = text.toLower();
        return out;
    }

    // Phones: "+55 11 98765-4321" or "(11) 98765-4321"; the directory keeps "+5511987654321".
    if (text.startsWith(u'+') || text.startsWith(u'(')) {
        static const QRegularExpression phoneChars(QStringLiteral("^[+0-9 ()\\-.]+$"));
        QString d = digitsOf(text);
        // "(11) 98765-4321" gives the digits 11987654321, then 5511987654321, and is stored as
        // "+5511987654321". The '+' form must already contain the 55.
        if (text.startsWith(u'('))
            d.prepend(QStringLiteral("55"));
        static const QRegularExpression phone(QStringLiteral("^55[1-9][0-9][0-9]{8,9}$"));
        // The character test rejects letters, which digitsOf would otherwise drop without notice.
        if (!phoneChars.match(text).hasMatch() || !phone.match(d).hasMatch())
            return refuse(QStringLiteral("Telefone inválido para chave PIX: use o formato +55 DDD número, "
                                         "por exemplo +55 11 98765-4321."));
        out.kind = KeyKind::Phone;
        out.key = u'+' + d;
        return out;
    }

    // CNPJs may carry capital letters in their first 12 characters; their check digits stay digits.
    static const QRegularExpression documentChars(QStringLiteral("^[0-9A-Za-z ./\\-]+$"));
    if (documentChars.match(text).hasMatch()) {
        const QString d = taxid::bare(text);
        // An 11-character result made only of digits is treated as a CPF; anything else goes on to
        // the CNPJ form test.
        if (d.size() == 11 && digitsOf(d) == d) {
            if (!taxid::validCpf(d))
                return refuse(QStringLiteral("CPF inválido para chave PIX: confira os dígitos."));
            out.kind = KeyKind::Cpf;
            out.key = d;
            return out;
        }
        if (taxid::hasCnpjForm(d)) {
            if (!taxid::validCnpj(d))
                return refuse(QStringLiteral("CNPJ inválido para chave PIX: confira os dígitos."));
            out.kind = KeyKind::Cnpj;
            out.key = d;
            return out;
        }
    }
    // Text that fails the document character test, or that has neither form, ends here.
    return refuse(QStringLiteral("Chave PIX não reconhecida. Use CPF, CNPJ, e-mail, telefone (+55 DDD número) "
                                 "ou a chave aleatória."));
}

QString plainText(const QString& text)
{
    QString out;
    // NFD splits "É" into E plus a combining accent, which the Mark_NonSpacing test drops.
    // Upper-casing first lets lower-case letters pass the A–Z test.
    const QString decomposed = text.normalized(QString::NormalizationForm_D).toUpper();
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        const char16_t u = c.unicode();
        const bool keep = (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u' ' || u == u'.' || u == u'-'
            || u == u'/' || u == u'&';
        if (keep)
            out += c;
        else if (c.isSpace())
            out += u' ';
    }
    return out.simplified();
}

QString checkReceiver(const Receiver& receiver)
{
    const KeyCheck key = checkKey(receiver.key);
    if (!key.ok())
        return key.error;
    const QString name = plainText(receiver.name);
    if (name.isEmpty())
        return QStringLiteral("Informe o nome do recebedor do PIX.");
    // Lengths are counted on the plainText form, the same text payload writes into the code.
    if (name.size() > nameLimit)
        return QStringLiteral("O nome do recebedor do PIX tem %1 caracteres; o limite é %2. Abrevie o nome.")
            .arg(name.size())
            .arg(nameLimit);
    const QString city = plainText(receiver.city);
    if (city.isEmpty())
        return QStringLiteral("Informe a cidade do recebedor do PIX.");
    if (city.size() > cityLimit)
        return QStringLiteral("A cidade do recebedor do PIX tem %1 caracteres; o limite é %2. Abrevie o nome da cidade.")
            .arg(city.size())
            .arg(cityLimit);
    return {};
}

QString field(const char* id, const QString& value)
{
    // The length must fit two digits. payload relies on this empty result to catch an account
    // field that is too long.
    if (value.size() > 99)
        return {};
    // field("58", "BR") gives "5802BR"; lengths under 10 are zero-padded.
    return QLatin1String(id) + QStringLiteral("%1").arg(value.size(), 2, 10, QLatin1Char('0')) + value;
}

quint16 crc16(QByteArrayView bytes)
{
    quint16 crc = 0xFFFF;
    for (const char b : bytes) {
        // Each byte is xored into the high byte and then shifted out bit by bit, xoring the
        // polynomial whenever the top bit falls off.
        crc ^= quint16(quint8(b)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

Payload payload(const Receiver& receiver, double amount, const QString& reference)
{
    Payload out;
    auto refuse = [&](const QString& why) {
        out.error = why;
        return out;
    };
    if (const QString why = checkReceiver(receiver); !why.isEmpty())
        return refuse(why);
    // Written as !(amount > 0) so that NaN is refused as well as zero and negatives.
    if (!(amount > 0))
        return refuse(QStringLiteral("O valor do PIX deve ser maior que zero."));
    // The amount the screen and the coupon show, rounded the same way.
    const QString value = QString::number(fmt::roundTo(amount, 2), 'f', 2);
    // The size limit refuses amounts with 11 or more integer digits. "0.00" catches positive
    // amounts that round to zero, such as 0.004.
    if (value.size() > 13 || value == QLatin1String("0.00"))
        return refuse(QStringLiteral("O valor R$ %1 não cabe num código PIX.").arg(value));
    QString ref = reference.trimmed();
    // A blank reference becomes "***", which is exempt from the letters-and-digits rule.
    if (ref.isEmpty())
        ref = QStringLiteral("***");
    static const QRegularExpression refChars(QStringLiteral("^[A-Za-z0-9]+$"));
    if (ref != QLatin1String("***") && !refChars.match(ref).hasMatch())
        return refuse(QStringLiteral("A referência do PIX \"%1\" só pode ter letras e números.").arg(ref));
    if (ref.size() > referenceLimit)
        return refuse(QStringLiteral("A referência do PIX passa de %1 caracteres.").arg(referenceLimit));

    // checkKey runs again only to get the normalised key; checkReceiver has already accepted it,
    // so the key is not empty.
    const QString key = checkKey(receiver.key).key;
    const QString account = field("00", QStringLiteral("br.gov.bcb.pix")) + field("01", key);
    const QString accountField = field("26", account);
    if (accountField.isEmpty())
        return refuse(QStringLiteral("A chave PIX é longa demais para o código."));
    QString text = field("00", QStringLiteral("01")) + accountField + field("52", QStringLiteral("0000"))
        + field("53", QStringLiteral("986")) + field("54", value) + field("58", QStringLiteral("BR"))
        + field("59", plainText(receiver.name)) + field("60", plainText(receiver.city))
        + field("62", field("05", ref)) + QStringLiteral("6304");
    // The CRC covers the Latin-1 bytes of everything so far, including "6304". It is written as
    // four upper-case hex digits, zero-padded: 0x0A3F becomes "0A3F".
    text += QStringLiteral("%1").arg(crc16(text.toLatin1()), 4, 16, QLatin1Char('0')).toUpper();
    out.text = text;
    return out;
}

QImage qrImage(const QString& payload, int modulePixels, QString* error)
{
    std::unique_ptr<zint_symbol, SymbolDeleter> s(ZBarcode_Create());
    s->symbology = BARCODE_QRCODE;
    s->option_1 = 2; // error correction M: survives a crease or a smudge on paper
    s->input_mode = DATA_MODE;
    s->scale = 1;
    const QByteArray bytes = payload.toUtf8();
    // Return codes below ZINT_ERROR are warnings and still give a usable symbol.
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        s.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), 0);
    if (rc >= ZINT_ERROR || !s->vector || s->width <= 0) {
        if (error)
            *error = QStringLiteral("Não foi possível gerar o QR Code: %1").arg(QString::fromLatin1(s->errtxt));
        return {};
    }
    // Vector units per module, whatever scale the library works in.
    const double unit = s->vector->width / s->width;
    constexpr int quiet = 4;
    // Four quiet modules are added on each side: a 25-module symbol becomes 33 modules, a 264 px
    // square at 8 px per module.
    const int modules = s->width + 2 * quiet;
    const int px = std::max(1, modulePixels);
    QImage image(modules * px, modules * px, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next) {
        // Each rectangle is rounded onto the module grid, shifted past the quiet zone, then scaled
        // by px.
        const int x = int(std::lround(r->x / unit)) + quiet;
        const int y = int(std::lround(r->y / unit)) + quiet;
        const int w = int(std::lround(r->width / unit));
        const int h = int(std::lround(r->height / unit));
        p.drawRect(x * px, y * px, w * px, h * px);
    }
    p.end();
    return image;
}

double drawBlock(printing::Band& band, double y, double width, const QString& payload, double amount)
{
    // Eight pixels a module keeps the edges sharp however the page is scaled.
    const QImage code = qrImage(payload, 8);
    // Widths under 100 mm take the roll layout, with a smaller code, smaller type and shorter text
    // lines.
    const bool roll = width < 100;
    const double side = roll ? 34 : 38;
    const int perLine = roll ? 44 : 66;
    QStringList lines;
    // Fixed-size chunks with no word breaking: a 150-character payload at 66 per line gives lines
    // of 66, 66 and 18.
    for (int i = 0; i < payload.size(); i += perLine)
        lines << payload.mid(i, perLine);
    const double pt = roll ? 6 : 7;
    const double lineMm = roll ? 2.6 : 3.2;
    if (roll) {
        band.hline(y + 0.5, 0, width);
        band.label(QRectF(0, y + 1, width, 4), QStringLiteral("PAGAMENTO VIA PIX")).pointSize(8).bold().align(Qt::AlignHCenter);
        band.picture(QRectF((width - side) / 2, y + 5.5, side, side), code);
        // The copy-and-paste text starts 0.5 mm under the code.
        double ty = y + 6 + side;
        band.label(QRectF(0, ty, width, 3.5), QStringLiteral("PIX copia e cola:")).pointSize(pt).align(Qt::AlignHCenter);
        ty += 3.5;
        for (const QString& l : lines) {
            band.label(QRectF(1, ty, width - 2, lineMm), l).pointSize(pt).align(Qt::AlignHCenter);
            ty += lineMm;
        }
        return ty + 1;
    }
    // The frame is as tall as the code plus 4 mm, or as tall as the text if that is taller: 3
    // lines at 3.2 mm give max(42, 26.6) = 42.
    const double height = std::max(side + 4, 17 + lines.size() * lineMm);
    band.rectangle(QRectF(0, y, width, height), 0.3);
    band.picture(QRectF(2, y + 2, side, side), code);
    // The text column starts 4 mm right of the code, which runs from 2 to side + 2.
    const double x = side + 6;
    band.label(QRectF(x, y + 3, width - x - 2, 5), QStringLiteral("PAGAMENTO VIA PIX")).pointSize(11).bold();
    band.label(QRectF(x, y + 9, width - x - 2, 4.5), QStringLiteral("Valor: ") + fmt::currency(amount)).bold();
    band.label(QRectF(x, y + 14, width - x - 2, 3.5),
            QStringLiteral("Aponte a câmera do aplicativo do banco para o código ou use o PIX copia e cola:"))
        .pointSize(pt);
    double ty = y + 18;
    for (const QString& l : lines) {
        band.label(QRectF(x, ty, width - x - 2, lineMm), l).pointSize(pt);
        ty += lineMm;
    }
    return y + height;
}

} // namespace pix

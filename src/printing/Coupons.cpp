/*
 * Builds the byte streams of receipt-roll coupons. Each coupon builder fills a Stream in a fixed
 * order: heading lines, the body of its form, any PIX block, the closing lines and a blank feed,
 * then the model's cut on every form except the delivery receipt. It returns the Stream's bytes.
 * Stream::write passes text through encode for the chosen code page, while raw and bytes append
 * control bytes unchanged. The coupons switch condensed print on first, and each total line
 * switches it off, so the builders switch it back on after the totals. The column helpers (L, Q,
 * D28, T36, M12, M) pad text to the fixed widths the rows line up on.
 */
#include "printing/Coupons.h"

#include "platform/Formats.h"
#include "printing/Report.h"

namespace coupon {

using printing::joinFilled;

namespace {

    const QByteArray crlf("\r\n");

    // Code points of 0x80..0x9F in Windows-1252; 0 where the code page leaves the byte undefined.
    constexpr char16_t high[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161,
        0x203A, 0x0153, 0, 0x017E, 0x0178 };

    // Code points of 0x80..0xFF in the two IBM PC pages.
    constexpr char16_t pc850[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, //
        0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, //
        0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, //
        0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, //
        0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, //
        0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, //
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, //
        0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, //
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, //
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, //
        0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, //
        0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, //
        0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, //
        0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, //
        0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, //
        0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, //
    };
    constexpr char16_t pc860[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E3, 0x00E0, 0x00C1, 0x00E7, //
        0x00EA, 0x00CA, 0x00E8, 0x00CD, 0x00D4, 0x00EC, 0x00C3, 0x00C2, //
        0x00C9, 0x00C0, 0x00C8, 0x00F4, 0x00F5, 0x00F2, 0x00DA, 0x00F9, //
        0x00CC, 0x00D5, 0x00DC, 0x00A2, 0x00A3, 0x00D9, 0x20A7, 0x00D3, //
        0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, //
        0x00BF, 0x00D2, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, //
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, //
        0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, //
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, //
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, //
        0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, //
        0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, //
        0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, //
        0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, //
        0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, //
        0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, //
    };

    // 0xA0–0xFF map to the byte of the same value. 0x80–0x9F are found by scanning the table, and
    // its zero entries are skipped so that no character lands on an undefined byte. Anything else
    // becomes '?'.
    char windows1252Byte(char16_t u)
    {
        if (u >= 0xA0 && u <= 0xFF)
            return char(u);
        for (int k = 0; k < 32; ++k)
            if (high[k] != 0 && high[k] == u)
                return char(0x80 + k);
        return '?';
    }

    // Linear search: a match at index k gives byte 0x80 + k, and a character missing from the
    // table gives '?'.
    char pcByte(const char16_t (&table)[128], char16_t u)
    {
        for (int k = 0; k < 128; ++k)
            if (table[k] == u)
                return char(0x80 + k);
        return '?';
    }

    // Builds a coupon line by line.
    class Stream {
    public:
        explicit Stream(CodePage page)
            : m_page(page)
        {
        }
        // Text is encoded in the stream's code page. raw and bytes append without encoding, so
        // control bytes and blocks that are already encoded pass through unchanged.
        void write(const QString& text) { m_bytes += encode(text, m_page); }
        void raw(char byte) { m_bytes += byte; }
        // Every line ends in CR LF. Called with no text, it gives an empty line.
        void line(const QString& text = {})
        {
            write(text);
            m_bytes += crlf;
        }
        // Pads to 50 columns but never truncates, so longer text runs past the column.
        void l50(const QString& text) { line(L(text, 50)); }
        void emptyLines(int n)
        {
            for (int i = 0; i < n; ++i)
                m_bytes += crlf;
        }
        // An empty cut, as for Model::Other, adds nothing, not even the line end.
        void cut(const QByteArray& bytes)
        {
            if (bytes.isEmpty())
                return;
            m_bytes += bytes;
            m_bytes += crlf;
        }
        void bytes(const QByteArray& b) { m_bytes += b; }
        QByteArray bytes() const { return m_bytes; }

    private:
        CodePage m_page;
        QByteArray m_bytes;
    };

    // Model::Other gets an empty array, which Stream::cut and paperCut both treat as no cut.
    QByteArray cutFor(Model model)
    {
        switch (model) {
        case Model::Daruma:
            return QByteArray("\x1B\x6D", 2);
        case Model::Epson:
            return QByteArray("\x1D\x56\x4D", 3);
        case Model::Bematech:
            return QByteArray("\x1B\x77", 2);
        case Model::Other:
            break;
        }
        return {};
    }

    // The bold codes go through encode unchanged because they are ASCII, but their four characters
    // count toward the 50 padded columns.
    void companyBlock(Stream& s, const Company& c, bool boldName = false)
    {
        s.l50(boldName ? boldOn + c.empresa + boldOff : c.empresa);
        s.l50(c.end + QStringLiteral(" - ") + c.bairro);
        s.l50(c.cidade + u'-' + c.uf + QStringLiteral(" - Fone: ")
            + joinFilled({ c.telefone, c.telefone2 }, QStringLiteral(" / ")));
        s.l50(QStringLiteral("CNPJ:") + c.cnpj + QStringLiteral(" - IE:") + c.ie);
    }

    // Padded to 30 columns, with the date and time in fmt's formats.
    void dateLine(Stream& s, const QDateTime& now)
    {
        s.line(L(QStringLiteral("Data........: ") + fmt::date(now.date()) + QStringLiteral(" Hora: ")
                + fmt::time(now.time()),
            30));
    }

    // A description in pieces of the column's 28 characters, broken between words where it can be.
    QStringList descriptionLines(const QString& description)
    {
        QStringList out;
        QString rest = description.trimmed();
        while (rest.size() > 28) {
            // lastIndexOf searches backwards from index 28, so a space just after a 28-character
            // stretch still counts. "PARAFUSO SEXTAVADO INOX 10MM COM PORCA" has a space at 28,
            // giving "PARAFUSO SEXTAVADO INOX 10MM" and then "COM PORCA".
            qsizetype cut = rest.lastIndexOf(u' ', 28);
            // No space (-1) means a hard cut at 28. The text is trimmed, so 0 is never a space.
            if (cut <= 0)
                cut = 28;
            out << rest.left(cut).trimmed();
            rest = rest.mid(cut).trimmed();
        }
        // The remainder is always added, so even an empty description gives one empty piece, which
        // the caller's first() relies on.
        out << rest;
        return out;
    }

    // SUB-TOTAL prints the sum computed here from quantity times unit price, and that sum is also
    // returned. The discount and the total are printed as given, not recomputed.
    double itemsAndTotals(Stream& s, const QList<Item>& items, double desconto, double total)
    {
        double sum = 0;
        for (const Item& item : items) {
            // The row an order or sale keeps before its first product is not an item.
            if (item.descricao.trimmed().isEmpty() && item.qtd == 0 && item.valorUni == 0)
                continue;
            const double subTotal = item.qtd * item.valorUni;
            sum += subTotal;
            // The customer gets the whole description: what does not fit goes on under it.
            const QStringList description = descriptionLines(item.descricao);
            // The columns are quantity 6, first description piece 28 and unit price 12, then the
            // row total unpadded. The continuation pieces below are indented 6 so they sit under
            // the description.
            s.line(Q(quantity(item.qtd)) + D28(description.first()) + M12(item.valorUni) + M(subTotal));
            for (qsizetype i = 1; i < description.size(); ++i)
                s.line(QString(6, u' ') + description[i]);
        }
        s.line(rule());
        // Each label is printed condensed and its amount at normal width. The condensedOff it
        // sends stays in force after the totals, so the callers must send condensedOn again.
        const auto totalLine = [&s](const QString& label, double amount) {
            s.raw(condensedOn);
            s.write(T36(label));
            s.raw(condensedOff);
            s.line(M(amount));
        };
        totalLine(QStringLiteral("SUB-TOTAL R$...:"), sum);
        totalLine(QStringLiteral("DESCONTO R$....:"), desconto);
        totalLine(QStringLiteral("VALOR TOTAL R$.:"), total);
        return sum;
    }

    void thanks(Stream& s)
    {
        s.l50(rule());
        s.l50(QStringLiteral("AGRADECEMOS A PREFERENCIA !"));
        s.l50(rule());
        s.l50(decorativeLine());
    }

    // Condensed is switched on again because the total lines left it off.
    void staffLine(Stream& s, const QString& tecnico, const QString& atendente)
    {
        s.raw(condensedOn);
        s.line(rule());
        s.l50(QStringLiteral("TECNICO: ") + tecnico + QStringLiteral(" Atendente.: ") + atendente);
    }

} // namespace

// Trimmed and upper-cased first, so " d " gives Daruma. An empty or unknown code gives Other.
Model modelFromCode(const QString& code)
{
    const QString c = code.trimmed().toUpper();
    if (c == QLatin1String("D"))
        return Model::Daruma;
    if (c == QLatin1String("B"))
        return Model::Bematech;
    if (c == QLatin1String("E"))
        return Model::Epson;
    return Model::Other;
}

// Trimmed but matched exactly, so "1252", an empty setting or anything unknown gives Windows1252.
// codePageCode maps back, so each page round-trips.
CodePage codePageFromCode(const QString& code)
{
    const QString c = code.trimmed();
    if (c == QLatin1String("850"))
        return CodePage::Pc850;
    if (c == QLatin1String("860"))
        return CodePage::Pc860;
    return CodePage::Windows1252;
}

QString codePageCode(CodePage page)
{
    switch (page) {
    case CodePage::Pc850:
        return QStringLiteral("850");
    case CodePage::Pc860:
        return QStringLiteral("860");
    case CodePage::Windows1252:
        break;
    }
    return QStringLiteral("1252");
}

QByteArray selectCodePage(const Printer& printer)
{
    if (printer.model != Model::Epson)
        return {};
    switch (printer.page) {
    case CodePage::Pc850:
        return QByteArray("\x1B\x74\x02", 3);
    case CodePage::Pc860:
        return QByteArray("\x1B\x74\x03", 3);
    case CodePage::Windows1252:
        break;
    }
    return {};
}

QByteArray encode(const QString& text, CodePage page)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // Below 0x80 every page agrees with ASCII, so no table is needed.
        if (u < 0x80) {
            out += char(u);
            continue;
        }
        // A character outside the basic plane is two UTF-16 units but one '?' on paper.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        // u still holds the high surrogate, which no table contains, so exactly one '?' is written
        // for the pair.
        switch (page) {
        case CodePage::Windows1252:
            out += windows1252Byte(u);
            break;
        case CodePage::Pc850:
            out += pcByte(pc850, u);
            break;
        case CodePage::Pc860:
            out += pcByte(pc860, u);
            break;
        }
    }
    return out;
}

QString L(const QString& text, int width) { return text.leftJustified(width, u' ', false); }
// Cut to 5 so at least one space separates the quantity from the description.
QString Q(const QString& text) { return text.left(5).leftJustified(6, u' ', true); }
QString D28(const QString& text) { return text.leftJustified(28, u' ', true); }
// Cut to 31, so at least five spaces follow the label.
QString T36(const QString& text) { return text.left(31).leftJustified(36, u' ', true); }
QString M12(double amount) { return fmt::currency(amount).leftJustified(12, u' ', false); }
QString M(double amount) { return fmt::currency(amount); }

// Formats to six decimals, drops trailing zeros and a bare point, then turns the point into a
// comma. 2.5 gives "2.500000", then "2,5", and 3 gives "3". A value that rounds to "-0.000000"
// ends as "0", not "-0".
QString quantity(double qtd)
{
    QString text = QString::number(qtd, 'f', 6);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text.replace(u'.', u',');
}

QString rule() { return QString(54, u'-'); }
QString decorativeLine() { return QStringLiteral("@#$%¨&**&¨%%$$#¨%$#@!&%¨$#@!@#$#$%¨$@#@@$%$¨%$#@!$$!#"); }

QByteArray serviceOrder(const Company& company, const ServiceOrder& order, const Printer& printer, const QDateTime& now)
{
    const Model model = printer.model;
    Stream s(printer.page);
    s.raw(condensedOn);
    companyBlock(s, company);
    s.l50(rule());
    s.l50(QStringLiteral("O.S No....: ") + order.number);
    dateLine(s, now);
    s.l50(QStringLiteral("Cliente.....: ") + order.nomeCliente);
    s.line();
    s.l50(QStringLiteral("QTDE. DESCRICAO                    VALOR UN  VALOR TOTAL"));
    s.line(rule());
    itemsAndTotals(s, order.items, order.desconto, order.vrTotal);
    staffLine(s, order.tecnico, order.atendente);
    // pixBlock builds its bytes in its own Stream with the same code page, so they are appended
    // already encoded.
    if (!order.pixPayload.isEmpty())
        s.bytes(pixBlock(order.pixPayload, printer));
    thanks(s);
    s.emptyLines(5);
    s.cut(cutFor(model));
    return s.bytes();
}

// Takes a code page rather than a Printer, so there is no model from which to pick a cut or a QR
// command.
QByteArray deliveryReceipt(const Company& company, const DeliveryReceipt& r, const QDateTime& now, CodePage page)
{
    Stream s(page);
    s.raw(condensedOn);
    companyBlock(s, company);
    s.l50(rule());
    s.l50(QStringLiteral("----------------Recibo de Entrega---------------------"));
    s.l50(rule());
    s.l50(QStringLiteral("O.S No....: ") + r.number);
    dateLine(s, now);
    s.l50(QStringLiteral("Cliente.....: ") + r.nomeCliente);
    s.l50(rule());
    s.l50(r.equipmentCaption + u' ' + r.equipamento);
    s.l50(r.serialCaption + QStringLiteral(".: ") + r.numSerie);
    s.l50(QStringLiteral("Previsao Entrega.: ") + r.dataEntrega + QStringLiteral(" as ") + r.horaEntrega);
    s.l50(rule());
    staffLine(s, r.tecnico, r.atendente);
    thanks(s);
    s.emptyLines(5);
    return s.bytes();
}

namespace {

    // ESC/POS "GS ( k" function: the command bytes, two length bytes (function and data, little
    // endian), then the function and its data.
    QByteArray qrFunction(char function, const QByteArray& data)
    {
        // n counts the two bytes '1' and the function ahead of the data, sent low byte then high
        // byte. Storing a 100-character payload: the data is '0' plus 100 bytes, n = 103, and the
        // length bytes are 103 and 0.
        const int n = int(data.size()) + 2;
        QByteArray b("\x1D\x28\x6B", 3);
        b += char(n & 0xFF);
        b += char((n >> 8) & 0xFF);
        b += '\x31';
        b += function;
        b += data;
        return b;
    }

} // namespace

QByteArray pixBlock(const QString& payload, const Printer& printer)
{
    Stream s(printer.page);
    s.line(rule());
    s.l50(QStringLiteral("PAGAMENTO VIA PIX"));
    // The store command has to come before the print command, which prints what was stored.
    if (printer.model == Model::Epson) {
        s.bytes(QByteArray("\x1B\x61\x01", 3)); // centred
        s.bytes(qrFunction('\x41', QByteArray("\x32\x00", 2))); // model 2
        s.bytes(qrFunction('\x43', QByteArray("\x06", 1))); // 6 dots a module: a code of about 3 cm
        s.bytes(qrFunction('\x45', QByteArray("\x31", 1))); // error correction M
        s.bytes(qrFunction('\x50', '\x30' + payload.toLatin1())); // store
        s.bytes(qrFunction('\x51', QByteArray("\x30", 1))); // print
        s.line();
        // Returns alignment to the left after the centred code.
        s.bytes(QByteArray("\x1B\x61\x00", 3));
        return s.bytes();
    }
    // Printers without the QR command: the text the customer's app takes when pasted.
    s.l50(QStringLiteral("PIX copia e cola:"));
    // A 120-character payload gives lines of 50, 50 and 20. They are written with line, not l50,
    // so the last piece is not padded.
    for (int i = 0; i < payload.size(); i += 50)
        s.line(payload.mid(i, 50));
    return s.bytes();
}

QByteArray sale(const Company& company, const Sale& v, const Printer& printer, const QDateTime& now)
{
    const Model model = printer.model;
    const bool daruma = model == Model::Daruma;
    Stream s(printer.page);
    s.raw(condensedOn);
    if (v.secondCopy)
        s.l50(QStringLiteral("2ª VIA"));
    companyBlock(s, company, daruma);
    s.l50(rule());
    s.l50(QStringLiteral("Venda No....: ") + v.codVenda);
    dateLine(s, now);
    s.l50(QStringLiteral("Cliente.....: ") + v.nomeCliente);
    s.line();
    s.l50(QStringLiteral("QTDE. PRODUTO                    VALOR UN  VALOR TOTAL"));
    s.line(rule());
    itemsAndTotals(s, v.items, v.desconto, v.vrVenda);
    // The total lines left condensed off, and this turns it back on for the payment and seller
    // lines.
    s.raw(condensedOn);
    s.line(rule());
    s.l50(QStringLiteral("Forma Pagamento: ") + v.forPagamento);
    s.line(rule());
    s.l50(QStringLiteral("VENDEDOR: ") + v.codVendedor + QStringLiteral("     Operador(a).: ") + v.operador);
    if (!v.pixPayload.isEmpty())
        s.bytes(pixBlock(v.pixPayload, printer));
    thanks(s);
    s.emptyLines(daruma ? 3 : 5);
    s.cut(cutFor(model));
    return s.bytes();
}

QByteArray test(const Printer& printer, const QDateTime& now)
{
    const Model model = printer.model;
    Stream s(printer.page);
    s.raw(condensedOn);
    // Sample lines: the test coupon shows the alignment, not anybody's real address.
    s.l50(QStringLiteral("WWW.KELVORA.COM.BR"));
    s.l50(QStringLiteral("RUA DO COMERCIO, 100 - CENTRO"));
    s.l50(QStringLiteral("SAO PAULO-SP - FONE: (11) 0000-0000"));
    s.l50(QStringLiteral("CNPJ:00.000.000/0001-00 - IE:0000000.0000"));
    s.l50(rule());
    s.l50(QStringLiteral("Venda No....: 000"));
    dateLine(s, now);
    s.l50(QStringLiteral("Cliente.....: KELVORA SISTEMAS"));
    s.line();
    s.l50(QStringLiteral("QTDE. PRODUTO                    VALOR UN  VALOR TOTAL"));
    s.l50(QStringLiteral("-----------------TESTE BEM SUCEDIDO ------------------"));
    s.l50(rule());
    s.l50(QStringLiteral("Forma Pagamento: DINHEIRO"));
    s.l50(rule());
    s.l50(QStringLiteral("VENDEDOR: 01     Operador(a).: OPERADOR TESTE"));
    s.l50(rule());
    s.l50(QStringLiteral("PARABENS IMPRESSORA CONFIGURADA CORRETAMENTE!"));
    s.l50(rule());
    s.l50(decorativeLine());
    s.emptyLines(3);
    // The Epson test coupon ends with its own five-byte sequence rather than the cut the other
    // coupons use. Model::Other gets no cut.
    s.cut(model == Model::Epson ? QByteArray("\x1D\x6B\x56\x6B\x01", 5) : cutFor(model));
    return s.bytes();
}

QByteArray paperCut(Model model)
{
    const QByteArray bytes = cutFor(model);
    return bytes.isEmpty() ? bytes : bytes + crlf;
}

QString successMessage(Model model)
{
    return model == Model::Other ? QStringLiteral("Impressão Padrão Enviada com Sucesso!")
                                 : QStringLiteral("Impressão Enviada com Sucesso!");
}

} // namespace coupon

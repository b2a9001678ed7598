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

    // Builds a coupon line by line.
    class Stream {
    public:
        void write(const QString& text) { m_bytes += encode(text); }
        void raw(char byte) { m_bytes += byte; }
        void line(const QString& text = {})
        {
            write(text);
            m_bytes += crlf;
        }
        void l50(const QString& text) { line(L(text, 50)); }
        void emptyLines(int n)
        {
            for (int i = 0; i < n; ++i)
                m_bytes += crlf;
        }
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
        QByteArray m_bytes;
    };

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

    void companyBlock(Stream& s, const Company& c, bool boldName = false)
    {
        s.l50(boldName ? boldOn + c.empresa + boldOff : c.empresa);
        s.l50(c.end + QStringLiteral(" - ") + c.bairro);
        s.l50(c.cidade + u'-' + c.uf + QStringLiteral(" - Fone: ")
            + joinFilled({ c.telefone, c.telefone2 }, QStringLiteral(" / ")));
        s.l50(QStringLiteral("CNPJ:") + c.cnpj + QStringLiteral(" - IE:") + c.ie);
    }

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
            qsizetype cut = rest.lastIndexOf(u' ', 28);
            if (cut <= 0)
                cut = 28;
            out << rest.left(cut).trimmed();
            rest = rest.mid(cut).trimmed();
        }
        out << rest;
        return out;
    }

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
            s.line(Q(quantity(item.qtd)) + D28(description.first()) + M12(item.valorUni) + M(subTotal));
            for (qsizetype i = 1; i < description.size(); ++i)
                s.line(QString(6, u' ') + description[i]);
        }
        s.line(rule());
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

    void staffLine(Stream& s, const QString& tecnico, const QString& atendente)
    {
        s.raw(condensedOn);
        s.line(rule());
        s.l50(QStringLiteral("TECNICO: ") + tecnico + QStringLiteral(" Atendente.: ") + atendente);
    }

} // namespace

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

QByteArray encode(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        char byte = '?';
        for (int k = 0; k < 32; ++k)
            if (high[k] != 0 && high[k] == u)
                byte = char(0x80 + k);
        // A character outside the basic plane is two UTF-16 units but one '?' on paper.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        out += byte;
    }
    return out;
}

QString L(const QString& text, int width) { return text.leftJustified(width, u' ', false); }
QString Q(const QString& text) { return text.left(5).leftJustified(6, u' ', true); }
QString D28(const QString& text) { return text.leftJustified(28, u' ', true); }
QString T36(const QString& text) { return text.left(31).leftJustified(36, u' ', true); }
QString M12(double amount) { return fmt::currency(amount).leftJustified(12, u' ', false); }
QString M(double amount) { return fmt::currency(amount); }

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

QByteArray serviceOrder(const Company& company, const ServiceOrder& order, Model model, const QDateTime& now)
{
    Stream s;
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
    if (!order.pixPayload.isEmpty())
        s.bytes(pixBlock(order.pixPayload, model));
    thanks(s);
    s.emptyLines(5);
    s.cut(cutFor(model));
    return s.bytes();
}

QByteArray deliveryReceipt(const Company& company, const DeliveryReceipt& r, const QDateTime& now)
{
    Stream s;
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

QByteArray pixBlock(const QString& payload, Model model)
{
    Stream s;
    s.line(rule());
    s.l50(QStringLiteral("PAGAMENTO VIA PIX"));
    if (model == Model::Epson) {
        s.bytes(QByteArray("\x1B\x61\x01", 3)); // centred
        s.bytes(qrFunction('\x41', QByteArray("\x32\x00", 2))); // model 2
        s.bytes(qrFunction('\x43', QByteArray("\x06", 1))); // 6 dots a module: a code of about 3 cm
        s.bytes(qrFunction('\x45', QByteArray("\x31", 1))); // error correction M
        s.bytes(qrFunction('\x50', '\x30' + payload.toLatin1())); // store
        s.bytes(qrFunction('\x51', QByteArray("\x30", 1))); // print
        s.line();
        s.bytes(QByteArray("\x1B\x61\x00", 3));
        return s.bytes();
    }
    // Printers without the QR command: the text the customer's app takes when pasted.
    s.l50(QStringLiteral("PIX copia e cola:"));
    for (int i = 0; i < payload.size(); i += 50)
        s.line(payload.mid(i, 50));
    return s.bytes();
}

QByteArray sale(const Company& company, const Sale& v, Model model, const QDateTime& now)
{
    const bool daruma = model == Model::Daruma;
    Stream s;
    s.raw(condensedOn);
    companyBlock(s, company, daruma);
    s.l50(rule());
    s.l50(QStringLiteral("Venda No....: ") + v.codVenda);
    dateLine(s, now);
    s.l50(QStringLiteral("Cliente.....: ") + v.nomeCliente);
    s.line();
    s.l50(QStringLiteral("QTDE. PRODUTO                    VALOR UN  VALOR TOTAL"));
    s.line(rule());
    itemsAndTotals(s, v.items, v.desconto, v.vrVenda);
    s.raw(condensedOn);
    s.line(rule());
    s.l50(QStringLiteral("Forma Pagamento: ") + v.forPagamento);
    s.line(rule());
    s.l50(QStringLiteral("VENDEDOR: ") + v.codVendedor + QStringLiteral("     Operador(a).: ") + v.operador);
    if (!v.pixPayload.isEmpty())
        s.bytes(pixBlock(v.pixPayload, model));
    thanks(s);
    s.emptyLines(daruma ? 3 : 5);
    s.cut(cutFor(model));
    return s.bytes();
}

QByteArray test(Model model, const QDateTime& now)
{
    Stream s;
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
    s.cut(model == Model::Epson ? QByteArray("\x1D\x6B\x56\x6B\x01", 5) : cutFor(model));
    return s.bytes();
}

QString successMessage(Model model)
{
    return model == Model::Other ? QStringLiteral("Impressão Padrão Enviada com Sucesso!")
                                 : QStringLiteral("Impressão Enviada com Sucesso!");
}

} // namespace coupon

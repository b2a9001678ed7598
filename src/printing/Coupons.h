#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The byte streams of the receipt-roll coupons: text in the printer's code page (Windows-1252 unless
// the shop chose another), CR LF line ends and the printer's control bytes. Built without a printer
// so every byte can be checked; writing them out is port::write's job.
namespace coupon {

inline constexpr char condensedOn = '\x0F';
inline constexpr char condensedOff = '\x12';
inline const QString boldOn = QStringLiteral("\x1B"
                                             "E");
inline const QString boldOff = QStringLiteral("\x1B"
                                              "F");

// The printer setting's model letter: 'D' Daruma, 'B' Bematech, 'E' Epson, anything else no cut.
enum class Model { Daruma, Bematech, Epson, Other };
Model modelFromCode(const QString& code);

// The character table the printer prints with. The coupons have always been Windows-1252; the
// thermal printers sold in Brazil mostly print PC850 or PC860 out of the box, and there the accents
// of Windows-1252 come out as other letters.
enum class CodePage { Windows1252, Pc850, Pc860 };
// As the setting stores them: "1252", "850", "860"; anything else is Windows-1252.
CodePage codePageFromCode(const QString& code);
QString codePageCode(CodePage page);

// What a coupon needs to know of the printer. Built from a model alone it prints Windows-1252.
struct Printer {
    Printer(Model m = Model::Other, CodePage p = CodePage::Windows1252)
        : model(m)
        , page(p)
    {
    }
    Model model;
    CodePage page;
};

// The command that switches the printer to its code page, sent ahead of every stream: ESC t n for
// the Epson model (n = 2 for PC850, 3 for PC860). Empty for Windows-1252, which goes out as it
// always has, and for the models whose command sets have no such switch (there the printer's own
// setup chooses its table, and the text is encoded to match).
QByteArray selectCodePage(const Printer& printer);

// A character the code page lacks becomes '?'.
QByteArray encode(const QString& text, CodePage page = CodePage::Windows1252);

// Column formats applied to a piece of text before it is written.
QString L(const QString& text, int width); // padded, longer text kept whole (L50, L30)
QString Q(const QString& text); // first 5 characters, padded to 6
QString D28(const QString& text); // cut and padded to 28
QString T36(const QString& text); // first 31 characters, padded to 36
QString M12(double amount); // "R$ 1.234,56" padded to 12
QString M(double amount); // "R$ 1.234,56"
QString quantity(double qtd); // 1, 2,5: decimal comma, no trailing zeros

QString rule(); // 54 hyphens
QString decorativeLine(); // 53 characters, with '¨'

struct Company {
    QString empresa, end, bairro, cidade, uf, telefone, telefone2, cnpj, ie;
};

struct Item {
    double qtd = 0;
    QString descricao;
    double valorUni = 0;
};

struct ServiceOrder {
    QString number; // as shown on the screen, "000123"
    QString nomeCliente;
    QList<Item> items;
    double desconto = 0; // an empty discount prints as 0,00
    double vrTotal = 0;
    QString tecnico;
    QString atendente;
    QString pixPayload; // paid by PIX: its code is printed before the closing lines
};

struct DeliveryReceipt {
    QString number;
    QString nomeCliente;
    QString equipmentCaption = QStringLiteral("Equipamento");
    QString equipamento;
    QString serialCaption = QStringLiteral("Nº Serie");
    QString numSerie;
    QString dataEntrega; // as shown on the screen
    QString horaEntrega;
    QString tecnico;
    QString atendente;
};

struct Sale {
    QString codVenda; // as shown on the counter
    QString nomeCliente;
    QList<Item> items;
    double desconto = 0;
    double vrVenda = 0;
    QString forPagamento;
    QString codVendedor; // plain number
    QString operador;
    QString pixPayload; // paid by PIX: its code is printed before the closing lines
    bool secondCopy = false; // printed again later: "2ª VIA" heads it
};

QByteArray serviceOrder(
    const Company& company, const ServiceOrder& order, const Printer& printer, const QDateTime& now);
// Never sends a cut, whatever the model.
QByteArray deliveryReceipt(const Company& company, const DeliveryReceipt& receipt, const QDateTime& now,
    CodePage page = CodePage::Windows1252);
// The Daruma model gets its own form: the company's name in bold, a shorter feed, always ESC m.
QByteArray sale(const Company& company, const Sale& sale, const Printer& printer, const QDateTime& now);
QByteArray test(const Printer& printer, const QDateTime& now);
// A PIX code for the coupon: the QR command on models that draw one (Epson's "GS ( k"), the
// "copia e cola" text in lines of 50 on the others.
QByteArray pixBlock(const QString& payload, const Printer& printer);

// The paper cut that ends a coupon on the model, as one line (its bytes, then CR LF); nothing for a
// printer that takes no cut.
QByteArray paperCut(Model model);

// Message shown once the stream went out.
QString successMessage(Model model);

} // namespace coupon

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The byte streams of the receipt-roll coupons: Windows-1252 text, CR LF line ends and the
// printer's control bytes. Built without a printer so every byte can be checked; writing them out
// is port::write's job.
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

// Windows-1252; a character the code page lacks becomes '?'.
QByteArray encode(const QString& text);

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
};

QByteArray serviceOrder(const Company& company, const ServiceOrder& order, Model model, const QDateTime& now);
// Never sends a cut, whatever the model.
QByteArray deliveryReceipt(const Company& company, const DeliveryReceipt& receipt, const QDateTime& now);
// The Daruma model gets its own form: the company's name in bold, a shorter feed, always ESC m.
QByteArray sale(const Company& company, const Sale& sale, Model model, const QDateTime& now);
QByteArray test(Model model, const QDateTime& now);
// A PIX code for the coupon: the QR command on models that draw one (Epson's "GS ( k"), the
// "copia e cola" text in lines of 50 on the others.
QByteArray pixBlock(const QString& payload, Model model);

// The paper cut that ends a coupon on the model, as one line (its bytes, then CR LF); nothing for a
// printer that takes no cut.
QByteArray paperCut(Model model);

// Message shown once the stream went out.
QString successMessage(Model model);

} // namespace coupon

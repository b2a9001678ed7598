#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace printing {
class Band;
}

// The static PIX code a banking app scans: the Central Bank's "BR Code", an EMV merchant-presented
// payload of ID / two-digit length / value fields closed by a CRC. It needs no bank connection:
// the key, the receiver and the amount are all in the text.
namespace pix {

enum class KeyKind { Cpf, Cnpj, Email, Phone, Random };

// A key as the directory stores it, or why the typed text is not one.
struct KeyCheck {
    QString key; // empty when refused
    KeyKind kind = KeyKind::Random;
    QString error;
    bool ok() const { return !key.isEmpty(); }
};
// Accepts a CPF or CNPJ with or without its dots, slash and hyphen (check digits verified), an
// e-mail address, a phone in the form +55 DDD number, or a random key (36-character UUID).
KeyCheck checkKey(const QString& typed);

inline constexpr int nameLimit = 25;
inline constexpr int cityLimit = 15;
inline constexpr int referenceLimit = 25;

// Upper case, accents taken off ("SÃO JOSÉ" -> "SAO JOSE"), anything outside plain letters, digits,
// spaces and a few punctuation marks dropped, runs of spaces folded. Banking apps show these
// fields and some refuse anything else.
QString plainText(const QString& text);

// The receiver as the settings keep it.
struct Receiver {
    QString key;
    QString name;
    QString city;
};
// Why the receiver cannot be used (empty when it can): key form, blank or too long name and city.
QString checkReceiver(const Receiver& receiver);

struct Payload {
    QString text; // the "copia e cola" text, empty when refused
    QString error;
    bool ok() const { return !text.isEmpty(); }
};
// The whole payload for an amount (more than 0) and a reference (sale or order number; blank gives
// "***"). Nothing is ever cut to fit: a field that would not fit refuses the payload with a message.
Payload payload(const Receiver& receiver, double amount, const QString& reference);

// One field: ID, two-digit length, value. Empty when the value is over 99 characters.
QString field(const char* id, const QString& value);
// CRC16-CCITT (polynomial 0x1021, initial 0xFFFF, no reflection, no final xor).
quint16 crc16(QByteArrayView bytes);

// The QR code of a payload: black modules on white with the 4-module quiet zone, `modulePixels`
// pixels per module. A null image and the reason in error when it cannot be encoded.
QImage qrImage(const QString& payload, int modulePixels, QString* error = nullptr);

// The PIX block of a printed document, from y down: the QR code, the amount and the "copia e cola"
// text. A page of 100 mm or more puts the text beside the code; a receipt roll below it. Returns
// the y under the block.
double drawBlock(printing::Band& band, double y, double width, const QString& payload, double amount);

} // namespace pix

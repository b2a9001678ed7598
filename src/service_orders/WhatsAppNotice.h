#pragma once

#include <QString>
#include <optional>

class Database;

// The message that tells a client how the service order stands, sent through WhatsApp: the shop's
// template filled with the order, and the wa.me address that opens it in the browser (or in the
// WhatsApp program, where the system hands such addresses to it) ready to send to the client.
namespace whatsapp {

// What the template's placeholders stand for.
struct OrderFacts {
    QString client; // {cliente}
    QString number; // {ordem}
    QString equipment; // {equipamento}
    QString state; // {situacao}
    double total = 0; // {total}, as "R$ 1.234,56"
    QString shop; // {loja}
};

// The template shops start with.
QString defaultTemplate();
// The shop's template (the default until one is saved).
QString storedTemplate(Database& db);
// Stores the template; an empty one brings the default back. False when it could not be stored.
bool saveTemplate(Database& db, const QString& text);

// The template with its placeholders replaced; an unknown {word} stays as typed.
QString fill(const QString& text, const OrderFacts& facts);

// A Brazilian mobile number as WhatsApp wants it, "55" + area code + the nine digits starting
// with 9, from the ways people write it: "(81) 99876-5432", "81998765432", "081 99876 5432",
// "+55 81 99876-5432". Empty when it is no mobile of a Brazilian area code (a landline, a number
// without its area code, a code no area has).
QString mobileNumber(const QString& typed);

// The address that opens a chat with this number (as mobileNumber gives it) with the text typed in.
QString address(const QString& number, const QString& text);

// Why the client cannot be told: no mobile at all, or one that is not a Brazilian mobile. Empty
// when the mobile will do.
QString mobileProblem(const QString& typed);

} // namespace whatsapp

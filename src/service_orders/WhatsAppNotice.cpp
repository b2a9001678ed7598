/*
 * Builds the message that tells a client how their order stands. The template comes from the shop
 * setting or from the default, and fill swaps its placeholders for the order's facts. mobileNumber
 * turns a typed phone into the digits the chat address wants, and address joins the number and the
 * text. mobileProblem runs the same number check to explain why a client cannot be told.
 */
#include "service_orders/WhatsAppNotice.h"

#include "data/Database.h"
#include "platform/Formats.h"

#include <QUrl>
#include <algorithm>

namespace whatsapp {

namespace {
    const QString templateSetting = QStringLiteral("whatsapp.modelo");

    // The area codes in use; a number with any other two first digits was mistyped.
    bool isAreaCode(int code)
    {
        static const int codes[] = { 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 24, 27, 28, 31, 32, 33, 34, 35, 37, 38,
            41, 42, 43, 44, 45, 46, 47, 48, 49, 51, 53, 54, 55, 61, 62, 63, 64, 65, 66, 67, 68, 69, 71, 73, 74, 75, 77,
            79, 81, 82, 83, 84, 85, 86, 87, 88, 89, 91, 92, 93, 94, 95, 96, 97, 98, 99 };
        return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
    }
} // namespace

QString defaultTemplate()
{
    return QStringLiteral("Olá, {cliente}!\nAqui é da {loja}.\nSua ordem de serviço nº {ordem} ({equipamento}) está: "
                          "{situacao}.\nValor total: {total}.\nObrigado pela preferência!");
}

QString storedTemplate(Database& db)
{
    const QString stored = db.shopSetting(templateSetting);
    // A stored text of only blanks counts as no template, so the default comes back.
    return stored.trimmed().isEmpty() ? defaultTemplate() : stored;
}

bool saveTemplate(Database& db, const QString& text)
{
    // A blank template is stored as an empty text, which storedTemplate then turns into the
    // default.
    return db.setShopSetting(templateSetting, text.trimmed().isEmpty() ? QString() : text);
}

QString fill(const QString& text, const OrderFacts& facts)
{
    // Names are matched without regard to case, so "{Cliente}" is replaced too.
    const std::pair<QString, QString> values[] = {
        { QStringLiteral("{cliente}"), facts.client.trimmed() },
        { QStringLiteral("{ordem}"), facts.number },
        { QStringLiteral("{equipamento}"), facts.equipment.trimmed() },
        { QStringLiteral("{situacao}"), facts.state.trimmed() },
        { QStringLiteral("{total}"), fmt::currency(facts.total) },
        { QStringLiteral("{loja}"), facts.shop.trimmed() },
    };
    // One pass, so a value holding a placeholder's name (a client called "{ordem}") stays as it is.
    QString out;
    // Example: with number "42", "nº {ordem}." becomes "nº 42.". At the brace the name matches,
    // "42" is appended and i skips the seven characters of the name. With an unknown "{x}", no
    // name matches, so its brace is copied like any other character.
    for (qsizetype i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == u'{')
            for (const auto& [name, value] : values)
                if (QStringView(text).mid(i).startsWith(name, Qt::CaseInsensitive)) {
                    out += value;
                    i += name.size();
                    replaced = true;
                    break;
                }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

QString mobileNumber(const QString& typed)
{
    QString digits;
    // Only ASCII digits are kept. A digit of another script is neither a blank nor allowed
    // punctuation, so it rejects the whole entry.
    for (const QChar c : typed)
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
        else if (!c.isSpace() && !QStringLiteral("()-.+/").contains(c))
            return {}; // letters: a note, not a number
    // Example: "+55 81 99876-5432" gives the 13 digits "5581998765432". The country code is
    // dropped, leaving "81998765432": 11 digits, 9 as the third, area 81. So "55" is put back in
    // front.
    if (digits.size() == 13 && digits.startsWith(QLatin1String("55")))
        digits.remove(0, 2);
    else if (digits.size() == 12 && digits.startsWith(u'0'))
        digits.remove(0, 1); // the long-distance 0
    // The size test comes first, so digits[2] is read only when there are 11 digits.
    if (digits.size() != 11 || digits[2] != u'9' || !isAreaCode(digits.left(2).toInt()))
        return {};
    return QStringLiteral("55") + digits;
}

QString address(const QString& number, const QString& text)
{
    // Every character but letters, digits and -._~ is encoded, '&', '+', '#' and line breaks
    // included, so the text arrives whole as the one parameter it is.
    return QStringLiteral("https://wa.me/") + number + QStringLiteral("?text=")
        + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString mobileProblem(const QString& typed)
{
    // Checked before the number itself, so a missing mobile gets its own message rather than the
    // invalid-number one.
    if (typed.trimmed().isEmpty())
        return QStringLiteral("Este cliente não tem celular cadastrado. Informe o celular (com DDD) na O.S ou no "
                              "cadastro do cliente para avisá-lo pelo WhatsApp.");
    if (mobileNumber(typed).isEmpty())
        return QStringLiteral("O celular \"%1\" não parece um celular válido do Brasil (DDD e nove dígitos, "
                              "começando por 9). Corrija o número para avisar o cliente pelo WhatsApp.")
            .arg(typed.trimmed());
    return {};
}

} // namespace whatsapp

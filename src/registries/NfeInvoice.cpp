/*
 * Reads one NF-e XML document into an Invoice, streaming it with QXmlStreamReader and keeping the
 * local names of the open elements in path, so that each field is taken only from its place under
 * infNFe. The values under ide, emit and each det's prod are captured as they are met, each held
 * to its layout length, and an item is appended when its det closes. Only after the whole document
 * is read are the access key, number, series, date, issuer and items checked. Any failure returns
 * a ReadResult with error set; readFile checks the file itself before handing it to read.
 */
#include "registries/NfeInvoice.h"

#include "platform/TaxId.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <cmath>

namespace nfe {

namespace {

    bool allDigits(const QString& s)
    {
        for (QChar c : s)
            if (c < u'0' || c > u'9')
                return false;
        // Empty text counts as not digits, so a blank number, series or barcode fails every test
        // that uses this.
        return !s.isEmpty();
    }

    // Decimal numbers of the layout: a point, no thousands separator.
    bool number(const QString& text, double& out)
    {
        bool ok = false;
        out = text.trimmed().toDouble(&ok);
        return ok && std::isfinite(out);
    }

    QString itemError(const Item& item, const QString& what)
    {
        return QStringLiteral("O item %1 da NF-e tem %2.").arg(item.number).arg(what);
    }

    // The longest text the layout allows in each element read; a file with more is not an invoice
    // any issuer's system could have sent, and its texts never reach a screen.
    int layoutLimit(QStringView element)
    {
        // A name missing from this table gets a limit of 0, so any non-empty value of an element
        // read without an entry would be refused; each element read below has an entry.
        static const QHash<QString, int> limits {
            { QStringLiteral("nNF"), 9 },
            { QStringLiteral("serie"), 3 },
            { QStringLiteral("dhEmi"), 25 },
            { QStringLiteral("dEmi"), 10 },
            { QStringLiteral("CNPJ"), 14 },
            { QStringLiteral("CPF"), 11 },
            { QStringLiteral("xNome"), 60 },
            { QStringLiteral("cProd"), 60 },
            { QStringLiteral("cEAN"), 14 },
            { QStringLiteral("xProd"), 120 },
            { QStringLiteral("NCM"), 8 },
            { QStringLiteral("uCom"), 6 },
            { QStringLiteral("qCom"), 16 },
            { QStringLiteral("vUnCom"), 22 },
            { QStringLiteral("vProd"), 16 },
        };
        return limits.value(element.toString(), 0);
    }

    QString tooLong(QStringView element, qsizetype size)
    {
        return QStringLiteral("o campo %1 com %2 caracteres (o limite é %3)")
            .arg(element.toString())
            .arg(size)
            .arg(layoutLimit(element));
    }

} // namespace

bool validAccessKey(const QString& key)
{
    // Characters 7 to 20 are the issuer's CNPJ or CPF, which may carry capital letters; the check
    // digit counts every character as its code minus 48, so a key of digits is checked as always.
    if (key.size() != 44 || !allDigits(key.left(6)) || !allDigits(key.mid(20)) || !taxid::hasCnpjForm(key.mid(6, 14)))
        return false;
    int sum = 0;
    int weight = 2;
    // Weights 2 to 9 are applied from character 43 leftward and start again at 2 after 9.
    for (int i = 42; i >= 0; --i) {
        sum += (key.at(i).unicode() - u'0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    // A remainder of 0 or 1 needs check digit 0, any other 11 minus the remainder: a sum of 100
    // leaves 1 and needs 0, and a sum of 105 leaves 6 and needs 5.
    const int check = rest < 2 ? 0 : 11 - rest;
    return key.at(43).unicode() - u'0' == check;
}

ReadResult read(QIODevice& device)
{
    ReadResult result;
    Invoice& inv = result.invoice;
    // fail stores the reason and returns the result as read so far, so the error, not the invoice,
    // tells whether the read worked.
    auto fail = [&](const QString& why) {
        result.error = why;
        return result;
    };
    const QString notInvoice = QStringLiteral("O arquivo não é uma NF-e.");

    QXmlStreamReader xml(&device);
    QStringList path; // local names of the open elements
    // sawInvoice keeps a second infNFe from being read; inInvoice is true only between the first
    // one's start and end.
    bool inInvoice = false, sawInvoice = false;
    QString id, numberText, seriesText, issued, cnpj, cpf;
    Item item;
    bool inItem = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        switch (token) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            // An NF-e never declares a document type; one that does is not read any further, so
            // that no entity it defines can reach outside the file or multiply itself.
            return fail(QStringLiteral("O arquivo não é uma NF-e: ele traz uma declaração de tipo de documento (DTD), "
                                       "que uma NF-e não tem."));
        case QXmlStreamReader::StartElement: {
            const QString name = xml.name().toString();
            const QString parent = path.isEmpty() ? QString() : path.last();
            const QString grand = path.size() >= 2 ? path.at(path.size() - 2) : QString();
            // The root must be one of the two elements an NF-e file starts with; anything else
            // stops the read at once.
            if (path.isEmpty() && name != QLatin1String("nfeProc") && name != QLatin1String("NFe"))
                return fail(notInvoice);
            if (name == QLatin1String("infNFe") && parent == QLatin1String("NFe") && !sawInvoice) {
                inInvoice = sawInvoice = true;
                // "NFe" plus 44 key characters is 47; keeping 48 lets an overlong Id fail the key
                // check below instead of passing after being cut.
                id = xml.attributes().value(QLatin1String("Id")).toString().left(48);
            } else if (inInvoice && grand == QLatin1String("infNFe")
                && (parent == QLatin1String("ide") || parent == QLatin1String("emit"))) {
                QString* field = nullptr;
                if (parent == QLatin1String("ide")) {
                    if (name == QLatin1String("nNF"))
                        field = &numberText;
                    else if (name == QLatin1String("serie"))
                        field = &seriesText;
                    else if (name == QLatin1String("dhEmi") || (name == QLatin1String("dEmi") && issued.isEmpty()))
                        field = &issued;
                } else if (name == QLatin1String("CNPJ")) {
                    field = &cnpj;
                } else if (name == QLatin1String("CPF")) {
                    field = &cpf;
                } else if (name == QLatin1String("xNome")) {
                    field = &inv.issuerName;
                }
                if (field) {
                    *field = xml.readElementText().trimmed();
                    if (field->size() > layoutLimit(name))
                        return fail(QStringLiteral("A NF-e tem %1.").arg(tooLong(name, field->size())));
                    continue; // the reader is at the element's end: nothing to pop
                }
            } else if (inInvoice && name == QLatin1String("det") && parent == QLatin1String("infNFe")) {
                // The count is checked as each det starts, so the read stops as soon as one item
                // more than maxItems begins.
                if (inv.items.size() == maxItems)
                    return fail(QStringLiteral("A NF-e tem mais de %1 itens, o limite do leiaute.").arg(maxItems));
                item = Item();
                inItem = true;
                // A missing or non-numeric nItem gives 0.
                item.number = xml.attributes().value(QLatin1String("nItem")).toInt();
            } else if (inItem && parent == QLatin1String("prod") && grand == QLatin1String("det")) {
                QString* field = nullptr;
                QString numeric;
                if (name == QLatin1String("cProd"))
                    field = &item.supplierCode;
                else if (name == QLatin1String("cEAN"))
                    field = &item.gtin;
                else if (name == QLatin1String("xProd"))
                    field = &item.description;
                else if (name == QLatin1String("NCM"))
                    field = &item.ncm;
                else if (name == QLatin1String("uCom"))
                    field = &item.unit;
                if (field) {
                    *field = xml.readElementText().trimmed();
                    if (field->size() > layoutLimit(name))
                        return fail(itemError(item, tooLong(name, field->size())));
                    continue;
                }
                double* value = name == QLatin1String("qCom") ? &item.quantity
                    : name == QLatin1String("vUnCom")         ? &item.unitPrice
                    : name == QLatin1String("vProd")          ? &item.total
                                                              : nullptr;
                if (value) {
                    const QString text = xml.readElementText().trimmed();
                    // On an XML error the switch is left without the number check; the loop then
                    // ends, and the reader's own error is reported below instead of a not-a-number
                    // message.
                    if (xml.hasError())
                        break;
                    if (text.size() > layoutLimit(name))
                        return fail(itemError(item, tooLong(name, text.size())));
                    if (!number(text, *value))
                        return fail(itemError(item, QStringLiteral("um valor que não é número em %1").arg(name)));
                    continue;
                }
            }
            path << name;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!path.isEmpty())
                path.removeLast();
            // After the pop, path.last() is the det's parent; only a det directly under infNFe
            // completes an item.
            if (inItem && xml.name() == QLatin1String("det") && path.size() >= 1
                && path.last() == QLatin1String("infNFe")) {
                inItem = false;
                inv.items << item;
            } else if (inInvoice && xml.name() == QLatin1String("infNFe")) {
                inInvoice = false;
            }
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        // A cut-off file ends in this error; any other XML fault is reported with the reader's
        // message and line.
        if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            return fail(QStringLiteral("O arquivo da NF-e está incompleto (danificado)."));
        return fail(QStringLiteral("O arquivo não é uma NF-e válida: %1 (linha %2).")
                        .arg(xml.errorString())
                        .arg(xml.lineNumber()));
    }
    if (!sawInvoice)
        return fail(notInvoice);

    // The Id must be "NFe" followed by a valid 44-character key.
    if (!id.startsWith(QLatin1String("NFe")) || !validAccessKey(id.mid(3)))
        return fail(QStringLiteral("A chave de acesso da NF-e é inválida; o arquivo pode estar danificado."));
    inv.accessKey = id.mid(3);
    bool ok = false;
    // toLongLong alone would accept a sign; allDigits keeps plain digits only, and the test for <=
    // 0 refuses a number made of zeros.
    inv.number = numberText.toLongLong(&ok);
    if (!ok || !allDigits(numberText) || inv.number <= 0)
        return fail(QStringLiteral("A NF-e não traz um número válido."));
    // A missing series becomes 0; a series that is present must be digits.
    inv.series = seriesText.isEmpty() ? 0 : seriesText.toInt(&ok);
    if (!seriesText.isEmpty() && (!ok || !allDigits(seriesText)))
        return fail(QStringLiteral("A NF-e não traz uma série válida."));
    // "2026-12-10T14:32:00-03:00": the date and time as the issuer wrote them.
    inv.issueDate = QDate::fromString(issued.left(10), Qt::ISODate);
    if (!inv.issueDate.isValid())
        return fail(QStringLiteral("A NF-e não traz uma data de emissão válida."));
    // A dEmi holds only the date, so mid gives an empty string there and issueTime is left invalid
    // without failing the read.
    inv.issueTime = QTime::fromString(issued.mid(11, 8), QStringLiteral("HH:mm:ss"));
    // A CNPJ of digits is taken as it always was; one with letters is new enough to be held to its
    // check digits.
    const bool cnpjOk = taxid::hasCnpjForm(cnpj) && (allDigits(cnpj) || taxid::validCnpj(cnpj));
    // A CPF counts only when there is no CNPJ at all, so a malformed CNPJ fails even with a CPF
    // present; the CPF needs 11 digits, and no check digit is tested.
    if (cnpjOk || (cnpj.isEmpty() && cpf.size() == 11 && allDigits(cpf)))
        inv.issuerTaxId = cnpj.isEmpty() ? cpf : cnpj;
    else
        return fail(QStringLiteral("A NF-e não traz o CNPJ ou o CPF do emitente."));
    if (inv.issuerName.isEmpty())
        return fail(QStringLiteral("A NF-e não traz o nome do emitente."));
    if (inv.items.isEmpty())
        return fail(QStringLiteral("A NF-e não tem itens."));
    // Items are checked in order, and the read stops at the first bad one; quantity must be above
    // zero, while a unit price of zero passes.
    for (Item& it : inv.items) {
        if (it.supplierCode.isEmpty())
            return fail(itemError(it, QStringLiteral("o código do produto em branco")));
        if (it.description.isEmpty())
            return fail(itemError(it, QStringLiteral("a descrição em branco")));
        if (it.quantity <= 0)
            return fail(itemError(it, QStringLiteral("quantidade zero ou negativa")));
        if (it.unitPrice < 0)
            return fail(itemError(it, QStringLiteral("valor unitário negativo")));
        // "SEM GTIN" (or nothing) means the item has no barcode; so does anything but digits.
        if (!allDigits(it.gtin))
            it.gtin.clear();
    }
    return result;
}

ReadResult readFile(const QString& path)
{
    QFile file(path);
    // isFile refuses directories and missing paths before the open is tried.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        ReadResult r;
        r.error = QStringLiteral("Não foi possível abrir o arquivo: %1").arg(file.errorString());
        return r;
    }
    // The size is checked before any parsing, so a file over maxFileSize is never read.
    if (file.size() > maxFileSize) {
        ReadResult r;
        r.error = QStringLiteral("O arquivo é grande demais para uma NF-e.");
        return r;
    }
    return read(file);
}

} // namespace nfe

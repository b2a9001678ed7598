/*
 * Supplier rules that need no window: the tax id as it is stored, the tax-id check on
 * tbfornecedor, the payment terms offered and the printable supplier sheet. The suppliers screen
 * calls installRules when it is built and normaliseTaxId before each save, and supplierSheet reads
 * the current record's fields by name.
 */
#include "registries/SupplierRules.h"

#include "platform/TaxId.h"
#include "registries/RecordSheet.h"
#include "registries/TaxIdRule.h"

namespace suppliers {

QString normaliseTaxId(const QString& typed)
{
    QString bare = typed;
    // Only points, hyphens and slashes are removed; spaces and other characters stay and count
    // toward the length, so "123 456.789-01" becomes "123 456789 01", 13 characters, and is
    // returned like that.
    bare.remove(u'.').remove(u'-').remove(u'/');
    // A CNPJ may carry letters, which the tax authority writes in capitals.
    if (taxid::hasCnpjForm(bare.toUpper()))
        bare = bare.toUpper();
    // "12345678901" becomes "123.456.789-01".
    if (bare.size() == 11)
        return bare.left(3) + u'.' + bare.mid(3, 3) + u'.' + bare.mid(6, 3) + u'-' + bare.mid(9);
    // "12ABC34501DE35" becomes "12.ABC.345/01DE-35".
    if (bare.size() == 14)
        return bare.left(2) + u'.' + bare.mid(2, 3) + u'.' + bare.mid(5, 3) + u'/' + bare.mid(8, 4) + u'-'
            + bare.mid(12);
    return bare;
}

void installRules() { registry::installTaxIdRules(QStringLiteral("tbfornecedor"), QStringLiteral("CNPJ_CPF")); }

QStringList paymentTerms()
{
    return { QStringLiteral("Boleto"), QStringLiteral("Dinheiro"), QStringLiteral("Cartão"),
        QStringLiteral("Parcelado"), QStringLiteral("Cheque"), QStringLiteral("Avista"), QStringLiteral("Todas") };
}

printing::Report supplierSheet(const QVariantMap& supplier)
{
    using registry::SheetEntry;
    // Only Desconto and EntregaDias are given this pattern; the other entries are printed without
    // one.
    const QString number = QStringLiteral("#,##0.##");
    // Each inner list is one printed line of label and field pairs; the two numbers of each entry
    // are passed to recordSheet as they are.
    return registry::recordSheet(QStringLiteral("Fornecedor"), supplier,
        {
            { SheetEntry { QStringLiteral("Nome:"), QStringLiteral("Nome"), 12, 70 },
                SheetEntry { QStringLiteral("Contato:"), QStringLiteral("Contato"), 16, 35 },
                SheetEntry { QStringLiteral("CPF/CNPJ:"), QStringLiteral("CNPJ_CPF"), 20, 33 } },
            { SheetEntry { QStringLiteral("Tipo Serviço:"), QStringLiteral("TipoServico"), 25, 57 },
                SheetEntry { QStringLiteral("Telefone:"), QStringLiteral("Telefone"), 18, 30 },
                SheetEntry { QStringLiteral("Trasnportadora:"), QStringLiteral("Transportadora"), 29, 27 } },
            { SheetEntry { QStringLiteral("Condição Pagamento:"), QStringLiteral("CndPagamento"), 39, 25 },
                SheetEntry { QStringLiteral("Desconto %:"), QStringLiteral("Desconto"), 24, 12, number },
                SheetEntry { QStringLiteral("Entrega (Dias):"), QStringLiteral("EntregaDias"), 28, 12, number },
                SheetEntry { QStringLiteral("Situação:"), QStringLiteral("Situacao"), 18, 18 } },
        });
}

} // namespace suppliers

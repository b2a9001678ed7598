/*
 * Holds the employee rules that need no window: the CPF check installed on the employees table, a
 * count of the service orders that name an employee, the confirmation text shown before a rename,
 * and the printable sheet for one employee. The order count is meant to be taken before the rename
 * question is built, because the question quotes that count. The sheet is built from a copy of the
 * employee's field map, with one display-only field added to it.
 */
#include "registries/EmployeeRules.h"

#include "data/Query.h"
#include "registries/RecordSheet.h"
#include "registries/TaxIdRule.h"

namespace employees {

void installRules() { registry::installTaxIdRules(QStringLiteral("tbFunciocario"), QStringLiteral("CPF")); }

int ordersNaming(Database& db, const QString& name)
{
    // A blank or whitespace-only name counts as naming no orders, and no query is run for it.
    if (name.trimmed().isEmpty())
        return 0;
    // Compared as the database compares names (without regard to case), as the reports will match them.
    const sql::Result r = sql::select(
        db, QStringLiteral("SELECT COUNT(*) FROM TOrdemServico WHERE Tecnico = ? OR Atendente = ?"), { name, name });
    return r.scalar().toInt();
}

QString renameQuestion(const QString& oldName, const QString& newName, int orders)
{
    // QString::arg fills every %1 with the old name, %2 with the order count and %3 with the new
    // name.
    return QStringLiteral("O funcionário \"%1\" aparece em %2 ordem(ns) de serviço como técnico ou atendente.\n"
                          "Essas ordens continuarão com o nome \"%1\" e não serão somadas à comissão de \"%3\".\n\n"
                          "Deseja gravar o novo nome?")
        .arg(oldName)
        .arg(orders)
        .arg(newName);
}

printing::Report employeeSheet(const QVariantMap& employee)
{
    using registry::SheetEntry;
    // Works on a copy, so the added text field never reaches the caller's map.
    QVariantMap record = employee;
    // The sheet says what the check box means rather than the letter it stores.
    record.insert(QStringLiteral("ComissionadoTexto"),
        employee.value(QStringLiteral("Comissionario")).toString() == QLatin1String("S") ? QStringLiteral("Sim")
                                                                                         : QStringLiteral("Não"));
    // Each inner list is one line of the sheet. Each entry gives a caption, the field it reads,
    // two numbers and, for Codigo and Comissao, a display mask.
    return registry::recordSheet(QStringLiteral("Funcionário"), record,
        {
            { SheetEntry { QStringLiteral("Codigo:"), QStringLiteral("Codigo"), 15, 14, QStringLiteral("0000") },
                SheetEntry { QStringLiteral("Nome:"), QStringLiteral("Nome"), 12, 85 },
                SheetEntry { QStringLiteral("Função:"), QStringLiteral("Funcao"), 16, 40 } },
            { SheetEntry { QStringLiteral("CPF:"), QStringLiteral("CPF"), 10, 32 },
                SheetEntry { QStringLiteral("RG:"), QStringLiteral("RG"), 8, 30 },
                SheetEntry { QStringLiteral("Telefone:"), QStringLiteral("Telefone"), 18, 28 },
                SheetEntry { QStringLiteral("Celular:"), QStringLiteral("Celular"), 16, 30 } },
            { SheetEntry { QStringLiteral("Endereço:"), QStringLiteral("Endereco"), 19, 90 },
                SheetEntry { QStringLiteral("Bairro:"), QStringLiteral("Bairro"), 14, 63 } },
            { SheetEntry { QStringLiteral("Cidade:"), QStringLiteral("Cidade"), 15, 60 },
                SheetEntry { QStringLiteral("UF:"), QStringLiteral("UF"), 8, 10 },
                SheetEntry { QStringLiteral("CEP:"), QStringLiteral("CEP"), 10, 22 },
                SheetEntry { QStringLiteral("Email:"), QStringLiteral("Email"), 13, 52 } },
            { SheetEntry { QStringLiteral("Comissionado:"), QStringLiteral("ComissionadoTexto"), 27, 12 },
                SheetEntry {
                    QStringLiteral("Comissão %:"), QStringLiteral("Comissao"), 25, 20, QStringLiteral("#,##0.##") } },
        });
}

} // namespace employees

/*
 * Makes ClientPicker the service order's "Pesquisar Cliente" search. choose() runs a stack
 * instance modally and reports whether it was accepted. fieldsWritten() gives five field name
 * pairs for the base class to use, and placeFocus() sends focus to the caller's equipment box.
 */
#include "registries/ServiceOrderClientPicker.h"

#include "widgets/Screens.h"

TFormPesquisaCliente::TFormPesquisaCliente(Database& db, ClientPickerCaller& caller, QWidget* parent)
    : ClientPicker(db, caller, QStringLiteral("Pesquisar Cliente"), false, parent)
{
    setObjectName(QStringLiteral("TFormPesquisaCliente"));
}

bool TFormPesquisaCliente::choose(Database& db, ClientPickerCaller& caller, QWidget* parent)
{
    TFormPesquisaCliente picker(db, caller, parent);
    return screens::execModal(&picker) == QDialog::Accepted;
}

QList<std::pair<QString, QString>> TFormPesquisaCliente::fieldsWritten() const
{
    return { { QStringLiteral("CodCliente"), QStringLiteral("Codigo") },
        { QStringLiteral("NomeCliente"), QStringLiteral("Nome") }, { QStringLiteral("CPFCNPJ"), QStringLiteral("CIC") },
        { QStringLiteral("Fone"), QStringLiteral("Fone") }, { QStringLiteral("Celular"), QStringLiteral("Celular") } };
}

void TFormPesquisaCliente::placeFocus(Method)
{
    // The method is ignored: the next thing typed is always the equipment.
    focusAndSelect(caller().pickerBox(ClientPickerCaller::Box::Equipment));
}

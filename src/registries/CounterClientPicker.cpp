/*
 * Counter variant of ClientPicker, titled for the cash counter and built with the flag true. It
 * names the caller fields that receive the picked client's code and name, and decides where focus
 * lands afterwards. choose runs the picker modally and returns true only when it is accepted.
 */
#include "registries/CounterClientPicker.h"

#include "widgets/Screens.h"

#include <QLineEdit>

TFormPesquisaClienteCaixa::TFormPesquisaClienteCaixa(Database& db, ClientPickerCaller& caller, QWidget* parent)
    : ClientPicker(db, caller, QStringLiteral("Pesquisar Cliente - Caixa"), true, parent)
{
    setObjectName(QStringLiteral("TFormPesquisaClienteCaixa"));
}

bool TFormPesquisaClienteCaixa::choose(Database& db, ClientPickerCaller& caller, QWidget* parent)
{
    TFormPesquisaClienteCaixa picker(db, caller, parent);
    return screens::execModal(&picker) == QDialog::Accepted;
}

QList<std::pair<QString, QString>> TFormPesquisaClienteCaixa::fieldsWritten() const
{
    // Pairs CodCliente with Codigo and NomeCliente with Nome.
    return { { QStringLiteral("CodCliente"), QStringLiteral("Codigo") },
        { QStringLiteral("NomeCliente"), QStringLiteral("Nome") } };
}

void TFormPesquisaClienteCaixa::placeFocus(Method method)
{
    // After an Insert pick, focus moves on to the seller code box.
    if (method == Method::Insert) {
        focusAndSelect(caller().pickerBox(ClientPickerCaller::Box::SellerCode));
        return;
    }
    // A click leaves the counter in its client code box, the name beside it ready to be typed over.
    if (QLineEdit* name = caller().pickerBox(ClientPickerCaller::Box::ClientName))
        name->selectAll();
    // Each box is checked for null because the caller may not provide it.
    if (QLineEdit* code = caller().pickerBox(ClientPickerCaller::Box::ClientCode))
        code->setFocus(Qt::OtherFocusReason);
}

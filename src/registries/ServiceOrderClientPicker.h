#pragma once

#include "registries/ClientPicker.h"

// "Pesquisar Cliente", the service order's client picker: writes the client's code, name, CPF/CNPJ
// and phones into the current service order, over whatever was typed there. Starts in table order.
class TFormPesquisaCliente : public ClientPicker {
    Q_OBJECT
public:
    TFormPesquisaCliente(Database& db, ClientPickerCaller& caller, QWidget* parent = nullptr);

    // Opens the picker modally; true when a client was written into the caller's order.
    static bool choose(Database& db, ClientPickerCaller& caller, QWidget* parent = nullptr);

protected:
    QList<std::pair<QString, QString>> fieldsWritten() const override;
    void placeFocus(Method method) override;
};

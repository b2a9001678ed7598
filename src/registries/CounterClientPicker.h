#pragma once

#include "registries/ClientPicker.h"

// "Pesquisar Cliente - Caixa", the sale counter's client picker: writes the client's code and name
// into the current sale. Starts in name order.
class TFormPesquisaClienteCaixa : public ClientPicker {
    Q_OBJECT
public:
    TFormPesquisaClienteCaixa(Database& db, ClientPickerCaller& caller, QWidget* parent = nullptr);

    // Opens the picker modally; true when a client was written into the caller's sale.
    static bool choose(Database& db, ClientPickerCaller& caller, QWidget* parent = nullptr);

protected:
    QList<std::pair<QString, QString>> fieldsWritten() const override;
    void placeFocus(Method method) override;
};

#pragma once

#include "printing/Report.h"
#include "registries/RegistryScreen.h"

class QButtonGroup;

// "Fornecedores"
class TFormFornecedor : public RegistryScreen {
    Q_OBJECT
public:
    explicit TFormFornecedor(Database& db, QWidget* parent = nullptr);

    // What "Cadastro Fornecedores", the button "&Fornecedores (F6)" and F6 open: the screen, modal.
    static int open(Database& db, QWidget* parent = nullptr);

    void gravar() override;
    void imprimir() override;
    // The supplier sheet of the current supplier, as it is previewed.
    printing::Report sheet() const;

protected:
    // The CNPJ / CPF is stored in its pattern, however the record comes to be saved.
    bool beforeSave(Table& table) override;

private:
    QButtonGroup* m_situacao = nullptr;
};

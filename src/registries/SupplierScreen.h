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

private:
    QButtonGroup* m_situacao = nullptr;
};

#pragma once

#include "printing/Report.h"
#include "registries/RegistryScreen.h"

class QComboBox;
class QPushButton;

// "Cadastro Funcionários"
class TFormFuncionario : public RegistryScreen {
    Q_OBJECT
public:
    explicit TFormFuncionario(Database& db, QWidget* parent = nullptr);

    // What "Cadastro de Funcionários" opens: the screen, modal.
    static int open(Database& db, QWidget* parent = nullptr);

    QPushButton* exitButton() const { return m_exit; }
    QComboBox* roleBox() const { return m_roles; }

    void gravar() override;
    void imprimir() override;
    // The employee sheet of the current employee, as it is previewed.
    printing::Report sheet() const;

protected:
    void newRecord(Table& table) override;
    // A new name for an employee whom service orders name: the orders keep the old name, so the
    // user is told what the rename leaves behind and decides. False when the save should not go on.
    bool beforeSave(Table& table) override;

private:
    QComboBox* m_roles = nullptr;
    QPushButton* m_exit = nullptr;
};

#pragma once

#include "printing/Report.h"

#include <QDialog>

class Database;
class Ean13View;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Geração de Codigo Barra EAN13": completes up to 12 digits into an EAN-13 code, shows it with a
// live preview, prints a sheet of it and, opened for a new product, hands the code to that product.
class TFGeraCodigoBarra : public QDialog {
    Q_OBJECT
public:
    // Sim: opened by the product registry, the code goes to the product being entered.
    // Nao: opened from the menus, the code is only shown and printed.
    enum class Mode { Sim, Nao };

    TFGeraCodigoBarra(Database& db, Mode mode, QWidget* parent = nullptr);

    // What the menu entries do: the screen, modal, in mode Nao.
    static int open(Database& db, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    // The complete code while both boxes hold text, else empty.
    QString code() const;

    QLineEdit* codeBox() const { return m_codeBox; }
    QLineEdit* digitBox() const { return m_digitBox; }
    QWidget* resultLine() const { return m_result; }
    QLabel* resultCode() const { return m_resultCode; }
    QGroupBox* previewBox() const { return m_previewBox; }
    Ean13View* preview() const { return m_preview; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* generateButton() const { return m_generate; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* exitButton() const { return m_exit; }

    // The commands, as the buttons run them.
    void limpar();
    void gerar();
    void imprimir();

    // The sheet "Vizualizar / Imprimir" previews: the shown code 72 times.
    printing::Report sheetReport() const;

    // Closing clears both boxes and hides the preview.
    void done(int result) override;

Q_SIGNALS:
    // Mode Sim only: a code that "Gerar" made for the digits shown and that no product has yet.
    void codeChosen(const QString& thirteenDigits);

private:
    void digitsEdited();
    void showResult();
    void handOver(const QString& code);

    Database& m_db;
    Mode m_mode;
    QString m_lastCode; // the code last shown, so that only a new code is checked and handed over
    QLabel* m_verifica = nullptr;
    QLineEdit* m_codeBox = nullptr;
    QLineEdit* m_digitBox = nullptr;
    QWidget* m_result = nullptr;
    QLabel* m_resultCode = nullptr;
    QGroupBox* m_previewBox = nullptr;
    Ean13View* m_preview = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_generate = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_exit = nullptr;
};

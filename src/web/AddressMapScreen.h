#pragma once

#include <QDialog>
#include <QUrl>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWebEngineView;

// "Localizar Endereço"
class TFormMapsGoogle : public QDialog {
    Q_OBJECT
public:
    explicit TFormMapsGoogle(QWidget* parent = nullptr);

    // What "Maps Google" does: a new window, modal.
    static int open(QWidget* parent = nullptr);

    QLineEdit* cityBox() const { return m_city; }
    QComboBox* stateBox() const { return m_state; }
    QLineEdit* streetBox() const { return m_street; }
    QLineEdit* cepBox() const { return m_cep; }
    QPushButton* mapButton() const { return m_byAddress; }
    QPushButton* cepButton() const { return m_byCep; }
    QWebEngineView* browser() const { return m_browser; }
    // The address last handed to the browser; empty before the first search.
    QUrl lastAddress() const { return m_address; }

    // "Buscar (Ver Mapa)"
    void buscarEndereco();
    // "Buscar por CEP"
    void buscarCep();

private:
    void showAddress(const QUrl& address);

    QLineEdit* m_city = nullptr;
    QComboBox* m_state = nullptr;
    QLineEdit* m_street = nullptr;
    QLineEdit* m_cep = nullptr;
    QPushButton* m_byAddress = nullptr;
    QPushButton* m_byCep = nullptr;
    QWebEngineView* m_browser = nullptr;
    QUrl m_address;
};

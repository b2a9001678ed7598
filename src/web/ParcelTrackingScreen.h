#pragma once

#include <QDialog>
#include <QUrl>

class QLineEdit;
class QPushButton;
class QWebEngineView;

// "Rastreamento de Sedex, Encomenda PAC, AR etc."
class TFormRastrear : public QDialog {
    Q_OBJECT
public:
    explicit TFormRastrear(QWidget* parent = nullptr);

    // What "Correios Localizador" does: a new window, modal.
    static int open(QWidget* parent = nullptr);

    QLineEdit* codeBox() const { return m_code; }
    QPushButton* trackButton() const { return m_track; }
    QWebEngineView* browser() const { return m_browser; }
    // The address last handed to the browser; empty before the first search.
    QUrl lastAddress() const { return m_address; }

    // "Rastrear Agora!"
    void rastrear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_code = nullptr;
    QPushButton* m_track = nullptr;
    QWebEngineView* m_browser = nullptr;
    QUrl m_address;
};

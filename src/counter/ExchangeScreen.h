#pragma once

#include <QDialog>
#include <QHash>
#include <functional>

class Database;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class Table;
class TableModel;
class TRealEdit;
namespace printing {
class Report;
}
namespace counter {
struct Outcome;
}

// "Troca & Devoluções": goods brought back after a counter sale. The operator finds the sale by
// its number, takes returned items out of it or deletes the whole sale, and prints a credit
// voucher for the customer. Finalized sales change here without a password, which is why only
// administrators reach this screen.
class TFTrocaDev : public QDialog {
    Q_OBJECT
public:
    explicit TFTrocaDev(Database& db, QWidget* parent = nullptr);

    // What the main window's entry does: the screen, modal.
    static int open(Database& db, QWidget* parent = nullptr);

    Table& sales() const { return *m_sales; }
    Table& items() const { return *m_items; }
    QLineEdit* saleCodeBox() const { return m_saleCode; }
    QTableView* grid() const { return m_grid; }
    QFrame* voucherPanel() const { return m_voucher; }
    QLineEdit* voucherValue() const { return m_value; }
    TRealEdit* voucherMirror() const { return m_mirror; }
    QLineEdit* voucherClient() const { return m_client; }
    QLineEdit* voucherPlaceAndDate() const { return m_placeDate; }
    QRadioButton* purchases() const { return m_purchases; }
    QRadioButton* cash() const { return m_cash; }
    QLineEdit* voucherNotes() const { return m_notes; }
    QPushButton* button(const QString& caption) const;
    // The text shown beside a caption of the sale ("Total da Venda: " …).
    QString shown(const QString& caption) const;

    // The commands, as the buttons run them.
    void localizar(); // "ok", Enter in the sale number box
    void cancelarItem(); // "Cancelar Item Selecionado"
    void cancelarCupom(); // "&Cancelar Cupom"
    void gerarVale(); // "&Gerar Vale Compra"
    void salvar(); // "Sal&var"
    void imprimirVale(); // "Gerar"
    void fecharVale(); // "Fechar"
    void totalizar();

    // Where the voucher goes to be seen and printed: the report preview, unless a test looks instead.
    using Previewer = std::function<void(const printing::Report&)>;
    void setPreviewer(Previewer previewer) { m_previewer = std::move(previewer); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSale();
    QWidget* buildButtons();
    QFrame* buildVoucher();
    void showSale();
    qint64 saleKey() const;
    bool hasSale() const;
    bool postPending();
    void tell(const counter::Outcome& outcome);

    Database& m_db;
    Table* m_sales = nullptr;
    Table* m_items = nullptr;
    TableModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QLineEdit* m_saleCode = nullptr;
    QHash<QString, QWidget*> m_shown;
    QHash<QString, QPushButton*> m_buttons;
    QFrame* m_voucher = nullptr;
    QLineEdit* m_value = nullptr;
    TRealEdit* m_mirror = nullptr;
    QLineEdit* m_client = nullptr;
    QLineEdit* m_placeDate = nullptr;
    QRadioButton* m_purchases = nullptr;
    QRadioButton* m_cash = nullptr;
    QLineEdit* m_notes = nullptr;
    Previewer m_previewer;
};

#pragma once

#include "platform/Prompt.h"
#include "registries/ClientPicker.h"
#include "registries/ProductPicker.h"

#include <QDialog>

class Database;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class Table;
class TableModel;
class TRealEdit;

namespace counter {
class AdminPasswordPanel;
class ClientSellerPanel;
class DiscountPanel;
class PaymentPanel;
class TillCommands;
}

// "Caixa": the sale counter, worked from the keyboard and a barcode scanner. It numbers a sale,
// identifies client and seller, rings up products against the stock, takes a discount within the
// settings' limit, the payment and the change, finalizes, cancels and deletes sales.
class TFormFrenteCaixa : public QDialog, public ClientPickerCaller, public ProductPickerCaller {
    Q_OBJECT
public:
    TFormFrenteCaixa(Database& db, const QString& operatorName, const QString& accessLevel, QWidget* parent = nullptr);
    ~TFormFrenteCaixa() override;

    // What the main window's F3 does: the counter, modal.
    static int open(Database& db, const QString& operatorName, const QString& accessLevel, QWidget* parent = nullptr);

    Table& sales() const { return *m_sales; }
    Table& items() const { return *m_items; }
    QLineEdit* codeBox() const { return m_code; }
    QLineEdit* quantityBox() const { return m_quantity; }
    TRealEdit* receivedBox() const { return m_received; }
    QTableView* grid() const { return m_grid; }
    QString titleText() const;
    QString changeText() const;
    QString unitPriceText() const;
    QString itemTotalText() const;
    QString subTotalText() const;
    QString welcomeText() const;
    counter::ClientSellerPanel* clientPanel() const { return m_clientPanel; }
    counter::DiscountPanel* discountPanel() const { return m_discountPanel; }
    counter::PaymentPanel* paymentPanel() const { return m_paymentPanel; }
    counter::AdminPasswordPanel* passwordPanel() const { return m_passwordPanel; }
    counter::TillCommands* tillCommands() const { return m_till; }
    double netTotal() const { return m_netTotal; }
    // The installation this counter works for: it resumes only the unfinished sale it left (see
    // counter/OpenSales.h). thisInstallation() unless told otherwise.
    QString installation() const { return m_installation; }
    void setInstallation(const QString& id) { m_installation = id; }
    // Counter stock of the code read last.
    double lastStock() const { return m_lastStock; }

    // Every key the counter answers, wherever the focus is; false for keys it leaves alone.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    // The commands.
    void abrir(); // what showing the counter does
    void novaVenda(); // F5
    void lerProduto(); // Enter in the code box
    void quantidadeEnter(); // Enter in the quantity box
    bool totalizar(); // false when the sale could not be stored with its total
    void excluirItem(); // "Excluir Item", Ctrl+E
    void abrirDesconto(); // F1 with the panel hidden
    void confirmarDesconto(); // F1 with the panel shown, Enter in its box
    void fecharDesconto(); // "Fechar (x)"
    void alternarPagamento(); // F2
    void prepararPagamento(); // F6
    void calcularTroco(); // Ctrl+T
    void valorRecebidoEnter(); // Enter in the received-amount box
    void finalizar(); // F11
    void cancelar(); // F4
    void alternarSenha(); // Ctrl+X
    void confirmarSenha(); // F7
    void cancelarSenha(); // "Cancela&r"
    void localizarVenda(); // Ctrl+Q, a click on the sale number
    void mostrarPainelCliente(QWidget* focus = nullptr); // Ctrl+C, Ctrl+V
    void alternarObservacoes(); // Ctrl+O
    bool confirmarPainel(); // F9; true when it set "CONSUMIDOR"
    void clienteEnter(); // Enter in the client code
    void buscarCliente(); // F8
    void buscarProduto(); // F3
    void imprimirA4(); // Ctrl+A
    void imprimirCupom(); // Ctrl+P, and after F11 when the printer is set to print
    void mostrarPix(); // the PIX code of the amount to pay
    QString pixCode(); // the code printed for a sale paid by PIX, empty otherwise
    bool paidByPix() const;
    bool pixCodeIsCurrent(); // false when the customer must be shown the code of the new total
    void visualizarCupom(); // Ctrl+D
    void reprintLastCoupon(); // Alt+U, the right-click menu: "2ª VIA" of the last finalized sale
    void sair(); // F12

    // ClientPickerCaller, ProductPickerCaller
    Table& pickerTarget() override;
    QLineEdit* pickerBox(Box box) override;
    QLineEdit* productCodeBox() override;

public Q_SLOTS:
    void reject() override; // leaving: refused while the last sale is open

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QWidget* buildBody();
    QWidget* buildButtons();
    void bindFields();
    void saleChanged();
    void showSaleState();
    bool mayLeave();
    bool isFinalized(); // as stored, whatever is pending
    bool showsStoredSale() const;
    bool refuseIfFinalized();
    // A sale another computer finalized or cancelled since it was shown here is told and shown as
    // it is now.
    bool refuseIfChangedElsewhere();
    void showChangedElsewhere(const QString& message);
    // The sale this computer resumes (see counter/OpenSales.h): its key, 0 when none.
    qint64 resumableSale();
    // Puts the cursor on it; false (the cursor on the last sale) when there is none.
    bool goToResumableSale();
    bool removeOrTell(const QString& shownState);
    void readOnce();
    void readyForNextScan();
    void refuseRead(const QString& text, PromptIcon icon);
    bool closePanel();
    void placePaymentPanel();
    void showButtons();
    bool postSale();
    void resetInput();
    void setTitle(const QString& text);
    void welcomeTick();
    void gridKey(int key);

    Database& m_db;
    QString m_operator;
    QString m_accessLevel;
    QString m_installation;
    Table* m_sales = nullptr;
    Table* m_items = nullptr;
    TableModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_saleNumber = nullptr;
    QLabel* m_saleDate = nullptr;
    QLabel* m_seller = nullptr;
    QLabel* m_unitPrice = nullptr;
    QLabel* m_itemTotal = nullptr;
    QLabel* m_subTotal = nullptr;
    QLabel* m_change = nullptr;
    QLabel* m_operatorLabel = nullptr;
    QLabel* m_welcome = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_quantity = nullptr;
    TRealEdit* m_received = nullptr;
    counter::ClientSellerPanel* m_clientPanel = nullptr;
    counter::DiscountPanel* m_discountPanel = nullptr;
    counter::PaymentPanel* m_paymentPanel = nullptr;
    counter::AdminPasswordPanel* m_passwordPanel = nullptr;
    counter::TillCommands* m_till = nullptr;
    QList<QPushButton*> m_saleButtons; // the commands that change the sale
    QTimer* m_welcomeTimer = nullptr;
    int m_welcomeStep = 0;
    double m_netTotal = 0;
    QString m_lastCode;
    double m_lastStock = 0;
    bool m_finalizing = false;
    bool m_leaveApproved = false;
    bool m_confirmingPanel = false;
    // While the message of a refused read is shown, the digits of the next scan are kept here and
    // its Enter, once the message closes, reads them.
    bool m_holdingScan = false;
    QString m_heldScan;
    bool m_heldEnter = false;
    qint64 m_lastFinalized = 0; // the sale this counter finalized last
    // The last PIX code shown: the sale it was for and the amount it carries.
    struct ShownPix {
        qint64 sale = 0;
        double amount = 0;
    } m_shownPix;
};

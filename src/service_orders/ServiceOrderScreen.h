#pragma once

#include "printing/Report.h"
#include "registries/ClientPicker.h"
#include "registries/ProductPicker.h"
#include "service_orders/OrderDocuments.h"

#include <QDate>
#include <QDialog>
#include <QVariant>
#include <optional>

class CaptionPanel;
class Database;
class DiscountPanel;
class HelpPanel;
class NumberPanel;
class PreviousServicesPanel;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableView;
class QuotePanel;
class ReceivingPanel;
class ReopenPanel;
class SearchPanel;
class Table;
class TableModel;
class TPDFEx;
class TRealEdit;

// "Ordem de Serviços / Orçamento": one service order or quote from intake to payment, its items
// with the stock check, its totals and discount, finishing, receiving and reopening. The main
// window keeps one and shows it modally; every showing reads the tables again at the last order.
class TFormOrdem : public QDialog, public ClientPickerCaller, public ProductPickerCaller {
    Q_OBJECT
public:
    TFormOrdem(Database& db, const QString& accessLevel = QStringLiteral("S"), QWidget* parent = nullptr);
    ~TFormOrdem() override;

    // The level of the user working now (the client registry opened from here follows it).
    void setAccessLevel(const QString& level) { m_accessLevel = level; }

    Table& order() const { return *m_order; }
    Table& items() const { return *m_items; }
    double lastItemSum() const { return m_itemSum; }

    // Boxes and buttons, for the keyboard and for tests.
    QLineEdit* box(const QString& field) const; // a box bound to a field of the order
    QComboBox* stateCombo() const { return m_state; }
    QComboBox* technicianList() const { return m_technician; }
    QComboBox* attendantList() const { return m_attendant; }
    QButtonGroup* kindGroup() const { return m_kind; }
    QLineEdit* codeBox() const { return m_code; }
    QLineEdit* quantityBox() const { return m_quantity; }
    TRealEdit* unitPriceBox() const { return m_unitPrice; }
    QTableView* itemGrid() const { return m_grid; }
    QLabel* totalLabel() const { return m_total; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* reopenButton() const { return m_reopen; }
    QPushButton* finishButton() const { return m_finish; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* clientButton() const { return m_clientButton; }
    QPushButton* whatsAppButton() const { return m_whatsApp; }
    ReceivingPanel* receivingPanel() const { return m_receiving; }
    DiscountPanel* discountPanel() const { return m_discount; }
    ReopenPanel* reopenPanel() const { return m_reopenPanel; }
    NumberPanel* numberPanel() const { return m_number; }
    CaptionPanel* captionPanel() const { return m_captions; }
    HelpPanel* helpPanel() const { return m_help; }
    QuotePanel* quotePanel() const { return m_quote; }
    SearchPanel* searchPanel() const { return m_search; }
    PreviousServicesPanel* previousPanel() const { return m_previous; }
    TPDFEx* orderPdf() const { return m_orderPdf; }
    TPDFEx* quotePdf() const { return m_quotePdf; }
    QLabel* caption(const QString& field) const; // the label of a customisable box

    // --- Commands, as buttons and keys run them.
    void novoRegistro(); // "&Novo Registro", F5
    bool gravar(); // "&Gravar"
    void cancelar(); // "&Cancelar"
    void deletar(); // "&Deletar"
    void move(int where); // the arrows: 0 first, 1 prior, 2 next, 3 last
    void sair(); // "&Sair"
    void pickClient(bool checked); // "(F3)"/F3 (checked) or a click on "Cod. Cliente"
    void clientByCode(); // Enter in "Cod. Cliente"
    void finalizar(); // "Finalizar (F2)", F2
    void imprimirCupom(); // F6, "Impr.Termica": the order's coupon
    void imprimirReciboEntrega(); // F4: the delivery-receipt coupon
    void imprimirOrdem(); // "Ordem de serviço": the order on A4
    void imprimirOrcamento(); // "Imprimir Orçamento": the quote panel
    void imprimirComValores(); // Ctrl+A, "  Imprimir (Ctrl+A)": the quote with prices
    void imprimirSemValores(); // Ctrl+B, "  Imprimir (Ctrl+B)": the quote without prices
    void imprimirReciboA4(); // "Recibo de Entrega": the delivery receipt on A4
    void avisarCliente(); // "Avisar Cliente (WhatsApp)", F9: the order's state to the client's mobile
    void salvarOsPdf(); // popup "Salvar O.S PDF "
    void salvarOrcamentoPdf(); // popup "Salvar Orçamento PDF"
    void localizar(); // "Localizar", a click on "Nº Ordem:"
    void servicosAnteriores(bool bySerial); // F7 (the client's), F8 (the serial number's)
    // Moves to the order with this Chave, storing the pending change of the order it leaves.
    bool goToOrder(qint64 chave);
    // The current order's document, filled; nullopt (after saying why) when there is nothing to print.
    std::optional<printing::Report> document(orderdocs::Kind kind);
    void confirmarRecebimento(); // "Comfirmar (F12)", F12
    void leaveReceiving(); // "Sair" of the receiving panel
    void toggleReopen(); // "Alterar O.S"
    void reopenOk(); // "Ok" of the password panel
    void showNumberPanel(); // "Inserir Nº O.S Inicial"
    void numberSaveAndLeave(); // "Gravar e Sair"
    void showCaptionPanel(); // "Personalizar Campos", Ctrl+D
    void captionsChange(); // "Alterar" of the caption panel
    void captionsLeave(); // "Sair" of the caption panel
    void addByCode(); // Enter in the product code box
    void AddVendasV(); // Ctrl+Shift+F5
    void AddVendaFinal(); // Ctrl+Shift+F4
    void pickProduct(); // F1, "(F1)"
    void removeItem(); // the remove button
    void deleteItemAtOnce(); // popup "Deletar Item Selecionado!"
    void insertLine(); // popup "Inserir Linha"
    void desconto(); // "Desconto"
    void confirmDiscount(); // "Comfirmar (F1)" of the discount panel
    void closeDiscount(); // "Fechar (x)"
    // Recomputes and stores the totals; false when the discount was empty and has just been set to
    // 0,00, which stops the command that asked (the user repeats it).
    bool totalizar();
    // The lock rule: a finished order takes no change.
    void Os_Finalizadas();

    // ClientPickerCaller, ProductPickerCaller.
    Table& pickerTarget() override;
    QLineEdit* pickerBox(Box box) override;
    QLineEdit* productCodeBox() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepUnfinished();
    struct Product {
        double code = 0;
        QString description;
        double price = 0;
        QString monitorar;
        QString permiteVenda;
    };

    void buildForm();
    void bindFields();
    void addShortcuts();
    void openTables();
    void orderChanged();
    void applyCaptions();
    void fillStaffLists();
    QVariantMap currentOrder() const;
    QList<QWidget*> panels() const;
    void printDocument(orderdocs::Kind kind);
    void saveDocument(TPDFEx* pdf, orderdocs::Kind kind);
    bool refuseWhenLocked();
    bool hasOrder();
    bool guardWithoutOrder();
    qint64 currentChave() const;
    std::optional<Product> findProduct(const QString& typed, bool quiet);
    // Steps 3 to 6 of adding an item; step 5 and 6 only when skipCheck.
    void addProduct(const Product& p, bool skipCheck);
    bool writeItem(const Product& p, const QString& quantityText);
    void resetEntry(bool clearPrice);
    void updateChange();
    void stateComboChanged();
    void setPaid(bool paid);
    void moveGridColumn(int step);

    Database& m_db;
    QString m_accessLevel;
    Table* m_order = nullptr;
    Table* m_items = nullptr;
    Table* m_captionsTable = nullptr;
    TableModel* m_itemModel = nullptr;

    QHash<QString, QWidget*> m_boxes;
    QHash<QString, QLabel*> m_captionLabels;
    QPushButton* m_thermal = nullptr;
    QComboBox* m_state = nullptr;
    QComboBox* m_technician = nullptr;
    QComboBox* m_attendant = nullptr;
    QButtonGroup* m_kind = nullptr;
    QLabel* m_clientCodeLabel = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_quantity = nullptr;
    TRealEdit* m_unitPrice = nullptr;
    QTableView* m_grid = nullptr;
    QLabel* m_total = nullptr;
    QWidget* m_header = nullptr;
    QScrollArea* m_scroller = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_reopen = nullptr;
    QPushButton* m_finish = nullptr;
    QPushButton* m_whatsApp = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_clientButton = nullptr;
    QPushButton* m_pickProduct = nullptr;
    QPushButton* m_discountButton = nullptr;
    QList<QWidget*> m_lockable;

    ReceivingPanel* m_receiving = nullptr;
    DiscountPanel* m_discount = nullptr;
    ReopenPanel* m_reopenPanel = nullptr;
    NumberPanel* m_number = nullptr;
    CaptionPanel* m_captions = nullptr;
    HelpPanel* m_help = nullptr;
    QuotePanel* m_quote = nullptr;
    SearchPanel* m_search = nullptr;
    PreviousServicesPanel* m_previous = nullptr;
    TPDFEx* m_orderPdf = nullptr;
    TPDFEx* m_quotePdf = nullptr;
    QDate m_openedOn; // the day the screen was shown: its orders are not earlier services

    double m_itemSum = 0;
    std::optional<Product> m_lastProduct;
    QVariant m_discountBefore; // the discount when its panel opened
    QVariant m_paidOnBefore; // DtOs and ForPagamento when the receiving panel opened
    QVariant m_paymentBefore;
    QString m_stateBefore;
    bool m_stateGuard = false;
};

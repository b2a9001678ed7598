#pragma once

#include <QDialog>
#include <QVariantList>

class Database;
class Navigator;
class ProductReportPanel;
class ProductSearchPanel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Table;

// "Cadastro": the products and services the shop sells. Shows the computed stock and the picture
// of the current product; a stored product's code can never be changed.
class TFormProdutos : public QDialog {
    Q_OBJECT
public:
    TFormProdutos(Database& db, QWidget* parent = nullptr);
    ~TFormProdutos() override;

    // What "Cadastro de Produtos" does: the screen, modal, at the last product (a new one when
    // there is none yet).
    static int openAtLast(Database& db, QWidget* parent = nullptr);

    Table& table() const { return *m_table; }
    QLineEdit* codeBox() const { return m_code; }
    QLineEdit* descriptionBox() const { return m_description; }
    QLineEdit* costBox() const { return m_cost; }
    QLineEdit* marginBox() const { return m_margin; }
    QLineEdit* priceBox() const { return m_price; }
    QLineEdit* stockBox() const { return m_stock; }
    QLineEdit* minimumBox() const { return m_minimum; }
    QCheckBox* serviceBox() const { return m_service; }
    QCheckBox* sellWithoutStockBox() const { return m_sellWithoutStock; }
    QComboBox* categoryBox() const { return m_category; }
    QComboBox* brandBox() const { return m_brand; }
    QComboBox* unitBox() const { return m_unit; }
    QLabel* picture() const { return m_picture; }
    QString pictureShown() const { return m_pictureFile; }
    QLabel* codeLabel() const { return m_codeLabel; }
    Navigator* navigator() const { return m_navigator; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* saveNewButton() const { return m_saveNew; }
    QPushButton* saveEditButton() const { return m_saveEdit; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* searchButton() const { return m_search; }
    QPushButton* reportButton() const { return m_report; }
    QPushButton* copyCodeButton() const { return m_copyCode; }
    QPushButton* generateButton() const { return m_generate; }
    QPushButton* calculateButton() const { return m_calculate; }
    ProductSearchPanel* searchPanel() const { return m_searchPanel; }
    ProductReportPanel* reportPanel() const { return m_reportPanel; }

    // The commands, as their buttons and keys run them.
    void incluirNovo();
    void salvarNovo();
    void salvarEdicao();
    void cancelar();
    void excluir();
    void procurarCodigo();
    void calcular();
    void copiarCodigo();
    void gerarCodigo();
    void escolherFoto(); // a click on the picture
    // "Incluir Nova" beside a list: 0 category, 1 brand, 2 unit.
    void incluirNaLista(int list);
    // Esc, "S&air" and the window's close: a product being typed is not dropped without asking.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool isTyping() const;
    void buildForm();
    void bindFields();
    void reloadLists();
    // After every move, save, cancel or delete: the stock recomputed, the picture, the code lock.
    void showCurrent();
    void refreshStock();
    void showPicture();
    void applyCodeLock();
    void applyButtons();

    Database& m_db;
    Table* m_table;
    Navigator* m_navigator = nullptr;
    QLineEdit *m_code = nullptr, *m_description = nullptr, *m_cost = nullptr, *m_margin = nullptr,
              *m_price = nullptr, *m_stock = nullptr, *m_minimum = nullptr;
    QCheckBox *m_service = nullptr, *m_sellWithoutStock = nullptr;
    QComboBox *m_category = nullptr, *m_brand = nullptr, *m_unit = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_codeLabel = nullptr;
    QString m_pictureFile;
    QPushButton *m_new = nullptr, *m_saveNew = nullptr, *m_saveEdit = nullptr, *m_cancel = nullptr,
                *m_delete = nullptr, *m_search = nullptr, *m_report = nullptr, *m_exit = nullptr,
                *m_copyCode = nullptr, *m_generate = nullptr, *m_calculate = nullptr;
    QPushButton* m_addToList[3] {};
    ProductSearchPanel* m_searchPanel = nullptr;
    ProductReportPanel* m_reportPanel = nullptr;
    bool m_showing = false;
    QVariantList m_typingFrom; // the record as the insert or edit began
};

#pragma once

#include <QDialog>

class Database;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTableView;
class Table;
class TableModel;

// What the product picker needs from the screen that opens it: the code box the chosen product's
// code goes into ("mskCodigo" of the counter and of the service order).
class ProductPickerCaller {
public:
    virtual ~ProductPickerCaller() = default;
    virtual QLineEdit* productCodeBox() = 0;
};

// "Consulta Produtos": choosing a product by its description. Typing narrows the list to the
// descriptions that begin with the text; F2 shows them all again; the caller's own key (F3 for
// the counter, F1 for the service order) writes the product's code into the caller's code box,
// gives that box the focus and closes. The other key does nothing.
class TFConsulta : public QDialog {
    Q_OBJECT
public:
    // callerTag: "F3" (the counter) or "F1" (the service order).
    TFConsulta(Database& db, ProductPickerCaller& caller, const QString& callerTag, QWidget* parent = nullptr);

    QString callerTag() const { return m_tag; }
    QLineEdit* descriptionBox() const { return m_text; }
    QTableView* grid() const { return m_grid; }
    Table& products() const { return *m_products; }
    QLabel* codeLabel() const { return m_code; }
    QLabel* descriptionLabel() const { return m_description; }
    QLabel* priceLabel() const { return m_price; }
    QLabel* picture() const { return m_picture; }
    QString pictureShown() const { return m_pictureFile; }
    QStatusBar* statusBar() const { return m_status; }

    // The selection key: writes and closes when key is the caller's; false otherwise.
    bool select(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void narrow(const QString& text);
    void showCurrent();

    ProductPickerCaller& m_caller;
    QString m_tag;
    Table* m_products;
    TableModel* m_model;
    QLineEdit* m_text;
    QTableView* m_grid;
    QLabel* m_code;
    QLabel* m_description;
    QLabel* m_price;
    QLabel* m_picture;
    QString m_pictureFile;
    QStatusBar* m_status;
};

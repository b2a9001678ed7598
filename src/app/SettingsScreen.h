#pragma once

#include <QDialog>

class Database;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class Table;

// "Configurações": the highest discount allowed on a sale or service order and, for
// administrators, the shop's PIX receiver and whether the counter sells only with the till open.
class TFormConfigs : public QDialog {
    Q_OBJECT
public:
    explicit TFormConfigs(Database& db, QWidget* parent = nullptr, bool administrator = false);
    QLineEdit* discountBox() const { return m_discount; }
    QPushButton* saveButton() const { return m_save; }
    // The PIX page's boxes; null unless an administrator opened the screen.
    QLineEdit* pixKeyBox() const { return m_pixKey; }
    QLineEdit* pixNameBox() const { return m_pixName; }
    QLineEdit* pixCityBox() const { return m_pixCity; }
    QPushButton* pixSaveButton() const { return m_pixSave; }
    // "Exigir abertura de caixa"; null unless an administrator opened the screen.
    QCheckBox* tillRequiredBox() const { return m_tillRequired; }
    Table& table() const { return *m_table; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Table* m_table;
    QLineEdit* m_discount;
    QPushButton* m_save;
    QLineEdit* m_pixKey = nullptr;
    QLineEdit* m_pixName = nullptr;
    QLineEdit* m_pixCity = nullptr;
    QPushButton* m_pixSave = nullptr;
    QCheckBox* m_tillRequired = nullptr;

    void addPixPage(Database& db, QTabWidget* tabs);
    void addTillPage(Database& db, QTabWidget* tabs);
};

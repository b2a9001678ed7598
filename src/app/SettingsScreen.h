#pragma once

#include <QDialog>

class Database;
class QLineEdit;
class QPushButton;
class Table;

// "Configurações": the highest discount allowed on a sale or service order.
class TFormConfigs : public QDialog {
    Q_OBJECT
public:
    explicit TFormConfigs(Database& db, QWidget* parent = nullptr);
    QLineEdit* discountBox() const { return m_discount; }
    QPushButton* saveButton() const { return m_save; }
    Table& table() const { return *m_table; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Table* m_table;
    QLineEdit* m_discount;
    QPushButton* m_save;
};

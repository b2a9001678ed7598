#pragma once

#include <QDialog>

class Database;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QPushButton;
class QTabWidget;
class Table;

// "Configurações": the highest discount allowed on a sale or service order and, for
// administrators, the shop's PIX receiver, whether the counter sells only with the till open, the
// WhatsApp message that tells a client how the order stands and the warranty of service orders.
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
    // The WhatsApp message and the warranty pages; null unless an administrator opened the screen.
    QPlainTextEdit* whatsAppTemplateBox() const { return m_whatsAppTemplate; }
    QPushButton* whatsAppSaveButton() const { return m_whatsAppSave; }
    QPlainTextEdit* warrantyTermsBox() const { return m_warrantyTerms; }
    QSpinBox* serviceDaysBox() const { return m_serviceDays; }
    QSpinBox* productDaysBox() const { return m_productDays; }
    QPushButton* warrantySaveButton() const { return m_warrantySave; }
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
    QPlainTextEdit* m_whatsAppTemplate = nullptr;
    QPushButton* m_whatsAppSave = nullptr;
    QPlainTextEdit* m_warrantyTerms = nullptr;
    QSpinBox* m_serviceDays = nullptr;
    QSpinBox* m_productDays = nullptr;
    QPushButton* m_warrantySave = nullptr;

    void addPixPage(Database& db, QTabWidget* tabs);
    void addTillPage(Database& db, QTabWidget* tabs);
    void addWhatsAppPage(Database& db, QTabWidget* tabs);
    void addWarrantyPage(Database& db, QTabWidget* tabs);
};

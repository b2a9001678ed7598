#pragma once

#include <QHash>
#include <QWidget>
#include <functional>

class Database;
namespace printing {
class Report;
}
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class Table;
class TableModel;

// The page "Emitir Recibo" of the receipts screen: one receipt of cadastro at a time, its payer
// taken from the clients, its issuer typed or taken from the companies, and its two printed forms.
class ReceiptPage : public QWidget {
    Q_OBJECT
public:
    ReceiptPage(Database& db, const QString& accessLevel, QWidget* parent = nullptr);

    Table& table() const { return *m_table; }
    // The box of a field of the receipt ("Valor2", "Reci", "Emitente" …).
    QWidget* box(const QString& field) const { return m_boxes.value(field); }
    QLineEdit* clientSearch() const { return m_search; }
    QComboBox* companyChoice() const { return m_companies; }
    QRadioButton* typeIssuer() const { return m_typeIssuer; }
    QRadioButton* findIssuer() const { return m_findIssuer; }
    QRadioButton* personalised() const { return m_personalised; }
    QRadioButton* standard() const { return m_standard; }
    QWidget* copiesPanel() const { return m_copiesPanel; }
    QRadioButton* oneCopy() const { return m_oneCopy; }
    QRadioButton* twoCopies() const { return m_twoCopies; }
    QPushButton* printOne() const { return m_printOne; }
    QPushButton* printTwo() const { return m_printTwo; }
    QPushButton* button(const QString& caption) const;
    QTableView* list() const { return m_list; }

    // The commands, as the buttons run them.
    void novo();
    bool gravar();
    void cancelar();
    void apagar();
    void imprimir();
    void printStandard(int copies);
    // Enter in "Codigo Cliente".
    void clientCodeEntered();
    // A client chosen in "Recebi(emos)".
    void clientChosen(const QString& name);
    void companyChosen(const QString& name);
    // Leaving "Valor do Recibo": false when the box keeps the focus.
    bool valueLeft();
    void searchByName(const QString& text);

    // The record as the printed forms take it, pending changes included.
    QVariantMap record() const;
    // Where a document goes to be seen and printed: the report preview, unless a test looks instead.
    using Previewer = std::function<void(const printing::Report&)>;
    void setPreviewer(Previewer previewer) { m_previewer = std::move(previewer); }

private:
    void build();
    void bind();
    void updateButtons();
    void preview(const printing::Report& report);
    void loadIssuerLists();
    void setIssuerMode(bool typed);
    bool amountReady();

    Database& m_db;
    QString m_accessLevel;
    Table* m_table = nullptr;
    TableModel* m_model = nullptr;
    QTableView* m_list = nullptr;
    QHash<QString, QWidget*> m_boxes;
    QHash<QString, QPushButton*> m_buttons;
    QLineEdit* m_search = nullptr;
    QComboBox* m_companies = nullptr;
    QStackedWidget* m_issuerStack = nullptr;
    QRadioButton* m_typeIssuer = nullptr;
    QRadioButton* m_findIssuer = nullptr;
    QRadioButton* m_personalised = nullptr;
    QRadioButton* m_standard = nullptr;
    QWidget* m_copiesPanel = nullptr;
    QRadioButton* m_oneCopy = nullptr;
    QRadioButton* m_twoCopies = nullptr;
    QPushButton* m_printOne = nullptr;
    QPushButton* m_printTwo = nullptr;
    Previewer m_previewer;
};

#pragma once

#include <QDate>
#include <QHash>
#include <QWidget>
#include <functional>

class Database;
namespace printing {
class Report;
}
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class Table;
class TableModel;

// The page "Emitir Nota Promissória " of the receipts screen: one note of BD_NP at a time, its
// due date and amount in words, its payee taken from the companies and its debtor from the clients.
class NotePage : public QWidget {
    Q_OBJECT
public:
    NotePage(Database& db, QWidget* parent = nullptr);

    Table& table() const { return *m_table; }
    QWidget* box(const QString& field) const { return m_boxes.value(field); }
    QComboBox* dayBox() const { return m_day; }
    QComboBox* monthBox() const { return m_month; }
    QComboBox* yearBox() const { return m_year; }
    QPushButton* fillDueWords() const { return m_fillDue; }
    QLineEdit* debtorSearch() const { return m_search; }
    QPushButton* button(const QString& caption) const { return m_buttons.value(caption); }
    QTableView* list() const { return m_list; }

    void novo();
    bool gravar();
    void cancelar();
    void apagar();
    void imprimir();
    // The button beside the due date: writes the date in words, or says the date is not complete.
    bool fillDueDate();
    void payeeChosen(const QString& name);
    void debtorChosen(const QString& name);
    bool valueLeft();
    void searchDebtor(const QString& text);

    QVariantMap record() const;
    // Where a document goes to be seen and printed: the report preview, unless a test looks instead.
    using Previewer = std::function<void(const printing::Report&)>;
    void setPreviewer(Previewer previewer) { m_previewer = std::move(previewer); }

private:
    void build();
    void bind();
    void updateButtons();
    void preview(const printing::Report& report);
    void showDueDate();
    void dueDatePicked();
    // The due date the three boxes give; invalid when one is empty or the day is not in the month.
    QDate dueDate() const;
    bool amountReady();

    Database& m_db;
    Table* m_table = nullptr;
    TableModel* m_model = nullptr;
    QTableView* m_list = nullptr;
    QHash<QString, QWidget*> m_boxes;
    QHash<QString, QPushButton*> m_buttons;
    QComboBox* m_day = nullptr;
    QComboBox* m_month = nullptr;
    QComboBox* m_year = nullptr;
    QPushButton* m_fillDue = nullptr;
    QLineEdit* m_search = nullptr;
    bool m_showing = false;
    Previewer m_previewer;
};

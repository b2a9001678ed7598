#pragma once

#include "cash/BillRules.h"
#include "printing/Report.h"

#include <QDialog>
#include <QHash>
#include <functional>

class Database;
class FieldLink;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableView;
class QVBoxLayout;
class QGridLayout;
class RecordBar;
class Table;
class TableModel;

// Everything in which the bills to receive and the bills to pay differ, as texts and names.
struct BillsProfile {
    bills::Book book = bills::Book::Receivables;
    QString caption;
    QString objectName;
    QString dueOrder; // the table's index on the due date
    QString newCaption, newHint, deleteCaption;
    QString undoQuestion;
    QString paidCaption; // the status after settling, before the payment date when that is shown
    bool paidShowsDate = false;
    QString reminderTitle, reminderHint;
    QString memoField; // the remarks memo of the cheque group
    QString chequeGroup;
    QString amountCaption;
    QString codeCaption, locateCodeTitle, codeNotFound;
    QString locateNameTitle;
    QString searchPage;
    // Captions over the list for "Não Paga", "Paga", "Todas" and a date range.
    QString openCaption, settledCaption, allCaption, rangeCaption;
    // The remembered-entry lists: the file that switches them on, then the name and reference lists.
    QString listSwitch, nameList, referenceList;
    bool nameListSaved = false; // whether the name box has its own "Salvar"
    QString nameAlreadyListed, referenceAlreadyListed;
    bool numbersInstalments = false; // a new bill gets instalment 1
    // Search grid columns: field, title.
    QList<QPair<QString, QString>> searchColumns;
    QList<QPair<QString, QString>> sideColumns;
};

// The screen shared by the bills to receive and the bills to pay: the record page with its list,
// filters, status, reminder of the day and name lists, and the search page with its buttons. Each
// screen gives its profile and adds its own pages and panels through the hooks below.
class BillsScreen : public QDialog {
    Q_OBJECT
public:
    ~BillsScreen() override;

    const BillsProfile& profile() const { return m_profile; }
    Table& table() const { return *m_table; }
    Table& reminder() const { return *m_reminder; }
    RecordBar* bar() const { return m_bar; }
    QTabWidget* pages() const { return m_pages; }
    QWidget* box(const QString& field) const { return m_boxes.value(field); }
    QComboBox* nameBox() const;
    QComboBox* referenceBox() const;
    QLabel* listCaption() const { return m_listCaption; }
    QLabel* totalLabel() const { return m_total; }
    QLabel* searchTotalLabel() const { return m_searchTotal; }
    QLabel* countLabel() const { return m_count; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QPushButton* statusButton() const { return m_statusButton; }
    QWidget* reminderPanel() const { return m_reminderPanel; }
    QLabel* reminderTotal() const { return m_reminderTotal; }
    QLabel* reminderDate() const { return m_reminderDate; }
    QLineEdit* fromBox() const { return m_from; }
    QLineEdit* toBox() const { return m_to; }
    QLineEdit* searchFrom() const { return m_searchFrom; }
    QLineEdit* searchTo() const { return m_searchTo; }
    QLineEdit* locateBox() const { return m_locate; }
    QPushButton* referenceSave() const { return m_referenceSave; }
    QPushButton* nameSave() const { return m_nameSave; }
    QWidget* searchPageWidget() const { return m_searchPage; }
    QPushButton* button(const QString& caption) const;
    QTableView* list() const { return m_list; }
    QTableView* searchGrid() const { return m_searchGrid; }

    // The commands, as the buttons and keys run them.
    void novo(bool clearFilter = true);
    bool gravar();
    void cancelar();
    void apagar();
    void toggleStatus();
    void applyListFilter(bills::ListFilter which);
    void applySearch(bills::SearchButton::Kind kind);
    void searchByCode();
    void searchByName();
    void locate(const QString& text);
    void showReminder(bool shown);
    void saveReference();
    void saveName();
    void imprimir();
    double recomputeTotal();

    // The list report over the bills shown.
    virtual printing::Report listReport() const = 0;
    // Where reports go to be seen: the preview, unless a test looks instead.
    using Previewer = std::function<void(const printing::Report&)>;
    void setPreviewer(Previewer previewer) { m_previewer = std::move(previewer); }

protected:
    BillsScreen(Database& db, BillsProfile profile, QWidget* parent);
    // Builds the pages; the subclass calls it at the end of its constructor, once its own parts exist.
    void build();
    void fitToScreen();
    void showEvent(QShowEvent* event) override;

    // Hooks of the two screens.
    virtual void addFilterButtons(QGridLayout* filterBox);
    virtual void addSearchButtons(QGridLayout* grid, int& row, int& column);
    virtual void addRecordPanels(QVBoxLayout* side);
    virtual void addPages() { }
    virtual void afterCopyStored() { applyListFilter(bills::ListFilter::Open); }
    virtual void afterTotal(double) { }
    virtual void searchPageEntered();
    virtual void recordPageEntered();
    // A key the screen handles itself before the shared ones; true when handled.
    virtual bool screenKey(QKeyEvent*) { return false; }
    bool openedByMagnifier() const { return m_byMagnifier; }
    bool focusKeysOn() const { return m_focusKeys; }
    void setFocusKeys(bool on) { m_focusKeys = on; }
    QWidget* recordPage() const { return m_recordPage; }
    void preview(const printing::Report& report);
    void refreshReminder();
    void setListCaption(const QString& text);
    void loadLists();
    QDate reminderDay() const { return m_reminderDay; }
    QDate typedDate(QLineEdit* box) const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    Database& m_db;
    BillsProfile m_profile;

private:
    QWidget* buildRecordPage();
    QWidget* buildSearchPage();
    void bindFields();
    void updateStatus();
    void updateCount();
    void nextMonthCopy(const bills::Remembered& remembered);
    void pageChanged(int page);

    Table* m_table = nullptr;
    Table* m_reminder = nullptr;
    TableModel* m_listModel = nullptr;
    TableModel* m_searchModel = nullptr;
    TableModel* m_reminderModel = nullptr;
    RecordBar* m_bar = nullptr;
    QTabWidget* m_pages = nullptr;
    QWidget* m_recordPage = nullptr;
    QScrollArea* m_scroller = nullptr;
    QWidget* m_searchPage = nullptr;
    QHash<QString, QWidget*> m_boxes;
    QList<FieldLink*> m_links;
    QHash<QString, QPushButton*> m_buttons;
    QTableView* m_list = nullptr;
    QTableView* m_searchGrid = nullptr;
    QLabel* m_listCaption = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_searchTotal = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_statusButton = nullptr;
    QWidget* m_reminderPanel = nullptr;
    QLabel* m_reminderTotal = nullptr;
    QLabel* m_reminderDate = nullptr;
    QLabel* m_showReminder = nullptr;
    QLabel* m_codeLabel = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QLineEdit* m_searchFrom = nullptr;
    QLineEdit* m_searchTo = nullptr;
    QLineEdit* m_locate = nullptr;
    QPushButton* m_referenceSave = nullptr;
    QPushButton* m_nameSave = nullptr;
    QDate m_reminderDay;
    bool m_focusKeys = true;
    bool m_building = true;
    bool m_byMagnifier = false;
    Previewer m_previewer;
};

/*
 * Declares the modal report dialog, which holds a reference to a Database, date-period fields and
 * tabbed pages of filters. It exposes each control through an accessor and each button or key
 * action as a public command. period() turns the typed dates into a reports::Period, or gives
 * nullopt when a report must not run, and preview() takes a built printing::Report. Every widget
 * pointer starts null, so an accessor returns null until the dialog has built that widget.
 */
#pragma once

#include "reports/ReportQueries.h"

#include <QDialog>
#include <functional>

class Database;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTableWidget;
namespace printing {
class Report;
}

// "Relatórios Geral"
class TFormRelatorios : public QDialog {
    Q_OBJECT
public:
    // The dialog keeps this Database by reference and does not own it, so the database must
    // outlive the dialog.
    explicit TFormRelatorios(Database& db, QWidget* parent = nullptr);
    // Opens the window modally on one of its pages (0 "Geral" ... 5 "Ganhos %").
    static int open(Database& db, int page, QWidget* parent = nullptr);

    // Each accessor returns its field as it stands, so it gives null before that widget has been
    // built.
    QLineEdit* fromBox() const { return m_from; }
    QLineEdit* toBox() const { return m_to; }
    QTabWidget* pages() const { return m_pages; }
    QComboBox* categoryList() const { return m_category; }
    QLineEdit* sellerCode() const { return m_sellerCode; }
    QComboBox* sellerList() const { return m_sellerName; }
    QRadioButton* byProducts() const { return m_byProducts; }
    QRadioButton* byServices() const { return m_byServices; }
    QRadioButton* allSales() const { return m_all; }
    QLabel* generalCashOrders() const { return m_cashOrders; }
    QLabel* generalCashTotal() const { return m_cashTotal; }
    QTableWidget* profitGrid() const { return m_profitGrid; }
    QLabel* profitSold() const { return m_profitSold; }
    QLabel* profitGain() const { return m_profitGain; }
    QGroupBox* stockPanel() const { return m_stockPanel; }
    QTableWidget* stockGrid() const { return m_stockGrid; }
    QGroupBox* receiptsPanel() const { return m_receiptsPanel; }
    QComboBox* receiptsState() const { return m_state; }
    QCheckBox* onlyTillDifferences() const { return m_onlyDifferences; }

    // Commands of the buttons and keys.
    void priceList();
    void stockList();
    void printStockList();
    void outOfStock();
    void counterSales();
    void saleEntries();
    void orderEntries();
    void askOrderReceipts();
    void orderReceipts();
    void bestSellers();
    void bestSellersOfCategory();
    void recomputeGeneralCash();
    void printGeneralCash();
    void tillSessions(); // F6: the till sessions closed in the period
    void computeProfit();
    void printProfit();
    void sellerCommission();
    void technicianCommission();
    void openOrderSearch();
    void currentMonth();
    void todayOnly();
    void clearPeriod();
    void sellerCodeLeft();
    void sellerChosen(const QString& name);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // As a QObject::eventFilter override, it only sees events of objects on which this dialog has
    // been installed as a filter.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The typed period; nullopt (after saying why, for a date that is not a day) when a report must
    // not run.
    std::optional<reports::Period> period();
    void preview(const printing::Report& report);
    void clearRadios();
    QWidget* generalPage();
    QWidget* productsPage();
    QWidget* commissionPage();
    QWidget* ordersPage();
    QWidget* cashPage();
    QWidget* profitPage();
    void buildStockPanel();
    void buildReceiptsPanel();

    // Bound once at construction; a reference member cannot be reseated to another database later.
    Database& m_db;
    // These two are kept as fields, outside any widget, so a period and a query result persist
    // from one command call to the next.
    reports::Period m_profitPeriod;
    sql::Result m_profitRows;

    // All widget pointers default to null, so code that reads one before its page is built gets
    // null.
    QLineEdit *m_from = nullptr, *m_to = nullptr;
    QRadioButton *m_month = nullptr, *m_today = nullptr;
    QTabWidget* m_pages = nullptr;
    QComboBox* m_category = nullptr;
    QLineEdit* m_sellerCode = nullptr;
    QComboBox* m_sellerName = nullptr;
    QRadioButton *m_byProducts = nullptr, *m_byServices = nullptr, *m_all = nullptr;
    QLabel *m_cashOrders = nullptr, *m_cashTotal = nullptr;
    QCheckBox* m_onlyDifferences = nullptr;
    QTableWidget* m_profitGrid = nullptr;
    QLabel *m_profitSold = nullptr, *m_profitGain = nullptr;
    QGroupBox* m_stockPanel = nullptr;
    QTableWidget* m_stockGrid = nullptr;
    QGroupBox* m_receiptsPanel = nullptr;
    QComboBox* m_state = nullptr;
};

/*
 * Declares the cash-flow dialog. Its accessors hand out the widgets and the last computed flow,
 * and the commands are public, so they can be called directly as well as from the dialog's buttons
 * and keys. m_flow and m_period are set together by computePeriod and read by every details and
 * print command, while m_detailRows and m_detailsAreSales describe what the details panel
 * currently shows.
 */
#pragma once

#include "reports/ReportQueries.h"

#include <QDialog>

class Database;
class QChartView;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// "FLUXO DE CAIXA"
class TFormFluxo : public QDialog {
    Q_OBJECT
public:
    explicit TFormFluxo(Database& db, QWidget* parent = nullptr);
    static int open(Database& db, QWidget* parent = nullptr);

    QLineEdit* fromBox() const { return m_from; }
    QLineEdit* toBox() const { return m_to; }
    const reports::CashFlow& flow() const { return m_flow; }
    QString footIn() const;
    QString footOut() const;
    QString footBalance() const;
    QTableWidget* entriesGrid() const { return m_entries; }
    QTableWidget* exitsGrid() const { return m_exits; }
    QGroupBox* detailsPanel() const { return m_details; }
    QTableWidget* detailsGrid() const { return m_detailsGrid; }
    QGroupBox* itemsPanel() const { return m_items; }
    QTableWidget* itemsGrid() const { return m_itemsGrid; }
    QPushButton* thermalButton() const { return m_thermal; }
    QChartView* chartView() const { return m_chart; }
    QRadioButton* monthButton() const { return m_month; }
    QRadioButton* todayButton() const { return m_today; }

    // The period commands: "Ok", "Mês Atual", "Hoje".
    void computePeriod();
    void currentMonth();
    void todayOnly();
    // The details panel over service orders or counter sales; a row's items.
    void showOrderDetails();
    void showSaleDetails();
    void showItemsOf(int detailRow);
    // The printed reports.
    void printSummary();
    void printEntries();
    void printExits();
    void printDetails();
    void printThermal();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<reports::Period> typedPeriod();
    void panelsChanged(); // the details or items panel opened or closed
    void fillGrid(QTableWidget* grid, const sql::Result& rows, const QStringList& columns, const QStringList& masks);
    void clearRadios();

    // Held by reference: the Database must outlive the dialog.
    Database& m_db;
    reports::CashFlow m_flow;
    reports::Period m_period;
    // True when the details panel shows counter sales, false for service orders; decides the items
    // query and the details report.
    bool m_detailsAreSales = false;
    // The rows behind the details grid, in grid order, which showItemsOf indexes by row.
    sql::Result m_detailRows;
    // Keeps showEvent from resetting the period to today when the dialog is shown again after a
    // preview.
    bool m_shownOnce = false;

    QLineEdit *m_from = nullptr, *m_to = nullptr;
    QRadioButton *m_month = nullptr, *m_today = nullptr;
    QTableWidget *m_entries = nullptr, *m_exits = nullptr;
    QPushButton *m_ordersAmount = nullptr, *m_salesAmount = nullptr;
    QLabel *m_grandTotal = nullptr, *m_footIn = nullptr, *m_footOut = nullptr, *m_footBalance = nullptr;
    QGroupBox *m_details = nullptr, *m_items = nullptr;
    QTableWidget *m_detailsGrid = nullptr, *m_itemsGrid = nullptr;
    QPushButton* m_thermal = nullptr;
    QChartView* m_chart = nullptr;
};

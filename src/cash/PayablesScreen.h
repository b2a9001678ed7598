#pragma once

#include "cash/BillsScreen.h"
#include "printing/Coupons.h"

class QCalendarWidget;
class QRadioButton;

// The payables screen "Saídas do Caixa": the bills to pay, with the overdue and current-month
// filters, the sort choice, a calendar to look dates up and the list for the coupon printer.
class Tfpagar final : public BillsScreen {
    Q_OBJECT
public:
    Tfpagar(Database& db, QWidget* parent = nullptr);

    // What the main window's "Contas a Pagar" does.
    static int open(Database& db, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return m_calendar; }
    QPushButton* calendarButton() const { return m_calendarButton; }
    QPushButton* couponButton() const { return m_couponButton; }
    QRadioButton* sortByDue() const { return m_byDue; }
    QRadioButton* sortByName() const { return m_byName; }

    void mesAtual();
    void toggleCalendar();
    // "Imprimir Termica" and Shift+F1: the bills shown, to the coupon printer.
    void imprimirTermica();
    // The bytes that go to the printer for the bills shown.
    QByteArray couponBytes(coupon::CodePage page = coupon::CodePage::Windows1252) const;

    printing::Report listReport() const override;

protected:
    void addFilterButtons(QGridLayout* filterBox) override;
    void addSearchButtons(QGridLayout* grid, int& row, int& column) override;
    void addRecordPanels(QVBoxLayout* side) override;
    void afterCopyStored() override { mesAtual(); }
    void afterTotal(double sum) override;
    void searchPageEntered() override;
    void recordPageEntered() override;
    bool screenKey(QKeyEvent* event) override;

private:
    QCalendarWidget* m_calendar = nullptr;
    QPushButton* m_calendarButton = nullptr;
    QPushButton* m_couponButton = nullptr;
    QRadioButton* m_byDue = nullptr;
    QRadioButton* m_byName = nullptr;
};

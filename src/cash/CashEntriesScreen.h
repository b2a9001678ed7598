#pragma once

#include "cash/BillsScreen.h"

class QButtonGroup;
class QRadioButton;

// The receivables screen "Entradas do Caixa": the bills to receive with their instalment booklet
// and loan calculator, and the page of finished service orders still to be received.
class Tfreceber final : public BillsScreen {
    Q_OBJECT
public:
    Tfreceber(Database& db, QWidget* parent = nullptr);

    // What the main window's "Contas a Receber" does.
    static int open(Database& db, QWidget* parent = nullptr);

    // The booklet panel "Gerar Parcelas - Carnê".
    QWidget* bookletPanel() const { return m_bookletPanel; }
    QWidget* bookletBox(const QString& name) const { return m_bookletBoxes.value(name); }
    QRadioButton* downPaymentYes() const { return m_yes; }
    QRadioButton* downPaymentNo() const { return m_no; }
    QLabel* bookletCaption() const { return m_bookletCaption; }
    void gerarParcelas(); // opens the panel
    void gerarParcelaAgora();

    // The loan calculator.
    QWidget* calculator() const { return m_calculator; }
    QWidget* calculatorBox(const QString& name) const { return m_calculatorBoxes.value(name); }
    void calcular();

    // The page "Ordem de Serviços a Receber".
    Table& orders() const { return *m_orders; }
    QWidget* ordersPage() const { return m_ordersPage; }
    QLabel* orderSummary(const QString& which) const { return m_orderLabels.value(which); }
    void quitarOS();

    printing::Report listReport() const override;
    printing::Report bookletReport() const;

protected:
    void addSearchButtons(QGridLayout* grid, int& row, int& column) override;
    void addRecordPanels(QVBoxLayout* side) override;
    void addPages() override;
    bool screenKey(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateBookletCaption();
    void showOrder();

    QWidget* m_bookletPanel = nullptr;
    QHash<QString, QWidget*> m_bookletBoxes;
    QButtonGroup* m_downPayment = nullptr;
    QRadioButton* m_yes = nullptr;
    QRadioButton* m_no = nullptr;
    QLabel* m_bookletCaption = nullptr;
    int m_firstInstalment = 0;
    QWidget* m_calculator = nullptr;
    QPushButton* m_calculatorButton = nullptr;
    QHash<QString, QWidget*> m_calculatorBoxes;
    Table* m_orders = nullptr;
    QWidget* m_ordersPage = nullptr;
    QTableView* m_ordersGrid = nullptr;
    QHash<QString, QLabel*> m_orderLabels;
};

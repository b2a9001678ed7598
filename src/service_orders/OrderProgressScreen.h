#pragma once

#include "data/Filter.h"
#include "printing/Report.h"

#include <QDialog>

class Database;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class Table;
class TableModel;

// "Pesquisa Andamento das O.S": the orders of one state, technician, client or period, with their
// total, and their printed list. Each filter replaces the one before; they never combine.
class TFormPesquisa : public QDialog {
    Q_OBJECT
public:
    explicit TFormPesquisa(Database& db, QWidget* parent = nullptr);
    ~TFormPesquisa() override;

    // Opens the window modally (from the report centre) and returns when it is closed.
    static void open(Database& db, QWidget* parent = nullptr);

    // --- Filters, as their controls run them.
    void filterByState(const QString& state); // "Filtrar Por Andamento:": service orders only
    void filterByTechnician(const QString& name); // "Filtrar Por Técnico:": orders and quotes
    void filterByClient(const QString& name); // "Localizar Cliente:": orders and quotes
    bool filterByPeriod(); // "OK", Enter in the second date: service orders; false on a bad date
    void showAll(); // "Mostrar Tudo"
    void recount(); // the total and "Total de Registro: "
    void imprimir(); // "Imprimir"
    void sair(); // "&Sair"

    // The list as printed: the orders shown, in the grid's order.
    printing::Report report() const;

    Table& table() const { return *m_table; }
    QComboBox* stateList() const { return m_state; }
    QComboBox* technicianList() const { return m_technician; }
    QLineEdit* clientBox() const { return m_client; }
    QLineEdit* fromBox() const { return m_from; }
    QLineEdit* toBox() const { return m_to; }
    QTableView* grid() const { return m_grid; }
    QLabel* totalLabel() const { return m_total; }
    QLabel* countLabel() const { return m_count; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const Filter& filter);
    void fillTechnicians();

    Database& m_db;
    Table* m_table = nullptr;
    TableModel* m_model = nullptr;
    Filter m_filter;
    QComboBox* m_state = nullptr;
    QComboBox* m_technician = nullptr;
    QLineEdit* m_client = nullptr;
    QLabel* m_fromLabel = nullptr;
    QLabel* m_toLabel = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QTableView* m_grid = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_count = nullptr;
    bool m_filling = false;
};

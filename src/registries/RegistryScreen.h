#pragma once

#include "widgets/TableModel.h"

#include <QDialog>
#include <QHash>

class Database;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class RecordBar;
class Table;

// What the suppliers and employees screens have in common: one page with the record bar
// ("Incluir Novo", "Salvar", "Deletar", "&Imprimir", "Cancelar" and the moves), the "Localizar:"
// box that finds a name, the boxes of the record and a grid of the table below them. A new
// record takes the next number; Enter moves to the next box; Escape never throws away what is
// being typed. Each screen adds its boxes, then calls start().
class RegistryScreen : public QDialog {
    Q_OBJECT
public:
    ~RegistryScreen() override;

    Table& table() const { return *m_table; }
    RecordBar* bar() const { return m_bar; }
    QLineEdit* searchBox() const { return m_search; }
    QTableView* grid() const { return m_grid; }
    QTabWidget* pages() const { return m_pages; }
    // The entry box of a field ("Nome", "Telefone" …); nullptr for a field without one.
    QWidget* box(const QString& field) const;

    // The commands, as the bar's buttons run them.
    void novo();
    virtual void gravar() = 0;
    void cancelar();
    void deletar();
    virtual void imprimir() = 0;
    // What typing into "Localizar:" does: name order, at the first name equal to or after text.
    void localizar(const QString& text);

protected:
    struct Setup {
        QString tableName;
        QString codeIndex;
        QString nameIndex;
        QString page; // the caption of the record page
        QList<TableModel::Column> gridColumns;
    };
    RegistryScreen(Database& db, const Setup& setup, QWidget* parent);

    Database& database() const { return m_db; }
    QWidget* page() const { return m_page; }
    QGridLayout* form() const { return m_form; }
    QHBoxLayout* topRow() const { return m_top; }
    // Registers the box of a field, so box() finds it.
    template <typename W> W* addBox(const QString& field, W* widget)
    {
        widget->setObjectName(field);
        m_boxes.insert(field, widget);
        return widget;
    }
    // Opens the table in code order at its first record, once the boxes are bound.
    void start();
    // Default values of a new record besides its number.
    virtual void newRecord(Table&) { }
    // Runs before every save of the record, from "Salvar" or from moving away from a pending edit;
    // false stops the save (and the move).
    virtual bool beforeSave(Table&) { return true; }
    // Whether the screen may save its pending record: the numbering and the save itself, as one step.
    bool postRecord();

    void keyPressEvent(QKeyEvent* event) override;

private:
    Database& m_db;
    Setup m_setup;
    Table* m_table = nullptr;
    QTabWidget* m_pages = nullptr;
    QWidget* m_page = nullptr;
    RecordBar* m_bar = nullptr;
    QLineEdit* m_search = nullptr;
    QTableView* m_grid = nullptr;
    TableModel* m_model = nullptr;
    QGridLayout* m_form = nullptr;
    QHBoxLayout* m_top = nullptr;
    QHash<QString, QWidget*> m_boxes;
};

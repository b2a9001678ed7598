#pragma once

#include <QDialog>
#include <QHash>

class Database;
class QPushButton;
class Table;

// "Empresa"
class TFormEmpresa : public QDialog {
    Q_OBJECT
public:
    explicit TFormEmpresa(Database& db, QWidget* parent = nullptr);

    // What "Cadastro Empresa" opens: the screen, modal.
    static int open(Database& db, QWidget* parent = nullptr);

    Table& table() const { return *m_table; }
    QWidget* box(const QString& field) const { return m_boxes.value(field); }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* exitButton() const { return m_exit; }

    void salvar();
    void deletar();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // With no company saved yet the boxes stand for the record the first save creates.
    void offerNewRecord();
    void updateButtons();

    Table* m_table = nullptr;
    QHash<QString, QWidget*> m_boxes;
    QPushButton* m_save = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_exit = nullptr;
};

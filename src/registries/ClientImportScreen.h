#pragma once

#include <QDialog>
#include <memory>

class Database;
class ParadoxTable;
class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

// "Importaçõa de Dados - Orvel Veridorar": copies the clients of the earlier edition (the tables
// behind the import alias) into the clients table. Choosing the first base opens its client
// table; "IMPORTAR" copies it, showing its progress.
class TFormImportarDados : public QDialog {
    Q_OBJECT
public:
    explicit TFormImportarDados(Database& db, QWidget* parent = nullptr);
    ~TFormImportarDados() override;

    // Opens the screen modally (the main window offers it to administrators only).
    static int open(Database& db, QWidget* parent = nullptr);

    QRadioButton* option(int i) const;
    QPushButton* importButton() const { return m_import; }
    QProgressBar* progress() const { return m_progress; }
    bool sourceOpen() const;
    bool isImporting() const { return m_importing; }

    // Opens the earlier edition's client table; false (with the reason shown) when it cannot.
    bool openSource();
    // "IMPORTAR".
    void importar();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    Database& m_db;
    std::unique_ptr<ParadoxTable> m_source;
    QButtonGroup* m_options = nullptr;
    QPushButton* m_import = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    bool m_importing = false;
};

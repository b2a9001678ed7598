#pragma once

#include <QDialog>

class Database;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// "Importar Base Anterior": brings the whole earlier edition's data folder into this database (see
// ShopImport). The folder is typed or chosen; "Importar" asks once, copies with its progress shown
// table by table (the window keeps answering, and "Cancelar" stops with nothing written), and
// shows the summary that is also saved in the work folder.
class ShopImportScreen : public QDialog {
    Q_OBJECT
public:
    explicit ShopImportScreen(Database& db, QWidget* parent = nullptr);

    // Opens the screen modally (the main window offers it to administrators only). True when an
    // import was written.
    static bool open(Database& db, QWidget* parent = nullptr);

    QLineEdit* folderBox() const { return m_folder; }
    QPushButton* browseButton() const { return m_browse; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* closeButton() const { return m_close; }
    QProgressBar* progress() const { return m_progress; }
    QLabel* status() const { return m_status; }
    QPlainTextEdit* summary() const { return m_summary; }
    bool imported() const { return m_imported; }
    bool isImporting() const { return m_importing; }

    // "Procurar...": the folder dialog, starting at the typed folder or the earlier edition's alias.
    void browse();
    // "Importar".
    void importar();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    Database& m_db;
    QLineEdit* m_folder = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_close = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPlainTextEdit* m_summary = nullptr;
    bool m_importing = false;
    bool m_cancelled = false;
    bool m_imported = false;
};

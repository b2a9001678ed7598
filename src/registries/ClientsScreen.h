#pragma once

#include "printing/Report.h"
#include "widgets/EditMask.h"

#include <QDialog>
#include <QPointer>

class Database;
class NameListModel;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class RecordBar;
class Table;
class ClientListing;
namespace cep {
class Lookup;
}

// The clients screen "CADASTRO DE CIENTES": the record page "Cadastro" with its button bar, the
// name search and the postal-code look-up, and the page "Listagem" with the period and the list.
// It opens tbCliente in code order at the last client and closes it when it goes.
class TFormCliente : public QDialog {
    Q_OBJECT
public:
    TFormCliente(Database& db, const QString& accessLevel, QWidget* parent = nullptr);
    ~TFormCliente() override;

    // What the main window's F2 and "Cadastro Clientes" do: the screen, modal, at its last client.
    static int openAtLast(Database& db, const QString& accessLevel, QWidget* parent = nullptr);

    Table& table() const { return *m_table; }
    RecordBar* bar() const { return m_bar; }
    QTabWidget* pages() const { return m_pages; }
    ClientListing* listing() const { return m_listing; }
    QLineEdit* searchBox() const { return m_search; }
    QListView* nameList() const { return m_nameList; }
    NameListModel* names() const { return m_names; }
    QLabel* codeLabel() const { return m_codeLabel; }
    QPushButton* emailButton() const { return m_emailButton; }
    cep::Lookup& cepLookup() const { return *m_cepLookup; }
    // The entry box of a field ("Nome", "CEP", "UF" …); nullptr for a field without one.
    QWidget* box(const QString& field) const;

    // The commands, as the buttons and the clickable "Código" run them.
    void novo();
    void gravar();
    void cancelar();
    void deletar();
    void imprimir();
    void searchByCode();
    void sendEmail();
    void lookUpCep();

    // The reports as they are previewed: the card of the current client, the list of the clients
    // the screen shows.
    printing::Report cardReport() const;
    printing::Report listReport() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildRecordPage();
    void bindFields();
    void namePicked(int row);
    bool handleEnter(QKeyEvent* event);
    void pageChanged(int page);

    Database& m_db;
    QString m_accessLevel;
    Table* m_table = nullptr;
    RecordBar* m_bar = nullptr;
    QTabWidget* m_pages = nullptr;
    ClientListing* m_listing = nullptr;
    QLineEdit* m_search = nullptr;
    QListView* m_nameList = nullptr;
    NameListModel* m_names = nullptr;
    QLabel* m_codeLabel = nullptr;
    QPushButton* m_emailButton = nullptr;
    QHash<QString, QWidget*> m_boxes;
    QButtonGroup* m_status = nullptr;
    EditMask m_cepMask;
    cep::Lookup* m_cepLookup = nullptr;
    bool m_lookingUp = false;
};

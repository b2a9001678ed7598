#pragma once

#include <QDialog>

class Database;
class NotePage;
class QTabWidget;
class ReceiptPage;

// The receipts screen "RECIBO" (pages "Emitir Recibo" and "Emitir Nota Promissória "); documents only.
class TFormReciboNP : public QDialog {
    Q_OBJECT
public:
    enum Page { Receipts = 0, Notes = 1 };

    TFormReciboNP(Database& db, const QString& accessLevel, QWidget* parent = nullptr);
    ~TFormReciboNP() override;

    // What the main window's "Recibo" and "Nota Promissoria" do: the screen, modal, on that page.
    static int open(Database& db, const QString& accessLevel, Page page, QWidget* parent = nullptr);

    QTabWidget* pages() const { return m_pages; }
    ReceiptPage* receipts() const { return m_receipts; }
    NotePage* notes() const { return m_notes; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTabWidget* m_pages = nullptr;
    ReceiptPage* m_receipts = nullptr;
    NotePage* m_notes = nullptr;
};

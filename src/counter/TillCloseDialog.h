#pragma once

#include "counter/TillSessions.h"

#include <QDialog>
#include <QMap>

class Database;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class TRealEdit;

namespace counter {

// "Fechar Caixa": what the drawer and each payment form should hold, the amounts the operator
// counted and the difference; once closed, the closing on A4 or on the coupon printer.
class TillCloseDialog : public QDialog {
    Q_OBJECT
public:
    TillCloseDialog(Database& db, qint64 sessionKey, const QString& closedBy, QWidget* parent = nullptr);

    bool isClosed() const { return m_closed; }
    QStringList forms() const; // in the order shown
    TRealEdit* countedBox(const QString& forma) const;
    QString expectedText(const QString& forma) const;
    QString differenceText(const QString& forma) const;
    QString totalDifferenceText() const;
    QString stateText() const;
    QLineEdit* remarkBox() const { return m_remark; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* printA4Button() const { return m_printA4; }
    QPushButton* printCouponButton() const { return m_printCoupon; }

    void confirmar(); // F11, "&Confirmar Fechamento (F11)"
    void imprimirA4(); // Ctrl+A
    void imprimirCupom(); // Ctrl+P

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Row {
        QLabel* expected = nullptr;
        TRealEdit* counted = nullptr;
        QLabel* difference = nullptr;
        double esperado = 0;
    };
    // Reads the figures again; counted amounts already typed stay with their form.
    void load();
    bool windowKey(QKeyEvent* event); // F11, Ctrl+A, Ctrl+P
    void recompute();
    QList<till::FormLine> typed() const;

    Database& m_db;
    qint64 m_key;
    QString m_closedBy;
    bool m_closed = false;
    QLabel* m_state;
    QLabel* m_parts;
    QGridLayout* m_grid;
    QWidget* m_gridHost;
    QList<QString> m_forms;
    QMap<QString, Row> m_rows;
    QLabel* m_totalExpected = nullptr;
    QLabel* m_totalCounted = nullptr;
    QLabel* m_totalDifference = nullptr;
    QLineEdit* m_remark;
    QPushButton* m_confirm;
    QPushButton* m_printA4;
    QPushButton* m_printCoupon;
};

} // namespace counter

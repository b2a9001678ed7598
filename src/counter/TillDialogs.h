#pragma once

#include "counter/TillSessions.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TRealEdit;

namespace counter {

// "Abrir Caixa", "Sangria" or "Suprimento": an amount of money and, for a withdrawal or a top-up,
// its reason. The dialog only reads what was typed; whoever opens it decides whether it goes.
class TillAmountDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Opening, Withdrawal, TopUp };

    // context: a line over the boxes (who opens, what the drawer holds).
    TillAmountDialog(Kind kind, const QString& context, QWidget* parent = nullptr);

    TRealEdit* amountBox() const { return m_amount; }
    QLineEdit* reasonBox() const { return m_reason; } // null when opening
    QPushButton* confirmButton() const { return m_confirm; }

    // Given the amount read and the reason; true closes the dialog, false keeps it open (the
    // callee said why).
    std::function<bool(double amount, const QString& reason)> onConfirm;

    // "&Confirmar", and Enter in the last box.
    void confirm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Kind m_kind;
    TRealEdit* m_amount;
    QLineEdit* m_reason = nullptr;
    QPushButton* m_confirm;
};

// "Caixas Abertos": an administrator picks the session to close among those open on any computer.
class TillSessionPicker : public QDialog {
    Q_OBJECT
public:
    TillSessionPicker(const QList<till::Session>& sessions, qint64 preferred, QWidget* parent = nullptr);
    QListWidget* list() const { return m_list; }
    std::optional<qint64> chosen() const;

    // Modal; nullopt when cancelled.
    static std::optional<qint64> choose(const QList<till::Session>& sessions, qint64 preferred, QWidget* parent);

private:
    QList<till::Session> m_sessions;
    QListWidget* m_list;
};

} // namespace counter

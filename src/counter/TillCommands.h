#pragma once

#include "counter/TillSessions.h"

#include <QObject>
#include <QString>

class Database;
class QLabel;
class QMenu;
class QWidget;

namespace counter {

// The till commands of the sale counter: open the session with its float (Ctrl+B, "Abrir Caixa"),
// a withdrawal (Ctrl+S, "Sangria"), a top-up (Ctrl+U, "Suprimento") and the closing count
// (Ctrl+F, "Fechar Caixa"; administrators may close any open session). It also tells the counter
// whether it may sell (when the shop requires an open session) and ties each finalized sale to
// the session open at this computer.
class TillCommands : public QObject {
    Q_OBJECT
public:
    TillCommands(Database& db, const QString& operatorName, bool administrator, QWidget* window);

    // The name this computer goes by in the sessions.
    static QString thisComputer();
    QString computer() const { return m_computer; }
    void setComputer(const QString& name);

    // A line for the counter's foot saying whether the till is open; its tooltip gives the keys.
    QLabel* statusLabel(QWidget* parent);
    QString statusText() const;

    // Ctrl+B, Ctrl+S, Ctrl+U, Ctrl+F; false for keys it leaves alone.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    // The four commands, for the counter's right-click menu.
    void addMenuEntries(QMenu& menu);

    void abrirCaixa();
    void sangria();
    void suprimento();
    void fecharCaixa();

    // Whether a sale may be started, read into or finalized now: always, unless the shop requires
    // an open session and this operator has none here (then it says so).
    bool maySell();
    // In the transaction that finalizes a sale: ties it to the open session. False (after saying
    // why) when the database refused, or when a session is required and there is none any more.
    bool tieSale(qint64 saleKey);

Q_SIGNALS:
    // A session was opened after a sale had been refused for the lack of one.
    void sellingAllowed();

private:
    std::optional<till::Session> mine();
    void movement(till::Movement kind);
    void refreshStatus();

    Database& m_db;
    QString m_operator;
    bool m_administrator;
    QWidget* m_window;
    QString m_computer;
    QLabel* m_status = nullptr;
    bool m_refused = false;
};

} // namespace counter

#pragma once

#include <QString>
#include <QVariant>

class Database;

// Which computer an unfinished counter sale belongs to, and how a sale's state changes only from
// the state a screen showed.
//
// Every counter works on a sale of its own: the sale a counter starts is written together with a
// row of tbVendaAberta naming this installation (its sale key, the installation's id, the operator,
// when), and that row goes in the same unit that finalizes, cancels or deletes the sale. Opening
// the counter and F5 look only at this installation's unfinished sale, so a second counter on the
// same server never resumes, waits for or rings into the first one's sale. A sale left unfinished
// before sales had owners has no row: the first counter that opens on it as the last sale takes it
// over, exactly as one computer always did, and from then on it is that computer's.
namespace counter {

// This installation's id: made once (a random id after the host name, which two machines may
// share) and kept in Kelvora.ini, so it survives restarts and never changes with the operator.
QString thisInstallation();

// The key (tbVendas.Chave) of the latest unfinished sale the installation owns; 0 when none.
qint64 ownUnfinishedSale(Database& db, const QString& installation);
// Whether any computer owns the sale.
bool hasOwner(Database& db, qint64 saleKey);
// Gives the sale to the installation, in the unit that creates it. False when the database refused.
bool ownSale(Database& db, qint64 saleKey, const QString& installation, const QString& operatorName);
// Takes over a sale that has no owner and is still unfinished; false when another computer took it
// first, it was finished meanwhile, or the database refused.
bool adoptSale(Database& db, qint64 saleKey, const QString& installation, const QString& operatorName);
// Ends the sale's ownership; meant to run in the unit that finalizes or removes it.
bool releaseSale(Database& db, qint64 saleKey);

// What another computer did to a sale since a screen showed it, in the words the operator reads:
// cancelled (gone), finalized, or changed otherwise. shownState is Finalizada as the screen showed
// it; storedState is what it is now (null when the sale is gone). Empty when nothing changed.
QString changedElsewhere(const QString& shownState, const QVariant& storedState);
// Finalizada of the sale as stored now; null when the sale is gone.
QVariant storedState(Database& db, qint64 saleKey);

inline const QString saleFinalizedElsewhere = QStringLiteral("Esta venda já foi finalizada em outro computador.");
inline const QString saleCancelledElsewhere = QStringLiteral("Esta venda já foi cancelada em outro computador.");
inline const QString saleChangedElsewhere = QStringLiteral("Esta venda foi alterada em outro computador.");
inline const QString exchangeDoneElsewhere = QStringLiteral("Esta troca já foi registrada em outro computador.");

// How a change of state ended: done; refused because another computer changed the sale (or its
// item) first, with the message saying what changed; or failed, with the database's message.
struct Outcome {
    enum class Kind { Done, ChangedElsewhere, Failed } kind = Kind::Done;
    QString message;
    bool changedElsewhere() const { return kind == Kind::ChangedElsewhere; }
    explicit operator bool() const { return kind == Kind::Done; }
};

} // namespace counter

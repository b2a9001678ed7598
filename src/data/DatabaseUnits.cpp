// Units of work on the database: how long a statement waits for another computer's lock, what a
// failed statement says about repeating it, and the transactions and savepoints a unit runs in.
#include "data/Database.h"

#include <QSqlError>
#include <QSqlQuery>

void Database::applyLockWait(QSqlDatabase& db)
{
    // A session setting, outside any transaction so that no rollback takes it back.
    QSqlQuery(db).exec(m_location.engine == Engine::PostgreSQL
            ? QStringLiteral("SET lock_timeout = %1").arg(m_lockWait)
            : QStringLiteral("PRAGMA busy_timeout = %1").arg(m_lockWait));
}

void Database::setLockWait(int milliseconds)
{
    m_lockWait = qMax(0, milliseconds);
    QSqlDatabase db = sql();
    if (db.isOpen())
        applyLockWait(db);
}

Database::Failure Database::classify(const QSqlError& error) const
{
    if (!error.isValid() || error.type() == QSqlError::NoError)
        return Failure::None;
    const QString code = error.nativeErrorCode();
    if (m_location.engine == Engine::SQLite) {
        // SQLITE_BUSY and SQLITE_LOCKED, with their extended codes.
        bool number = false;
        const int n = code.toInt(&number);
        return number && ((n & 0xff) == 5 || (n & 0xff) == 6) ? Failure::Busy : Failure::Other;
    }
    // Serialization failure, deadlock, lock not available (lock_timeout).
    if (code == QLatin1String("40001") || code == QLatin1String("40P01") || code == QLatin1String("55P03"))
        return Failure::Busy;
    // Connection exceptions, and the server shutting the session down.
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02")
        || code == QLatin1String("57P03") || error.type() == QSqlError::ConnectionError)
        return Failure::ConnectionLost;
    return Failure::Other;
}

void Database::noteFailure(const QSqlError& error)
{
    const Failure f = classify(error);
    // The first cause counts: statements after it fail only because of it.
    if (f != Failure::None && (m_failure == Failure::None || m_failure == Failure::Other))
        m_failure = f;
}

bool Database::connectionLost(const QSqlError& error)
{
    if (m_location.engine != Engine::PostgreSQL)
        return false;
    if (classify(error) == Failure::ConnectionLost)
        return true;
    QSqlDatabase db = sql();
    if (!db.isOpen())
        return true;
    // A connection cut in the middle of a statement often comes back without a code: ask the
    // server. Inside a transaction that failed every statement fails, so only outside one.
    if (m_depth > 0)
        return false;
    QSqlQuery probe(db);
    return !probe.exec(QStringLiteral("SELECT 1"));
}

bool Database::atomically(const QString& operation, const std::function<bool()>& work)
{
    if (m_depth > 0) {
        // Part of a larger unit: that one is repeated as a whole if need be.
        if (!begin())
            return false;
        if (work() && commit())
            return true;
        rollback();
        return false;
    }
    for (int attempt = 1;; ++attempt) {
        m_failure = Failure::None;
        m_error.clear();
        bool inWork = false;
        bool ok = begin();
        if (ok) {
            inWork = true;
            ok = work();
            inWork = !ok;
            ok = ok && commit();
            const QString said = m_error; // a rollback over a lost connection says nothing new
            while (m_depth > 0)
                rollback();
            m_error = said;
        }
        if (ok)
            return true;
        Failure why = m_failure;
        // A connection that could not be opened again last time is still closed: this action tries.
        if ((why == Failure::Other && connectionLost(QSqlError()))
            || (why == Failure::None && m_location.engine == Engine::PostgreSQL && !isOpen()))
            why = Failure::ConnectionLost;
        if (why == Failure::ConnectionLost) {
            if (attempt == 1 && reconnect())
                continue;
            fail(QStringLiteral("Não foi possível conectar ao servidor para %1: o banco de dados %2 não respondeu. "
                                "Verifique se o servidor está ligado e se este computador alcança a rede da loja; "
                                "nada foi gravado e o que foi digitado continua na tela.")
                     .arg(operation, m_location.describe()));
            return false;
        }
        if (why == Failure::Busy) {
            if (attempt == 1)
                continue;
            fail(QStringLiteral("Não foi possível %1: outro computador está usando estes dados e não os liberou a "
                                "tempo. Nada foi gravado; tente de novo em alguns instantes.")
                     .arg(operation));
            return false;
        }
        // A refusal of the work's own, or a fault that a second try would only repeat. What the
        // engine said stays, after the sentence that says what failed.
        if (!inWork || m_error.isEmpty())
            fail(m_error.isEmpty() ? QStringLiteral("Não foi possível %1.").arg(operation)
                                   : QStringLiteral("Não foi possível %1: %2").arg(operation, m_error));
        return false;
    }
}

bool Database::begin()
{
    QSqlDatabase db = sql();
    const bool ok
        = m_depth == 0 ? run(db, m_dialect.beginTransaction()) : run(db, QStringLiteral("SAVEPOINT sp%1").arg(m_depth));
    if (ok)
        ++m_depth;
    return ok;
}

bool Database::commit()
{
    if (m_depth == 0)
        return false;
    QSqlDatabase db = sql();
    const bool ok
        = m_depth == 1 ? run(db, QStringLiteral("COMMIT")) : run(db, QStringLiteral("RELEASE sp%1").arg(m_depth - 1));
    if (ok)
        --m_depth;
    return ok;
}

void Database::rollback()
{
    if (m_depth == 0)
        return;
    QSqlDatabase db = sql();
    if (m_depth == 1)
        run(db, QStringLiteral("ROLLBACK"));
    else {
        run(db, QStringLiteral("ROLLBACK TO sp%1").arg(m_depth - 1));
        run(db, QStringLiteral("RELEASE sp%1").arg(m_depth - 1));
    }
    --m_depth;
}

Transaction::Transaction(Database& db)
    : m_db(db)
    , m_active(db.begin())
{
}

Transaction::~Transaction()
{
    if (m_active)
        m_db.rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    return m_db.commit();
}

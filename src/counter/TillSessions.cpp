/*
 * Keeps till sessions in the database: opening one per operator and computer, recording
 * withdrawals and top-ups, tying sales to the open session, working out what a session should
 * hold, and closing it against a count. Every write runs through inOneUnit as one
 * Database::atomically unit, and a refusal comes back as an Outcome, Tie or CloseResult carrying
 * its message. expected() is the shared calculation: the float, finished sales tied through
 * tbCaixaVenda grouped by payment form, and the movements. addMovement, closeSession and closing()
 * all call it. closeSession insists that the counted lines match a fresh expected() form by form,
 * in the same order and to the cent, so callers close with the lines expected() gave them.
 */
#include "counter/TillSessions.h"

#include "data/Database.h"
#include "platform/Formats.h"

#include <QMap>
#include <cmath>
#include <functional>

namespace till {

namespace {

    // Shop setting read by required() and written by setRequired(); only the value "S" turns the
    // requirement on.
    const QString requiredSetting = QStringLiteral("caixa.exigir_abertura");
    // Longest withdrawal or top-up reason and longest closing remark accepted, checked after
    // trimming and before any write.
    constexpr int reasonWidth = 100;
    constexpr int remarkWidth = 255;

    // Every column sessionFrom reads, shared by the three session queries so none of them leaves a
    // field unset.
    const QString sessionColumns = QStringLiteral(
        "Chave, Operador, Computador, DataAbertura, HoraAbertura, Troco, Fechado, DataFechamento, HoraFechamento, "
        "FechadoPor, Esperado, Contado, Diferenca, Obs");

    // Money is compared in cents: a sum of sales may carry a fraction of a cent that nobody counts.
    qint64 cents(double amount) { return std::llround(amount * 100.0); }

    // An empty or unreadable date gives a null QDateTime, which is how a session not yet closed
    // ends up with an invalid closedAt. The time must be in HH:mm:ss form.
    QDateTime at(const QVariant& day, const QVariant& time)
    {
        const QDate d = QDate::fromString(day.toString(), Qt::ISODate);
        if (!d.isValid())
            return {};
        return QDateTime(d, QTime::fromString(time.toString(), QStringLiteral("HH:mm:ss")));
    }

    QString shown(const QDateTime& when) { return fmt::date(when.date()) + u' ' + fmt::time(when.time(), false); }

    Session sessionFrom(const sql::Result& r, int row)
    {
        Session s;
        s.key = r.value(row, QStringLiteral("Chave")).toLongLong();
        s.operador = r.value(row, QStringLiteral("Operador")).toString();
        s.computador = r.value(row, QStringLiteral("Computador")).toString();
        s.openedAt = at(r.value(row, QStringLiteral("DataAbertura")), r.value(row, QStringLiteral("HoraAbertura")));
        s.troco = r.value(row, QStringLiteral("Troco")).toDouble();
        // Only "S" counts as closed; any other value, including NULL, reads as open.
        s.closed = r.value(row, QStringLiteral("Fechado")).toString() == QLatin1String("S");
        s.closedAt = at(r.value(row, QStringLiteral("DataFechamento")), r.value(row, QStringLiteral("HoraFechamento")));
        s.closedBy = r.value(row, QStringLiteral("FechadoPor")).toString();
        s.esperado = r.value(row, QStringLiteral("Esperado")).toDouble();
        s.contado = r.value(row, QStringLiteral("Contado")).toDouble();
        s.diferenca = r.value(row, QStringLiteral("Diferenca")).toDouble();
        s.obs = r.value(row, QStringLiteral("Obs")).toString();
        return s;
    }

    // A refusal carries no key, 0 in place of one.
    Outcome refused(const QString& message) { return { false, message, 0 }; }

    // One unit of the till, as one transaction: a lock another computer held past the wait, or a lost
    // connection to the server, runs it once more (Database::atomically), and then the database says
    // in Portuguese what could not be done. Whatever else the unit refused keeps its own words.
    template <typename R>
    R inOneUnit(Database& db, const QString& operation, const std::function<R()>& work,
        const std::function<bool(const R&)>& done, const std::function<R(const QString&)>& failed)
    {
        // ran records whether work was ever reached, and out keeps the result of the last attempt.
        R out {};
        bool ran = false;
        if (db.atomically(operation, [&] {
                ran = true;
                out = work();
                return done(out);
            }))
            return out;
        // atomically said no. That happened because work never ran, because the unit did its work
        // yet was still not committed, or because of a lock or a lost connection; in each of those
        // cases the database's own text is returned. Otherwise work refused on its own terms and
        // out already holds that message.
        const Database::Failure why = db.lastFailure();
        if (!ran || done(out) || why == Database::Failure::Busy || why == Database::Failure::ConnectionLost)
            return failed(db.errorText());
        return out;
    }

    bool outcomeDone(const Outcome& o) { return o.done; }

    // Forms by name, money first: the order of every list and printout of the closing.
    bool formBefore(const QString& a, const QString& b)
    {
        // The cash form sorts before any other form; the others follow by name, ignoring case.
        const bool aCash = a.compare(cashForm, Qt::CaseInsensitive) == 0;
        const bool bCash = b.compare(cashForm, Qt::CaseInsensitive) == 0;
        if (aCash != bCash)
            return aCash;
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }

} // namespace

// Checks run in a fixed order: blank, unreadable, negative, over the maximum, more than two
// decimals, then zero. A refused value still comes back alongside its message. Blank input is 0
// with no error when zero is allowed.
Amount readAmount(const QString& typed, bool zeroAllowed)
{
    if (typed.trimmed().isEmpty())
        return zeroAllowed ? Amount { 0, {} } : Amount { 0, QStringLiteral("Informe o valor.") };
    const fmt::NumberResult n = fmt::parseNumber(typed);
    if (!n.ok())
        return { 0, n.error };
    if (n.value < 0)
        return { n.value, QStringLiteral("O valor não pode ser negativo.") };
    if (n.value > maxAmount)
        return { n.value, QStringLiteral("O valor máximo é R$ 9.999.999,99.") };
    // 12.345 becomes 1234.5 cents, off by 0.5, and is refused. The 1e-6 tolerance accepts values
    // such as 0.1, whose times 100 is 10.000000000000002 in binary floating point.
    if (std::fabs(n.value * 100.0 - std::round(n.value * 100.0)) > 1e-6)
        return { n.value, QStringLiteral("Informe o valor em reais e centavos (duas casas decimais).") };
    if (n.value == 0 && !zeroAllowed)
        return { 0, QStringLiteral("Informe um valor maior que zero.") };
    return { n.value, {} };
}

// A failed query and a missing row both give nullopt, so the caller cannot tell them apart.
std::optional<Session> session(Database& db, qint64 key)
{
    const sql::Result r
        = sql::select(db, QStringLiteral("SELECT %1 FROM tbCaixaSessao WHERE Chave = ?").arg(sessionColumns), { key });
    if (!r.ok() || r.size() == 0)
        return std::nullopt;
    return sessionFrom(r, 0);
}

// If several sessions are open for the same pair, the one with the lowest key is returned.
std::optional<Session> openSessionOf(Database& db, const QString& operador, const QString& computador)
{
    const sql::Result r = sql::select(db,
        QStringLiteral("SELECT %1 FROM tbCaixaSessao WHERE Fechado = 'N' AND Operador = ? AND Computador = ? "
                       "ORDER BY Chave LIMIT 1")
            .arg(sessionColumns),
        { operador, computador });
    if (!r.ok() || r.size() == 0)
        return std::nullopt;
    return sessionFrom(r, 0);
}

QList<Session> openSessions(Database& db)
{
    const sql::Result r = sql::select(
        db, QStringLiteral("SELECT %1 FROM tbCaixaSessao WHERE Fechado = 'N' ORDER BY Chave").arg(sessionColumns));
    QList<Session> out;
    for (int i = 0; i < r.size(); ++i)
        out << sessionFrom(r, i);
    return out;
}

// Input is checked before any transaction starts. Written as a negated range, the troco test also
// rejects NaN, which fails both comparisons. The key of the new session comes back in the Outcome.
Outcome openSession(
    Database& db, const QString& operador, const QString& computador, double troco, const QDateTime& now)
{
    if (operador.trimmed().isEmpty())
        return refused(QStringLiteral("Nenhum operador identificado para abrir o caixa."));
    if (!(troco >= 0 && troco <= maxAmount))
        return refused(QStringLiteral("O troco inicial deve estar entre R$ 0,00 e R$ 9.999.999,99."));
    return inOneUnit<Outcome>(
        db, QStringLiteral("abrir o caixa"),
        [&]() -> Outcome {
            QString error;
            // The lock's own error text is preferred; the database's text is used when the lock
            // reported none.
            if (!sql::lockNumbering(db, QStringLiteral("tbCaixaSessao"), &error))
                return refused(error.isEmpty() ? db.errorText() : error);
            // Under the lock nobody else opens one, so the checks below still hold at the insert.
            const QString open = QStringLiteral(
                "SELECT Operador, Computador, DataAbertura, HoraAbertura FROM tbCaixaSessao WHERE Fechado = "
                "'N' AND %1 = ? ORDER BY Chave LIMIT 1");
            // Only one open session per computer and one per operator. The computer is checked
            // first, so when both conflict the message names the computer's session.
            sql::Result here = sql::select(db, open.arg(QStringLiteral("Computador")), { computador });
            if (!here.ok())
                return refused(here.error);
            if (here.size() > 0)
                return refused(
                    QStringLiteral("Já existe um caixa aberto neste computador por %1 desde %2. Feche-o antes de "
                                   "abrir outro.")
                        .arg(here.value(0, QStringLiteral("Operador")).toString(),
                            shown(at(here.value(0, QStringLiteral("DataAbertura")),
                                here.value(0, QStringLiteral("HoraAbertura"))))));
            sql::Result mine = sql::select(db, open.arg(QStringLiteral("Operador")), { operador });
            if (!mine.ok())
                return refused(mine.error);
            if (mine.size() > 0)
                return refused(
                    QStringLiteral("%1 já tem um caixa aberto no computador %2 desde %3. Feche-o antes de abrir "
                                   "outro.")
                        .arg(operador, mine.value(0, QStringLiteral("Computador")).toString(),
                            shown(at(mine.value(0, QStringLiteral("DataAbertura")),
                                mine.value(0, QStringLiteral("HoraAbertura"))))));
            const sql::Result inserted = sql::exec(db,
                QStringLiteral(
                    "INSERT INTO tbCaixaSessao (Operador, Computador, DataAbertura, HoraAbertura, Troco, Fechado) "
                    "VALUES (?, ?, ?, ?, ?, 'N')"),
                { operador, computador, now.date(), now.time(), fmt::roundTo(troco, 2) });
            if (!inserted.ok())
                return refused(inserted.error);
            // Reading MAX(Chave) relies on the numbering lock taken above, which keeps other
            // openings from inserting a row in between.
            const sql::Result key = sql::select(db, QStringLiteral("SELECT MAX(Chave) FROM tbCaixaSessao"));
            if (!key.ok())
                return refused(key.error);
            return Outcome { true, {}, key.scalar().toLongLong() };
        },
        outcomeDone, refused);
}

// Amounts must be above zero. A reason is required only for a withdrawal, and the trimmed reason
// is stored in upper case.
Outcome addMovement(Database& db, qint64 sessionKey, Movement kind, double amount, const QString& reason,
    const QString& operador, const QDateTime& now)
{
    const QString motivo = reason.trimmed();
    if (amount <= 0 || amount > maxAmount)
        return refused(QStringLiteral("O valor deve estar entre R$ 0,01 e R$ 9.999.999,99."));
    if (kind == Movement::Withdrawal && motivo.isEmpty())
        return refused(QStringLiteral("Informe o motivo da sangria."));
    if (motivo.size() > reasonWidth)
        return refused(QStringLiteral("O motivo aceita no máximo %1 caracteres.").arg(reasonWidth));
    const QString operation
        = kind == Movement::Withdrawal ? QStringLiteral("gravar a sangria") : QStringLiteral("gravar o suprimento");
    return inOneUnit<Outcome>(
        db, operation,
        [&]() -> Outcome {
            // The session's row is held until the movement is in: a closing from another computer waits
            // for it, or comes first and the movement finds the session closed.
            const sql::Result s = sql::select(db,
                QStringLiteral("SELECT Fechado FROM tbCaixaSessao WHERE Chave = ?") + db.dialect().forUpdate(),
                { sessionKey });
            if (!s.ok())
                return refused(s.error);
            if (s.size() == 0)
                return refused(QStringLiteral("Caixa não encontrado."));
            if (s.scalar().toString() != QLatin1String("N"))
                return refused(QStringLiteral("Este caixa já foi fechado."));
            if (kind == Movement::Withdrawal) {
                // A withdrawal may not exceed the cash expected in the drawer, compared in whole
                // cents: with 80.00 expected, 80.01 is 8001 > 8000 and is refused, while 80.00
                // passes.
                const Expected e = expected(db, sessionKey);
                if (!e.ok())
                    return refused(e.error);
                if (cents(amount) > cents(e.drawer()))
                    return refused(QStringLiteral("A sangria de %1 é maior que o dinheiro esperado na gaveta (%2).")
                                       .arg(fmt::currency(amount), fmt::currency(e.drawer())));
            }
            const sql::Result r = sql::exec(db,
                QStringLiteral("INSERT INTO tbCaixaMovimento (Sessao, Tipo, Valor, Motivo, Operador, Data, Hora) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                { sessionKey, kind == Movement::Withdrawal ? withdrawalKind : topUpKind, fmt::roundTo(amount, 2),
                    motivo.toUpper(), operador, now.date(), now.time() });
            if (!r.ok())
                return refused(r.error);
            return Outcome { true, {}, sessionKey };
        },
        outcomeDone, refused);
}

// error is optional; when given, it receives the reason for a Failed result.
Tie tieSale(Database& db, const QString& operador, const QString& computador, qint64 saleKey, QString* error)
{
    auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return Tie::Failed;
    };
    return inOneUnit<Tie>(
        db, QStringLiteral("ligar a venda ao caixa"),
        [&]() -> Tie {
            // Finds the operator's open session on this computer and holds its row, then records
            // the link. With no open session nothing is written and NoSession is returned.
            const sql::Result s = sql::select(db,
                QStringLiteral(
                    "SELECT Chave FROM tbCaixaSessao WHERE Fechado = 'N' AND Operador = ? AND Computador = ? "
                    "ORDER BY Chave LIMIT 1")
                    + db.dialect().forUpdate(),
                { operador, computador });
            if (!s.ok())
                return failed(s.error);
            if (s.size() == 0)
                return Tie::NoSession;
            const sql::Result r = sql::exec(
                db, QStringLiteral("INSERT INTO tbCaixaVenda (Sessao, Venda) VALUES (?, ?)"), { s.scalar(), saleKey });
            if (!r.ok())
                return failed(r.error);
            return Tie::Tied;
        },
        [](Tie t) { return t != Tie::Failed; }, failed);
}

// Computes what the session should hold. It reads without its own transaction, so inside
// addMovement or closeSession it sees that unit's state. A missing session or a failed query is
// reported in error, with whatever figures were filled in so far.
Expected expected(Database& db, qint64 sessionKey)
{
    Expected e;
    const sql::Result s
        = sql::select(db, QStringLiteral("SELECT Troco FROM tbCaixaSessao WHERE Chave = ?"), { sessionKey });
    if (!s.ok() || s.size() == 0) {
        e.error = s.ok() ? QStringLiteral("Caixa não encontrado.") : s.error;
        return e;
    }
    e.troco = s.scalar().toDouble();
    // Only what a sale finally came to counts, and only for as long as the sale exists.
    const sql::Result sales = sql::select(db,
        QStringLiteral("SELECT v.ForPagamento, SUM(v.VrVenda) FROM tbCaixaVenda l JOIN tbVendas v ON v.Chave = "
                       "l.Venda WHERE l.Sessao = ? AND v.Finalizada = 'S' AND v.VenOs = 'PV' GROUP BY v.ForPagamento"),
        { sessionKey });
    const sql::Result moves = sql::select(db,
        QStringLiteral("SELECT Tipo, SUM(Valor) FROM tbCaixaMovimento WHERE Sessao = ? GROUP BY Tipo"), { sessionKey });
    if (!sales.ok() || !moves.ok()) {
        e.error = sales.ok() ? moves.error : sales.error;
        return e;
    }
    // A sale with a blank form counts as OUTROS. Names are upper-cased so "Pix" and "PIX" end up
    // in one line even where the engine grouped them apart.
    QMap<QString, FormLine> byForm; // upper-case name: the engines group names without regard to case
    for (const QVariantList& row : sales.rows) {
        QString forma = row.value(0).toString().trimmed().toUpper();
        if (forma.isEmpty())
            forma = QStringLiteral("OUTROS");
        FormLine& line = byForm[forma];
        line.forma = forma;
        line.esperado += row.value(1).toDouble();
    }
    // The cash sales must be read here, before the cash line's expected value is replaced by the
    // whole drawer below.
    e.cashSales = byForm.value(cashForm).esperado;
    // Movement types other than the withdrawal and top-up kinds are ignored here.
    for (const QVariantList& row : moves.rows) {
        if (row.value(0).toString().compare(withdrawalKind, Qt::CaseInsensitive) == 0)
            e.withdrawals += row.value(1).toDouble();
        else if (row.value(0).toString().compare(topUpKind, Qt::CaseInsensitive) == 0)
            e.topUps += row.value(1).toDouble();
    }
    // The cash line is always present, even without cash sales, and its expected value is the
    // drawer total rather than the cash sales alone.
    FormLine& drawer = byForm[cashForm];
    drawer.forma = cashForm;
    drawer.esperado = e.drawer();
    // QMap returns its values sorted by key; they are sorted again so that cash comes first.
    QList<FormLine> lines = byForm.values();
    std::sort(
        lines.begin(), lines.end(), [](const FormLine& a, const FormLine& b) { return formBefore(a.forma, b.forma); });
    e.lines = lines;
    return e;
}

// Validates the counted values and the remark length, then closes inside one unit. It returns
// Closed, AlreadyClosed when another closing got there first, Changed when the figures moved since
// they were shown, or Failed.
CloseResult closeSession(Database& db, qint64 sessionKey, const QList<FormLine>& counted, const QString& closedBy,
    const QString& remark, const QDateTime& now)
{
    auto result = [](CloseStatus status, const QString& message) { return CloseResult { status, message }; };
    for (const FormLine& line : counted)
        if (line.contado < 0 || line.contado > maxAmount)
            return result(CloseStatus::Failed,
                QStringLiteral("O valor contado em %1 deve estar entre R$ 0,00 e R$ 9.999.999,99.").arg(line.forma));
    if (remark.trimmed().size() > remarkWidth)
        return result(
            CloseStatus::Failed, QStringLiteral("A observação aceita no máximo %1 caracteres.").arg(remarkWidth));
    return inOneUnit<CloseResult>(
        db, QStringLiteral("fechar o caixa"),
        [&]() -> CloseResult {
            // Only a session still open is closed: of two computers closing it at once, the second finds it
            // closed here, and whatever it counted is not stored.
            const sql::Result taken = sql::exec(db,
                QStringLiteral("UPDATE tbCaixaSessao SET Fechado = 'S' WHERE Chave = ? AND Fechado = 'N'"),
                { sessionKey });
            if (!taken.ok())
                return result(CloseStatus::Failed, taken.error);
            // Zero rows affected means the session is missing or already closed. Reading it back
            // tells the two apart and names who closed it and when.
            if (taken.affected != 1) {
                const std::optional<Session> s = session(db, sessionKey);
                if (!s)
                    return result(CloseStatus::Failed, QStringLiteral("Caixa não encontrado."));
                return result(CloseStatus::AlreadyClosed,
                    QStringLiteral("Este caixa já foi fechado por %1 em %2.").arg(s->closedBy, shown(s->closedAt)));
            }
            // The row is ours now: no sale or movement can join the session while the figures are read.
            const Expected e = expected(db, sessionKey);
            if (!e.ok())
                return result(CloseStatus::Failed, e.error);
            // The caller's lines must match a fresh expected() in count, in order and per form in
            // cents. A sale or movement recorded since the count was shown makes this false.
            bool same = e.lines.size() == counted.size();
            for (int i = 0; same && i < counted.size(); ++i)
                same = e.lines[i].forma.compare(counted[i].forma, Qt::CaseInsensitive) == 0
                    && cents(e.lines[i].esperado) == cents(counted[i].esperado);
            if (!same)
                return result(CloseStatus::Changed,
                    QStringLiteral(
                        "O caixa teve movimento enquanto era contado. Confira os valores esperados e confirme o "
                        "fechamento de novo."));
            // The session's totals are summed from the caller's lines; its Diferenca is counted
            // minus expected.
            double esperado = 0, contado = 0;
            for (const FormLine& line : counted) {
                esperado += line.esperado;
                contado += line.contado;
                const sql::Result r = sql::exec(db,
                    QStringLiteral("INSERT INTO tbCaixaContagem (Sessao, Forma, Esperado, Contado, Diferenca) VALUES "
                                   "(?, ?, ?, ?, ?)"),
                    { sessionKey, line.forma, line.esperado, fmt::roundTo(line.contado, 2), line.diferenca() });
                if (!r.ok())
                    return result(CloseStatus::Failed, r.error);
            }
            // The remark is stored trimmed and in upper case, and an empty one becomes NULL.
            const QString obs = remark.trimmed().toUpper();
            const sql::Result r = sql::exec(db,
                QStringLiteral(
                    "UPDATE tbCaixaSessao SET DataFechamento = ?, HoraFechamento = ?, FechadoPor = ?, Esperado = ?, "
                    "Contado = ?, Diferenca = ?, Obs = ? WHERE Chave = ?"),
                { now.date(), now.time(), closedBy, esperado, contado, contado - esperado,
                    obs.isEmpty() ? QVariant() : QVariant(obs), sessionKey });
            if (!r.ok())
                return result(CloseStatus::Failed, r.error);
            return result(CloseStatus::Closed, {});
        },
        [](const CloseResult& c) { return c.status == CloseStatus::Closed; },
        [&](const QString& why) { return result(CloseStatus::Failed, why); });
}

// Gathers everything the printouts need. For an open session the lines come from expected(), with
// nothing counted. For a closed one they come from the stored count.
Closing closing(Database& db, qint64 sessionKey)
{
    Closing c;
    const std::optional<Session> s = session(db, sessionKey);
    if (!s) {
        c.error = QStringLiteral("Caixa não encontrado.");
        return c;
    }
    c.session = *s;
    const sql::Result moves = sql::select(db,
        QStringLiteral("SELECT Data, Hora, Tipo, Valor, Motivo, Operador FROM tbCaixaMovimento WHERE Sessao = ? "
                       "ORDER BY Data, Hora, Chave"),
        { sessionKey });
    if (!moves.ok()) {
        c.error = moves.error;
        return c;
    }
    for (const QVariantList& row : moves.rows) {
        const MovementRow m { at(row.value(0), row.value(1)), row.value(2).toString(), row.value(3).toDouble(),
            row.value(4).toString(), row.value(5).toString() };
        (m.tipo.compare(withdrawalKind, Qt::CaseInsensitive) == 0 ? c.withdrawals : c.topUps) += m.valor;
        c.movements << m;
    }
    if (!s->closed) {
        // Not counted yet: what it should hold now, nothing counted.
        const Expected e = expected(db, sessionKey);
        // An error from expected() is passed on together with whatever lines and cash sales it
        // produced.
        c.error = e.error;
        c.lines = e.lines;
        c.cashSales = e.cashSales;
        return c;
    }
    const sql::Result lines = sql::select(
        db, QStringLiteral("SELECT Forma, Esperado, Contado FROM tbCaixaContagem WHERE Sessao = ?"), { sessionKey });
    if (!lines.ok()) {
        c.error = lines.error;
        return c;
    }
    for (const QVariantList& row : lines.rows)
        c.lines << FormLine { row.value(0).toString(), row.value(1).toDouble(), row.value(2).toDouble() };
    std::sort(c.lines.begin(), c.lines.end(),
        [](const FormLine& a, const FormLine& b) { return formBefore(a.forma, b.forma); });
    // The cash sales as they were at the closing: what the drawer was expected to hold, less the
    // float and the movements (the sales themselves may have changed at the exchanges since).
    for (const FormLine& line : c.lines)
        if (line.forma.compare(cashForm, Qt::CaseInsensitive) == 0)
            c.cashSales = line.esperado - s->troco - c.topUps + c.withdrawals;
    return c;
}

bool required(Database& db) { return db.shopSetting(requiredSetting) == QLatin1String("S"); }

bool setRequired(Database& db, bool on)
{
    return db.setShopSetting(requiredSetting, on ? QStringLiteral("S") : QStringLiteral("N"));
}

sql::Result closedSessions(Database& db, const QDate& from, const QDate& to, bool onlyDifferences)
{
    static const QString all = QStringLiteral(
        "SELECT Chave, DataAbertura, HoraAbertura, DataFechamento, HoraFechamento, Operador, Computador, Troco, "
        "Esperado, Contado, Diferenca, Obs FROM tbCaixaSessao WHERE Fechado = 'S' AND DataAbertura BETWEEN ? AND ? "
        "%1ORDER BY DataAbertura, HoraAbertura, Chave");
    // With the filter, only differences of at least half a cent either way are listed: 0.004 is
    // left out, 0.01 is kept. Both ends of the opening-date range are inclusive.
    const QString statement = all.arg(onlyDifferences ? QStringLiteral("AND ABS(Diferenca) >= 0.005 ") : QString());
    return sql::select(db, statement, { sql::date(from), sql::date(to) });
}

} // namespace till

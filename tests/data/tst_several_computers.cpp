#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "data/Query.h"
#include "data/Table.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// Two connections to one database, as two computers (or two programs on one file) have them:
// lock waits, the repeat of a unit that lost a lock, and a server connection that goes away.
class TestSeveralComputers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KV_REQUIRE_TEST_ENGINE(); }
    void unitLosingALockRunsOnceMore();
    void lockHeldThroughoutIsSaidInPortuguese_data();
    void lockHeldThroughoutIsSaidInPortuguese();
    void readHeldBackIsSaidInPortuguese();
    void lostConnectionIsOpenedAgain_data();
    void lostConnectionIsOpenedAgain();
};

namespace {

// A short wait keeps the test quick; the programs wait Database::defaultLockWait.
constexpr int shortWait = 200;

qint64 addBill(Database& db, int code, const QString& name)
{
    const sql::Result r = sql::select(db,
        QStringLiteral("INSERT INTO \"tbreceber\" (\"codigo\", \"nome\", \"valordocumento\") VALUES (?, ?, 10) "
                       "RETURNING \"chave\""),
        { code, name });
    if (!r.ok())
        qFatal("insert: %s", qPrintable(r.error));
    return r.scalar().toLongLong();
}

QString nameOf(Database& db, int code)
{
    return sql::select(db, QStringLiteral("SELECT \"nome\" FROM \"tbreceber\" WHERE \"codigo\" = ?"), { code })
        .scalar()
        .toString();
}

int billCount(Database& db)
{
    return sql::select(db, QStringLiteral("SELECT count(*) FROM \"tbreceber\"")).scalar().toInt();
}

// The other computer keeps the bills table busy until release(): on the file, the write lock taken
// (readers still read from the log, writers wait); on the server, the table locked against every
// change.
class Holder {
public:
    explicit Holder(Database& other)
        : m_other(other)
    {
        QSqlQuery q(other.sql());
        if (testengine::postgres()) {
            QVERIFY(q.exec(QStringLiteral("BEGIN")));
            QVERIFY2(
                q.exec(QStringLiteral("LOCK TABLE \"tbreceber\" IN EXCLUSIVE MODE")), qPrintable(q.lastError().text()));
        } else {
            QVERIFY2(q.exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(q.lastError().text()));
        }
        m_held = true;
    }
    ~Holder() { release(); }
    void release()
    {
        if (m_held)
            QSqlQuery(m_other.sql()).exec(QStringLiteral("ROLLBACK"));
        m_held = false;
    }

private:
    Database& m_other;
    bool m_held = false;
};

} // namespace

void TestSeveralComputers::unitLosingALockRunsOnceMore()
{
    // The file's write lock is taken as the unit begins, before any of its work runs, so nothing in
    // the work can let go between the two tries; the repeat itself is the same code on both engines.
    if (!testengine::postgres())
        QSKIP("on the file the unit waits for the lock before its work begins");
    TestDatabase t;
    const qint64 key = addBill(t.db(), 1, QStringLiteral("ANTES"));
    auto other = t.openAnother();
    t.db().setLockWait(shortWait);
    Holder holder(*other);

    // The first try runs into the other computer's lock; before the second one it lets go.
    int tries = 0;
    const bool ok = t.db().atomically(QStringLiteral("alterar a conta"), [&] {
        if (++tries == 2)
            holder.release();
        const sql::Result r
            = sql::exec(t.db(), QStringLiteral("UPDATE \"tbreceber\" SET \"nome\" = ? WHERE \"chave\" = ?"),
                { QStringLiteral("DEPOIS"), key });
        if (!r.ok())
            t.db().setError(r.error);
        return r.ok();
    });
    QVERIFY2(ok, qPrintable(t.db().errorText()));
    QCOMPARE(tries, 2);
    QCOMPARE(nameOf(*other, 1), QStringLiteral("DEPOIS"));
}

void TestSeveralComputers::lockHeldThroughoutIsSaidInPortuguese_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::newRow("alteração") << false;
    QTest::newRow("inclusão") << true;
}

void TestSeveralComputers::lockHeldThroughoutIsSaidInPortuguese()
{
    QFETCH(bool, inserting);
    TestDatabase t;
    ScriptedPrompt prompt;
    addBill(t.db(), 1, QStringLiteral("ANTES"));
    auto other = t.openAnother();
    t.db().setLockWait(shortWait);

    Table bills(t.db(), QStringLiteral("tbreceber"));
    QVERIFY(bills.open());
    QVERIFY(inserting ? bills.insert() : bills.edit());
    QVERIFY(bills.setValue(QStringLiteral("Codigo"), inserting ? 2 : 1));
    QVERIFY(bills.setValue(QStringLiteral("Nome"), QStringLiteral("DIGITADO")));
    {
        Holder holder(*other);
        {
            QVERIFY(!bills.post());
            // One message, Portuguese, naming what was being done; the engine's own words stay out.
            QCOMPARE(prompt.messages().size(), 1);
            const QString shown = prompt.lastMessage();
            QVERIFY2(shown.startsWith(QStringLiteral("Não foi possível gravar o registro em ")), qPrintable(shown));
            QVERIFY2(shown.contains(QStringLiteral("outro computador")), qPrintable(shown));
            for (const char* english : { "locked", "lock timeout", "canceling statement", "Unable" })
                QVERIFY2(!shown.contains(QLatin1String(english), Qt::CaseInsensitive), qPrintable(shown));
            // Nothing stored, and what was typed is still there to be saved.
            QCOMPARE(billCount(*other), 1);
            QCOMPARE(bills.state(), inserting ? Table::State::Insert : Table::State::Edit);
            QCOMPARE(bills.value(QStringLiteral("Nome")).toString(), QStringLiteral("DIGITADO"));
        }
    }
    // The other computer lets go: the same save, as typed, goes through.
    QVERIFY2(bills.post(), qPrintable(bills.errorText()));
    QCOMPARE(nameOf(*other, inserting ? 2 : 1), QStringLiteral("DIGITADO"));
    QCOMPARE(billCount(*other), inserting ? 2 : 1);
}

void TestSeveralComputers::readHeldBackIsSaidInPortuguese()
{
    TestDatabase t;
    ScriptedPrompt prompt;
    addBill(t.db(), 1, QStringLiteral("ANTES"));
    auto other = t.openAnother();
    t.db().setLockWait(shortWait);
    if (!testengine::postgres()
        && sql::select(t.db(), QStringLiteral("PRAGMA journal_mode")).scalar().toString().toLower()
            == QLatin1String("wal"))
        QSKIP("with a write-ahead log a writer never holds readers back");

    // The other computer holds the table against readers too: on the file, a commit under way.
    QSqlQuery q(other->sql());
    QVERIFY(q.exec(testengine::postgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN EXCLUSIVE")));
    if (testengine::postgres())
        QVERIFY2(q.exec(QStringLiteral("LOCK TABLE \"tbreceber\" IN ACCESS EXCLUSIVE MODE")),
            qPrintable(q.lastError().text()));
    const auto release = qScopeGuard([&] { QSqlQuery(other->sql()).exec(QStringLiteral("ROLLBACK")); });

    Table bills(t.db(), QStringLiteral("tbreceber"));
    QVERIFY(!bills.open());
    QCOMPARE(prompt.messages(),
        QStringList {
            QStringLiteral("Erro ao ler a tabela tbreceber.DB: outro computador está usando estes dados e não "
                           "os liberou a tempo. Tente de novo em alguns instantes.") });
    const sql::Result counted = sql::select(t.db(), QStringLiteral("SELECT count(*) FROM \"tbreceber\""));
    QCOMPARE(counted.error,
        QStringLiteral("outro computador está usando estes dados e não os liberou a tempo. Tente de novo em alguns "
                       "instantes."));
}

void TestSeveralComputers::lostConnectionIsOpenedAgain_data()
{
    QTest::addColumn<bool>("serverBack");
    QTest::newRow("servidor de volta") << true;
    QTest::newRow("servidor fora") << false;
}

void TestSeveralComputers::lostConnectionIsOpenedAgain()
{
    if (!testengine::postgres())
        QSKIP("a file has no connection to lose");
    QFETCH(bool, serverBack);
    TestDatabase t;
    ScriptedPrompt prompt;
    addBill(t.db(), 1, QStringLiteral("ANTES"));
    auto other = t.openAnother();
    const QString name = t.location().name;

    Table bills(t.db(), QStringLiteral("tbreceber"));
    QVERIFY(bills.open());
    QVERIFY(bills.edit());
    QVERIFY(bills.setValue(QStringLiteral("Nome"), QStringLiteral("DIGITADO")));

    // The server ends this computer's session, as a restart does to every session it had; while
    // it is "down" it takes no new one.
    const int pid = sql::select(t.db(), QStringLiteral("SELECT pg_backend_pid()")).scalar().toInt();
    // A database's connections are let in or kept out from another database of the server.
    const QString adminConnection = QStringLiteral("server-admin");
    QSqlDatabase server = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), adminConnection);
    server.setHostName(qEnvironmentVariable("KELVORA_TEST_PGHOST"));
    server.setPort(qEnvironmentVariableIntValue("KELVORA_TEST_PGPORT"));
    server.setUserName(qEnvironmentVariable("KELVORA_TEST_PGUSER"));
    server.setDatabaseName(QStringLiteral("postgres"));
    QVERIFY2(server.open(), qPrintable(server.lastError().text()));
    const auto closeServer = qScopeGuard([&] {
        server.close();
        server = QSqlDatabase();
        QSqlDatabase::removeDatabase(adminConnection);
    });
    QSqlQuery admin(server);
    if (!serverBack)
        QVERIFY2(admin.exec(QStringLiteral("ALTER DATABASE \"%1\" WITH ALLOW_CONNECTIONS false").arg(name)),
            qPrintable(admin.lastError().text()));
    QVERIFY(admin.prepare(QStringLiteral("SELECT pg_terminate_backend(?)")));
    admin.addBindValue(pid);
    QVERIFY2(admin.exec(), qPrintable(admin.lastError().text()));
    // pg_terminate_backend only signals: wait until the session is gone.
    QTRY_COMPARE(sql::select(*other, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"), { pid })
                     .scalar()
                     .toInt(),
        0);

    if (serverBack) {
        QVERIFY2(bills.post(), qPrintable(bills.errorText()));
        QCOMPARE(nameOf(*other, 1), QStringLiteral("DIGITADO"));
        QVERIFY(prompt.messages().isEmpty());
        // Later reads and single statements go on over the new connection.
        QVERIFY(bills.refresh());
        QCOMPARE(bills.value(QStringLiteral("Nome")).toString(), QStringLiteral("DIGITADO"));
        QCOMPARE(billCount(t.db()), 1);
        return;
    }
    QVERIFY(!bills.post());
    QCOMPARE(prompt.messages().size(), 1);
    QVERIFY2(prompt.lastMessage().startsWith(
                 QStringLiteral("Não foi possível conectar ao servidor para gravar o registro em ")),
        qPrintable(prompt.lastMessage()));
    QCOMPARE(bills.state(), Table::State::Edit);
    QCOMPARE(bills.value(QStringLiteral("Nome")).toString(), QStringLiteral("DIGITADO"));
    QCOMPARE(nameOf(*other, 1), QStringLiteral("ANTES"));

    // The server is back: the same save, as typed, now goes through.
    QVERIFY2(admin.exec(QStringLiteral("ALTER DATABASE \"%1\" WITH ALLOW_CONNECTIONS true").arg(name)),
        qPrintable(admin.lastError().text()));
    QVERIFY2(bills.post(), qPrintable(bills.errorText()));
    QCOMPARE(nameOf(*other, 1), QStringLiteral("DIGITADO"));
}

QTEST_MAIN(TestSeveralComputers)
#include "tst_several_computers.moc"

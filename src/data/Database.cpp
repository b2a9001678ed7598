#include "data/Database.h"

#include "data/Passwords.h"
#include "data/Schema.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Marks the file as ours ("KLVR"), so that another program's database is never taken for one.
constexpr int applicationId = 0x4B4C5652;

Database* g_current = nullptr;
int g_counter = 0;

QString nativePath(const QString& p) { return QDir::toNativeSeparators(p); }

} // namespace

Database::Database(QObject* parent)
    : QObject(parent)
    , m_connection(QStringLiteral("kelvora-%1").arg(++g_counter))
{
}

Database::~Database()
{
    close();
    if (g_current == this)
        g_current = nullptr;
    QSqlDatabase::removeDatabase(m_connection);
}

Database* Database::current() { return g_current; }

QString Database::filePath() const { return m_folder + u'/' + QLatin1String(fileName); }

bool Database::existsIn(const QString& folder) { return QFileInfo::exists(folder + u'/' + QLatin1String(fileName)); }

QSqlDatabase Database::sql() const { return QSqlDatabase::database(m_connection, false); }

bool Database::isOpen() const { return sql().isOpen(); }

void Database::fail(const QString& text) { m_error = text; }

bool Database::run(QSqlDatabase& db, const QString& statement, const QVariantList& binds)
{
    QSqlQuery q(db);
    if (!q.prepare(statement)) {
        fail(q.lastError().text());
        return false;
    }
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec()) {
        fail(q.lastError().text());
        return false;
    }
    return true;
}

bool Database::open(const QString& folder, const Provisioning* provisioning)
{
    close();
    m_error.clear();
    m_tablePasswordOk = false;
    m_tablePassword.clear();
    m_folder = QDir::cleanPath(QDir(folder).absolutePath());

    if (!QFileInfo(m_folder).isDir()) {
        if (!provisioning) {
            fail(QStringLiteral("A pasta de dados \"%1\" não existe.").arg(nativePath(m_folder)));
            return false;
        }
        if (!QDir().mkpath(m_folder)) {
            fail(QStringLiteral("Não foi possível criar a pasta de dados \"%1\".").arg(nativePath(m_folder)));
            return false;
        }
    }
    if (!existsIn(m_folder)) {
        if (!provisioning) {
            fail(QStringLiteral("Nenhum banco de dados encontrado em \"%1\".").arg(nativePath(m_folder)));
            return false;
        }
        if (!create(*provisioning))
            return false;
    }
    if (!openExisting())
        return false;
    g_current = this;
    return true;
}

bool Database::reopen()
{
    if (m_folder.isEmpty())
        return false;
    // The table password was handed over for the whole session: hand it again to what may now be
    // a restored database.
    const QString password = m_tablePassword;
    if (!open(m_folder))
        return false;
    if (!password.isEmpty())
        setTablePassword(password);
    return true;
}

void Database::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    Q_EMIT aboutToClose();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) {
            while (m_depth > 0)
                rollback();
            db.close();
        }
    }
    m_depth = 0;
}

bool Database::openExisting()
{
    const QString path = filePath();
    QFileInfo info(path);
    if (!info.isFile()) {
        fail(QStringLiteral("\"%1\" não é um arquivo de banco de dados.").arg(nativePath(path)));
        return false;
    }
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false)
                                                            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        fail(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2").arg(nativePath(path), db.lastError().text()));
        return false;
    }
    auto refuse = [&](const QString& why) {
        db.close();
        fail(why);
        return false;
    };
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA application_id")) || !q.next())
        return refuse(QStringLiteral("O arquivo \"%1\" está danificado ou não é um banco de dados: %2")
                          .arg(nativePath(path), q.lastError().text()));
    if (q.value(0).toInt() != applicationId)
        return refuse(QStringLiteral("O arquivo \"%1\" não é um banco de dados deste programa. Ele não foi alterado.")
                          .arg(nativePath(path)));
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return refuse(QStringLiteral("O banco de dados \"%1\" está danificado: %2").arg(nativePath(path), q.lastError().text()));
    const int version = q.value(0).toInt();
    if (version > schemaVersion)
        return refuse(QStringLiteral("O banco de dados \"%1\" foi gravado por uma versão mais nova do programa. "
                                     "Atualize o programa para abri-lo.")
                          .arg(nativePath(path)));
    q.finish();
    run(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
    run(db, QStringLiteral("PRAGMA synchronous=FULL"));
    run(db, QStringLiteral("PRAGMA case_sensitive_like=OFF"));
    if (version < schemaVersion && !migrate(version))
        return refuse(QStringLiteral("Não foi possível atualizar o banco de dados \"%1\": %2").arg(nativePath(path), m_error));
    if (!verifyCatalogue()) {
        const QString why = m_error;
        return refuse(why);
    }
    return true;
}

bool Database::verifyCatalogue()
{
    QSqlDatabase db = sql();
    for (const schema::TableDef& t : schema::tables()) {
        const QSqlRecord rec = db.record(t.name);
        if (rec.isEmpty()) {
            fail(QStringLiteral("O banco de dados está danificado: a tabela \"%1\" não foi encontrada.").arg(t.fileName));
            return false;
        }
        for (const schema::Field& f : t.fields) {
            if (!rec.contains(f.name)) {
                fail(QStringLiteral("O banco de dados está danificado: o campo \"%1\" da tabela \"%2\" não foi encontrado.")
                         .arg(f.name, t.fileName));
                return false;
            }
        }
    }
    return true;
}

bool Database::migrate(int from)
{
    // Version 1 is the first; later versions add their steps here, each run in one transaction.
    Q_UNUSED(from);
    QSqlDatabase db = sql();
    return run(db, QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
}

bool Database::create(const Provisioning& p)
{
    // Built under a temporary name and renamed at the end, so that an interrupted first start never
    // leaves a half-made database behind.
    const QString temp = m_folder + QStringLiteral("/kelvora.db.new");
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
    const QString conn = m_connection + QStringLiteral("-create");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(temp);
        if (!db.open()) {
            fail(QStringLiteral("Não foi possível criar o banco de dados em \"%1\": %2").arg(nativePath(m_folder), db.lastError().text()));
            ok = false;
        }
        ok = ok && run(db, QStringLiteral("PRAGMA application_id = %1").arg(applicationId));
        ok = ok && run(db, QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
        ok = ok && db.transaction();
        const QStringList statements = schema::createStatements();
        for (const QString& s : statements)
            ok = ok && run(db, s);
        ok = ok && run(db, QStringLiteral("CREATE TABLE kv_meta (chave TEXT PRIMARY KEY, valor TEXT)"));
        ok = ok && run(db, QStringLiteral("INSERT INTO kv_meta VALUES ('table_password', ?)"), { passwords::hash(p.tablePassword) });

        // The delivered contents: the settings records, two job roles and the administrator.
        const QString today = Clock::instance().today().toString(Qt::ISODate);
        QStringList trues;
        QVariantList trueValues;
        for (int i = 1; i <= 18; ++i) {
            trues << QStringLiteral("?");
            trueValues << QStringLiteral("True");
        }
        ok = ok && run(db, QStringLiteral("INSERT INTO \"Checkbox\" VALUES (%1)").arg(trues.join(u',')), trueValues);
        ok = ok && run(db, QStringLiteral("INSERT INTO \"configExt\" (\"Desconto\") VALUES (0)"));
        ok = ok && run(db, QStringLiteral("INSERT INTO \"tb_mensagems\" (\"Mensagem1\", \"Mensagem2\") VALUES (NULL, NULL)"));
        ok = ok && run(db, QStringLiteral("INSERT INTO \"logo\" (\"LogoCaminho\") VALUES (NULL)"));
        ok = ok && run(db, QStringLiteral("INSERT INTO \"tbPortaImpressora\" (\"Imprimir\", \"Daruma\") VALUES ('N', 'N')"));
        ok = ok
            && run(db,
                QStringLiteral("INSERT INTO \"tbCamposRef\" (\"Equipamento\", \"NSerie\", \"DadosOS\", \"Obs\", \"Previsao\") "
                               "VALUES (?, ?, ?, ?, ?)"),
                { QStringLiteral("Equipamento"), QStringLiteral("Nº Serie"), QStringLiteral("Defeito Reclamado"),
                    QStringLiteral("Obs:"), QStringLiteral("SERVIÇOS / PEÇAS") });
        ok = ok && run(db, QStringLiteral("INSERT INTO \"empresa\" (\"Empresa\") VALUES (NULL)"));
        ok = ok && run(db, QStringLiteral("INSERT INTO \"tbFuncao\" VALUES (?)"), { QStringLiteral("TÉCNICO") });
        ok = ok && run(db, QStringLiteral("INSERT INTO \"tbFuncao\" VALUES (?)"), { QStringLiteral("ATENDENTE") });
        ok = ok
            && run(db,
                QStringLiteral("INSERT INTO \"USUARIOS\" (\"DT_INC\", \"STATUS\", \"NOME\", \"LOGIN\", \"SENHA\", \"ADMIN\") "
                               "VALUES (?, 'S', 'ADMINISTRADOR', 'QZW', ?, 'S')"),
                { today, passwords::hash(p.adminPassword) });
        // The commit is where a full disk shows: say so, rather than fail with nothing to tell.
        if (ok && !db.commit()) {
            fail(QStringLiteral("Não foi possível gravar o banco de dados em \"%1\": %2")
                     .arg(nativePath(m_folder), db.lastError().text()));
            ok = false;
        }
        if (!ok && db.isOpen())
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    // The database holds the users' password hashes: readable by its owner only, whatever the umask.
    if (ok)
        QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner);
    if (ok) {
        QFile file(temp);
        if (!file.rename(filePath())) {
            fail(QStringLiteral("Não foi possível gravar o banco de dados em \"%1\": %2")
                     .arg(nativePath(m_folder), file.errorString()));
            ok = false;
        }
    }
    if (!ok)
        QFile::remove(temp);
    return ok;
}

bool Database::setTablePassword(const QString& password)
{
    QSqlQuery q(sql());
    if (!q.exec(QStringLiteral("SELECT valor FROM kv_meta WHERE chave = 'table_password'")) || !q.next()) {
        fail(QStringLiteral("O banco de dados não tem a senha de tabela registrada."));
        return false;
    }
    m_tablePasswordOk = passwords::verify(q.value(0).toString(), password);
    m_tablePassword = m_tablePasswordOk ? password : QString();
    if (!m_tablePasswordOk)
        fail(QStringLiteral("Senha de tabela inválida para USUARIOS.DB. Verifique a configuração da instalação."));
    return m_tablePasswordOk;
}

bool Database::changeTablePassword(const QString& newPassword)
{
    if (!m_tablePasswordOk) {
        fail(QStringLiteral("Informe a senha de tabela atual antes de trocá-la."));
        return false;
    }
    QSqlDatabase db = sql();
    return run(db, QStringLiteral("UPDATE kv_meta SET valor = ? WHERE chave = 'table_password'"), { passwords::hash(newPassword) });
}

bool Database::mayOpen(const QString& tableName)
{
    const schema::TableDef* t = schema::table(tableName);
    if (!t) {
        fail(QStringLiteral("Tabela \"%1\" não existe.").arg(tableName));
        return false;
    }
    if (t->name == QLatin1String("USUARIOS") && !m_tablePasswordOk) {
        fail(QStringLiteral("A tabela USUARIOS.DB é protegida: a senha de tabela não foi informada ou não confere."));
        return false;
    }
    return true;
}

bool Database::begin()
{
    QSqlDatabase db = sql();
    const bool ok = m_depth == 0 ? run(db, QStringLiteral("BEGIN IMMEDIATE"))
                                 : run(db, QStringLiteral("SAVEPOINT sp%1").arg(m_depth));
    if (ok)
        ++m_depth;
    return ok;
}

bool Database::commit()
{
    if (m_depth == 0)
        return false;
    QSqlDatabase db = sql();
    const bool ok = m_depth == 1 ? run(db, QStringLiteral("COMMIT"))
                                 : run(db, QStringLiteral("RELEASE sp%1").arg(m_depth - 1));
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

#pragma once

#include "TestSupport.h"
#include "data/Database.h"

#include <memory>

// Which engine the data tests run on: SQLite, or PostgreSQL when KELVORA_TEST_ENGINE=postgresql
// (ctest runs each such test once per engine; scripts/test starts a throwaway cluster and exports
// KELVORA_TEST_PGHOST, KELVORA_TEST_PGPORT and KELVORA_TEST_PGUSER).
namespace testengine {
Engine engine();
inline bool postgres() { return engine() == Engine::PostgreSQL; }
// Why the chosen engine cannot be used here (no cluster given or reachable); empty when it can.
QString unavailable();
// Whether a missing cluster fails the run instead of skipping (set by scripts/test).
bool required();
} // namespace testengine

// In initTestCase of a test that runs on both engines: skips the whole test, with the reason, when
// the PostgreSQL run has no cluster outside scripts/test; fails it inside.
#define KV_REQUIRE_TEST_ENGINE()                                                                                       \
    do {                                                                                                               \
        const QString kvWhyNot = testengine::unavailable();                                                            \
        if (!kvWhyNot.isEmpty()) {                                                                                     \
            if (testengine::required())                                                                                \
                QFAIL(qPrintable(kvWhyNot));                                                                           \
            QSKIP(qPrintable(kvWhyNot));                                                                               \
        }                                                                                                              \
    } while (false)

// A place for a database that does not exist yet, on the engine under test: a new folder inside
// the test's work folder, or a new empty database on the test cluster (dropped at the end).
class ScratchLocation {
public:
    explicit ScratchLocation(const QString& folder);
    ~ScratchLocation();
    ScratchLocation(const ScratchLocation&) = delete;
    ScratchLocation& operator=(const ScratchLocation&) = delete;
    const DatabaseLocation& location() const { return m_location; }
    // Runs a statement on the scratch database through a connection of its own (to make foreign or
    // broken databases); false on failure.
    bool execRaw(const QString& statement) const;
    // Changes when what is stored there changes (the file's bytes; the server database's tables,
    // columns and extensions).
    QByteArray fingerprint() const;

private:
    DatabaseLocation m_location;
};

// A new delivered database in a temporary work folder, opened and made current. The administrator
// password and the table password are the constants below; the work folder's Kelvora.ini holds the
// table password, as an installation's does.
class TestDatabase {
public:
    static inline const QString adminPassword = QStringLiteral("segredo");
    static inline const QString tablePassword = QStringLiteral("senha-da-tabela");

    TestDatabase();
    ~TestDatabase();
    Database& db() { return *m_db; }
    QString dataFolder() const;
    const DatabaseLocation& location() const { return m_scratch->location(); }
    TempWorkFolder& work() { return m_work; }
    // Hands the table password over, as the login does before it reads the users.
    void unlockUsers();
    // A second connection to the same database, as another computer (or program) has it.
    std::unique_ptr<Database> openAnother();

private:
    TempWorkFolder m_work;
    std::unique_ptr<ScratchLocation> m_scratch;
    std::unique_ptr<Database> m_db;
};

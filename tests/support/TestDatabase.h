#pragma once

#include "TestSupport.h"
#include "data/Database.h"

#include <memory>

// A new delivered database in a temporary work folder, opened and made current. The administrator
// password and the table password are the constants below.
class TestDatabase {
public:
    static inline const QString adminPassword = QStringLiteral("segredo");
    static inline const QString tablePassword = QStringLiteral("senha-da-tabela");

    TestDatabase();
    Database& db() { return *m_db; }
    QString dataFolder() const;
    TempWorkFolder& work() { return m_work; }
    // Hands the table password over, as the login does before it reads the users.
    void unlockUsers();

private:
    TempWorkFolder m_work;
    std::unique_ptr<Database> m_db;
};

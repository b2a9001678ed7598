#include "TestDatabase.h"

#include "platform/Folders.h"

#include <QTest>

TestDatabase::TestDatabase()
    : m_db(std::make_unique<Database>())
{
    const Database::Provisioning p { adminPassword, tablePassword };
    if (!m_db->open(dataFolder(), &p))
        qFatal("test database: %s", qPrintable(m_db->errorText()));
}

QString TestDatabase::dataFolder() const { return settings::aliasPath(QLatin1String(settings::dataAlias)); }

void TestDatabase::unlockUsers()
{
    if (!m_db->setTablePassword(tablePassword))
        qFatal("test database: table password refused");
}

/*
 * Checks, without opening any window, the rules behind suppliers, job roles, the company record
 * and the state list. Each `_data` slot fills a table that Qt Test feeds, row by row, to the slot
 * of the same name without the suffix; that slot reads the row's columns with QFETCH. The tests
 * that touch a database each build their own TestDatabase, so their inserts and deletes never
 * reach another test. The tax-id and protected-role checks are pure functions of a string. The
 * others read back what plain SQL wrote.
 */
#include "TestDatabase.h"
#include "data/Query.h"
#include "registries/BrazilianStates.h"
#include "registries/Company.h"
#include "registries/JobRoles.h"
#include "registries/SupplierRules.h"

#include <QTest>

// The suppliers', job roles' and company's rules that need no window.
class TestRegistryRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void taxIdNormalisation_data();
    void taxIdNormalisation();
    void protectedRoles_data();
    void protectedRoles();
    void staffListsByRole();
    void companyReadsFirstRecord();
    void everyStateCode();
};

// Each row pairs what the user types with what normaliseTaxId returns. Fourteen characters once
// punctuation is stripped take the CNPJ pattern 2.3.3/4-2, eleven take the CPF pattern 3.3.3-2,
// and any other count is returned stripped but unpatterned.
void TestRegistryRules::taxIdNormalisation_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("CNPJ, 14 bare digits") << "12345678000195"
                                          << "12.345.678/0001-95";
    QTest::newRow("CPF, 11 bare digits") << "12345678909"
                                         << "123.456.789-09";
    QTest::newRow("CPF as punctuated") << "123.456.789-09"
                                       << "123.456.789-09";
    QTest::newRow("CNPJ as punctuated") << "12.345.678/0001-95"
                                        << "12.345.678/0001-95";
    // Stripping the misplaced dots and slash leaves 11 digits, so the CPF pattern is rebuilt in
    // its proper places.
    QTest::newRow("CPF punctuated wrongly") << "1234.5678/909"
                                            << "123.456.789-09";
    QTest::newRow("CNPJ with hyphens only") << "12-345-678-0001-95"
                                            << "12.345.678/0001-95";
    QTest::newRow("four digits") << "1234"
                                 << "1234";
    // "12.345.678-9" strips to the 9 digits "123456789", which is neither 11 nor 14 characters, so
    // no pattern is applied and the punctuation stays removed.
    QTest::newRow("other length loses its punctuation") << "12.345.678-9"
                                                        << "123456789";
    QTest::newRow("15 digits") << "123456789012345"
                               << "123456789012345";
    // Other characters count and stay: eleven of them make a CPF pattern.
    QTest::newRow("letters are kept") << "ISENTO-12345"
                                      << "ISE.NTO.123-45";
    // A CNPJ with letters takes its pattern, letters in capitals.
    QTest::newRow("cnpj with letters") << "12abc34501de35"
                                       << "12.ABC.345/01DE-35";
    QTest::newRow("cnpj with letters, punctuated") << "12.Abc.345/01dE-35"
                                                   << "12.ABC.345/01DE-35";
    // Fourteen characters ending in a letter are no CNPJ: its pattern, but the letters as typed.
    QTest::newRow("letter as check digit") << "12.abc.345/01de-3a"
                                           << "12.abc.345/01de-3a";
    // Spaces are not stripped as punctuation. With them the text has 10 characters, so it takes no
    // pattern and comes back as typed.
    QTest::newRow("spaces are kept") << "12 345 678"
                                     << "12 345 678";
    // Empty input gives empty output, not a pattern of empty slots.
    QTest::newRow("empty") << ""
                           << "";
}

// Runs once per row of taxIdNormalisation_data.
void TestRegistryRules::taxIdNormalisation()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(suppliers::normaliseTaxId(typed), stored);
}

// A role is protected only when its whole name, trimmed, matches technician or attendant with case
// and the accent on TÉCNICO ignored. A prefix, a longer name or an empty string is not protected.
void TestRegistryRules::protectedRoles_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("isProtected");
    QTest::newRow("technician") << "TÉCNICO" << true;
    QTest::newRow("technician without accent") << "TECNICO" << true;
    QTest::newRow("technician in lower case") << "técnico" << true;
    QTest::newRow("attendant") << "ATENDENTE" << true;
    QTest::newRow("attendant with spaces") << " ATENDENTE " << true;
    QTest::newRow("longer name") << "TÉCNICO DE CAMPO" << false;
    QTest::newRow("prefix") << "ATEND" << false;
    QTest::newRow("other role") << "VENDEDOR" << false;
    QTest::newRow("empty") << "" << false;
}

void TestRegistryRules::protectedRoles()
{
    QFETCH(QString, role);
    QFETCH(bool, isProtected);
    QCOMPARE(roles::isProtected(role), isProtected);
}

// staffNames picks employees by role, counting the unaccented TECNICO as technician. It returns
// the names in alphabetical order, not insertion order: ZECA was inserted first but comes last.
// CAIO's other role and EVA's null role are left out.
void TestRegistryRules::staffListsByRole()
{
    TestDatabase tdb;
    const struct {
        const char* name;
        const char* role;
    } staff[] = { { "ZECA", "TÉCNICO" }, { "BETO", "TECNICO" }, { "ANA", "ATENDENTE" }, { "CAIO", "VENDEDOR" },
        { "DORA", "TÉCNICO" }, { "EVA", nullptr } };
    // A null role pointer is written as a null QVariant, so EVA's Funcao is SQL NULL rather than
    // an empty string.
    for (const auto& s : staff)
        QVERIFY(sql::exec(tdb.db(), QStringLiteral("INSERT INTO tbFunciocario (Nome, Funcao) VALUES (?, ?)"),
            { QString::fromUtf8(s.name), s.role ? QVariant(QString::fromUtf8(s.role)) : QVariant() })
                    .ok());
    QCOMPARE(roles::staffNames(tdb.db(), roles::technician),
        QStringList({ QStringLiteral("BETO"), QStringLiteral("DORA"), QStringLiteral("ZECA") }));
    QCOMPARE(roles::staffNames(tdb.db(), roles::attendant), QStringList({ QStringLiteral("ANA") }));
    // The delivered database holds both roles; a prefix of either counts as registered.
    QCOMPARE(roles::all(tdb.db()), QStringList({ roles::technician, roles::attendant }));
    // isRegistered accepts the first letters of a registered role: "ATEN" and "TEC" match, and
    // "VENDEDOR" is not in a fresh database.
    QVERIFY(roles::isRegistered(tdb.db(), QStringLiteral("ATEN")));
    QVERIFY(roles::isRegistered(tdb.db(), QStringLiteral("TEC")));
    QVERIFY(!roles::isRegistered(tdb.db(), QStringLiteral("VENDEDOR")));
}

// company::read reports through `found` whether any record exists. With none, every field is an
// empty QString. With several, it returns the first one inserted.
void TestRegistryRules::companyReadsFirstRecord()
{
    TestDatabase tdb;
    // A new database holds one empty company record.
    QVERIFY(company::read(tdb.db()).found);
    QCOMPARE(company::read(tdb.db()).empresa, QString());
    QVERIFY(sql::exec(tdb.db(), QStringLiteral("DELETE FROM empresa")).ok());
    QVERIFY(!company::read(tdb.db()).found);
    QCOMPARE(company::read(tdb.db()).empresa, QString());
    const QString insert = QStringLiteral(
        "INSERT INTO empresa (Empresa, \"End\", Cidade, Telefone, Bairro, Site, Email, Cep, Cnpj, IE, Telefone2, "
        "Telefone3, Uf) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    QVERIFY(sql::exec(tdb.db(), insert,
        { "CONSERTOS DO ZÉ", "RUA DAS FLORES 10", "RECIFE", "(81)3333-4444", "BOA VISTA", "www.ze.com.br",
            "ze@ze.com.br", "50050-000", "12.345.678/0001-95", "123456", "(81)3333-5555", "(81)99999-0000", "PE" })
                .ok());
    // A second record that read must ignore, so the values below can only come from the first
    // insert.
    QVERIFY(sql::exec(tdb.db(), insert, { "OUTRA", "", "", "", "", "", "", "", "", "", "", "", "" }).ok());
    const company::Company c = company::read(tdb.db());
    QVERIFY(c.found);
    const QStringList got { c.empresa, c.end, c.cidade, c.telefone, c.bairro, c.site, c.email, c.cep, c.cnpj, c.ie,
        c.telefone2, c.telefone3, c.uf };
    QCOMPARE(got,
        QStringList({ "CONSERTOS DO ZÉ", "RUA DAS FLORES 10", "RECIFE", "(81)3333-4444", "BOA VISTA", "www.ze.com.br",
            "ze@ze.com.br", "50050-000", "12.345.678/0001-95", "123456", "(81)3333-5555", "(81)99999-0000", "PE" }));
}

// Comparing the list with a sorted, de-duplicated copy of itself proves in one step that it is
// already in order and holds no repeats.
void TestRegistryRules::everyStateCode()
{
    const QStringList& codes = brazilianStates();
    QCOMPARE(codes.size(), 27);
    QVERIFY(codes.contains(QStringLiteral("AM")));
    QVERIFY(codes.contains(QStringLiteral("DF")));
    QStringList sorted = codes;
    sorted.sort();
    sorted.removeDuplicates();
    QCOMPARE(sorted, codes);
}

QTEST_MAIN(TestRegistryRules)
#include "tst_registryrules.moc"

/*
 * Checks that ParadoxTable reads the tables written by paradox_fixture::write. A data-driven test
 * puts each field kind, memo and picture placement and code page between two fixed fields, and
 * follows it with a record where that field is left out. It then expects the same value back, and
 * a null for the empty record. A second test shortens a valid table and expects open to fail with
 * a message naming the file. init gives every test function a fresh TempWorkFolder, and cleanup
 * drops it, so no table outlives its test.
 */
#include "ParadoxFixture.h"
#include "TestSupport.h"
#include "registries/ParadoxTable.h"

#include <QTest>

using paradox_fixture::Field;
using paradox_fixture::Record;

namespace {

// Builds a Record from name and value pairs whose names are UTF-8 literals. A field that is not
// listed is simply absent, and the second test record relies on this to leave its middle field
// empty.
Record rec(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    Record r;
    for (const auto& [name, value] : values)
        r.insert(QString::fromUtf8(name), value);
    return r;
}

// Both values are much longer than the 11-byte field width they get below: 44 characters repeated
// 40 times make 1760 characters, and the picture is 5004 bytes. Neither can be kept in the record
// itself.
const QString longMessage = QStringLiteral("Garantia de 90 dias para peças e serviços. ").repeated(40);
const QByteArray picture = QByteArray(5000, '\x42') + QByteArray("\x89PNG", 4);

} // namespace

// The earlier edition's tables as the import reads them: every kind of field, the memo file, the
// code pages.
class TestParadoxTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { m_work = std::make_unique<TempWorkFolder>(); }
    void cleanup() { m_work.reset(); }

    void readsWhatTheEarlierEditionWrote_data();
    void readsWhatTheEarlierEditionWrote();
    void refusesATableCutShort();

private:
    std::unique_ptr<TempWorkFolder> m_work;
};

// Each row gives the field type, its width in the record, the value expected back and the code
// page the table is written in.
void TestParadoxTable::readsWhatTheEarlierEditionWrote_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("codePage");

    const QString accents = QStringLiteral("AÇÃO É ÓTIMA — “€”");
    // The 850 row uses only accented letters, none of the dash, quotes or euro sign used in the
    // 1252 row.
    QTest::newRow("text, Windows code page") << int(pxfAlpha) << 30 << QVariant(accents) << 1252;
    QTest::newRow("text, DOS code page") << int(pxfAlpha) << 30 << QVariant(QStringLiteral("CORAÇÃO À VISTA")) << 850;
    // Five characters in a five-byte field, so the text fills the width with nothing after it.
    QTest::newRow("text filling its width") << int(pxfAlpha) << 5 << QVariant(QStringLiteral("ABCDE")) << 1252;
    QTest::newRow("memo kept in the record") << int(pxfMemoBLOb) << 30 << QVariant(QStringLiteral("curto, é")) << 1252;
    // 37 characters repeated 8 times make 296, too long for the record but far shorter than the
    // 1760 of the next row. The row names call this case sharing a block and the next one taking
    // blocks of its own.
    QTest::newRow("memo sharing a block")
        << int(pxfMemoBLOb) << 11 << QVariant(QStringLiteral("Observação que não cabe no registro. ").repeated(8))
        << 1252;
    QTest::newRow("memo in blocks of its own") << int(pxfMemoBLOb) << 11 << QVariant(longMessage) << 1252;
    QTest::newRow("memo, DOS code page") << int(pxfMemoBLOb) << 11
                                         << QVariant(QStringLiteral("Peça trocada às pressas. ").repeated(5)) << 850;
    QTest::newRow("picture in blocks of its own") << int(pxfGraphic) << 11 << QVariant(picture) << 1252;
    // Only 8 bytes. The explicit length keeps the embedded bytes from being cut at a terminator.
    QTest::newRow("picture sharing a block")
        << int(pxfGraphic) << 15 << QVariant(QByteArray("GIF89a\x01\x02", 8)) << 1252;
    QTest::newRow("number") << int(pxfNumber) << 8 << QVariant(-1234.56) << 1252;
    QTest::newRow("money") << int(pxfCurrency) << 8 << QVariant(39.9) << 1252;
    QTest::newRow("short") << int(pxfShort) << 2 << QVariant(-7) << 1252;
    QTest::newRow("long") << int(pxfLong) << 4 << QVariant(qlonglong(2000000001)) << 1252;
    QTest::newRow("date") << int(pxfDate) << 4 << QVariant(QDate(1999, 12, 31)) << 1252;
    QTest::newRow("time") << int(pxfTime) << 4 << QVariant(QTime(23, 59, 58)) << 1252;
    // Midnight must come back equal to QTime(0, 0), not as the null value an empty field reads as.
    QTest::newRow("midnight") << int(pxfTime) << 4 << QVariant(QTime(0, 0)) << 1252;
    QTest::newRow("date and time") << int(pxfTimestamp) << 8 << QVariant(QDateTime(QDate(2023, 4, 5), QTime(16, 20, 1)))
                                   << 1252;
    QTest::newRow("yes") << int(pxfLogical) << 1 << QVariant(true) << 1252;
    QTest::newRow("no") << int(pxfLogical) << 1 << QVariant(false) << 1252;
}

// Writes a two-record table around one field of the row's kind, opens it with ParadoxTable, and
// checks the code page, the record count, the field type and both records.
void TestParadoxTable::readsWhatTheEarlierEditionWrote()
{
    QFETCH(int, type);
    QFETCH(int, length);
    QFETCH(QVariant, value);
    QFETCH(int, codePage);
    // Between two other fields, and followed by a record where it is empty.
    const QList<Field> fields { { QStringLiteral("Antes"), pxfLong, 4 }, { QStringLiteral("Campo"), type, length },
        { QStringLiteral("Depois"), pxfAlpha, 3 } };
    const QList<Record> records { rec({ { "Antes", 1 }, { "Campo", value }, { "Depois", "FIM" } }),
        rec({ { "Antes", 2 }, { "Depois", "FIM" } }) };
    paradox_fixture::Options options;
    // The reader must report the code page the writer used, without being told it.
    options.codePage = codePage;
    const QString path = m_work->file(QStringLiteral("teste.db"));
    QString error;
    QVERIFY2(paradox_fixture::write(path, fields, records, &error, options), qPrintable(error));

    ParadoxTable t;
    QVERIFY2(t.open(path), qPrintable(t.error()));
    QCOMPARE(t.codePage(), codePage);
    QCOMPARE(t.recordCount(), 2);
    // Index 1 is the field under test, between Antes and Depois.
    QCOMPARE(t.field(1).type, type);
    QVariantList values;
    QVERIFY2(t.read(0, values), qPrintable(t.error()));
    QCOMPARE(values.size(), 3);
    QCOMPARE(values[0].toLongLong(), 1);
    // The neighbouring fields are checked too, so a wrong width for the middle field, which would
    // shift Depois, is caught.
    QCOMPARE(values[1], value);
    QCOMPARE(values[2].toString(), QStringLiteral("FIM"));
    QVERIFY2(t.read(1, values), qPrintable(t.error()));
    // The second record never set Campo. For every type, including logical false, zero numbers and
    // midnight, the reader must tell empty apart from a stored value.
    QVERIFY2(values[1].isNull(), qPrintable(values[1].toString()));
    QCOMPARE(values[2].toString(), QStringLiteral("FIM"));
}

// Writes 200 records of a 4-byte long and a 50-byte text, confirms the table opens whole, then
// removes its last 1000 bytes and expects open to refuse it.
void TestParadoxTable::refusesATableCutShort()
{
    QList<Record> records;
    for (int i = 0; i < 200; ++i)
        records << rec({ { "Id", i }, { "Nome", QStringLiteral("CLIENTE %1").arg(i) } });
    const QString path = m_work->file(QStringLiteral("tbCliente.DB"));
    QString error;
    QVERIFY2(paradox_fixture::write(path,
                 { { QStringLiteral("Id"), pxfLong, 4 }, { QStringLiteral("Nome"), pxfAlpha, 50 } }, records, &error),
        qPrintable(error));
    ParadoxTable t;
    QVERIFY2(t.open(path), qPrintable(t.error()));
    QCOMPARE(t.recordCount(), 200);
    // Closing first releases the file before it is shortened.
    t.close();
    QFile f(path);
    QVERIFY(f.resize(f.size() - 1000));
    QVERIFY(!t.open(path));
    // The message is in Portuguese and shows the path with native separators, as
    // QDir::toNativeSeparators gives it.
    QVERIFY2(t.error().startsWith(QStringLiteral("A tabela %1 está incompleta").arg(QDir::toNativeSeparators(path))),
        qPrintable(t.error()));
}

QTEST_MAIN(TestParadoxTable)
#include "tst_paradoxtable.moc"

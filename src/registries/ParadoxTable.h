#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

struct px_doc;

// A Paradox table of the earlier edition, read record by record. Text comes out as Unicode from the
// table's own code page; numbers, dates and times as the Qt types the database layer takes. Memo
// and picture fields read as empty: nothing that is copied from these tables lives in them.
class ParadoxTable {
public:
    ParadoxTable();
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    // Opens the file; false with error() saying why.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return m_doc != nullptr; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }

    int recordCount() const;
    QStringList fieldNames() const { return m_names; }
    // The position of a field, matched without regard to case; -1 when the table has none.
    int fieldIndex(const QString& name) const;

    // Reads the record at position n (0-based, table order) into values, one per field; false with
    // error() set when it cannot be read.
    bool read(int n, QVariantList& values);

    // The file of a table in a folder, whatever the case of its name there ("tbcliente.db").
    static QString findFile(const QString& folder, const QString& fileName);

private:
    struct Field {
        int type;
        int length;
        int offset;
    };
    QVariant decode(const Field& field, char* data);
    QString text(const char* bytes) const;

    px_doc* m_doc = nullptr;
    QString m_path;
    QString m_error;
    QStringList m_names;
    QList<Field> m_fields;
    QByteArray m_record;
    bool m_recoded = false; // the library hands text over as UTF-8
};

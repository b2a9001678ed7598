#pragma once

#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QVariant>
#include <memory>

struct px_doc;

// A Paradox table of the earlier edition, read record by record. Text (also in memo fields) comes
// out as Unicode from the code page the table's header names (Windows-1252 when it names none);
// numbers, dates and times as the Qt types the database layer takes; memo fields as text and
// picture fields as bytes, from the memo file (.MB) beside the table.
class ParadoxTable {
public:
    struct Field {
        QString name;
        int type = 0; // the library's pxf… constant
        int length = 0; // bytes in the record
        int offset = 0;
    };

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
    int fieldCount() const { return int(m_fields.size()); }
    const Field& field(int i) const { return m_fields[i]; }
    // The position of a field, matched without regard to case; -1 when the table has none.
    int fieldIndex(const QString& name) const;
    // The code page of the header (0 when it names none) and whether the table is password-protected.
    int codePage() const { return m_codePage; }
    bool encrypted() const { return m_encrypted; }

    // Reads the record at position n (0-based, table order) into values, one per field; false with
    // error() set when it cannot be read (a damaged block, a memo the memo file does not hold).
    bool read(int n, QVariantList& values);

    // The file of a table in a folder, whatever the case of its name there ("tbcliente.db").
    static QString findFile(const QString& folder, const QString& fileName);
    // A type as the messages name it ("alfanumérico", "data", ...).
    static QString typeName(int type);

private:
    bool decode(const Field& field, char* data, QVariant& out);
    bool blob(const Field& field, const char* data, QByteArray& out);
    bool blobFailed(const Field& field, const QString& why);
    QString text(const char* bytes, qsizetype size = -1);

    px_doc* m_doc = nullptr;
    QString m_path;
    QString m_error;
    QStringList m_names;
    QList<Field> m_fields;
    QByteArray m_record;
    QStringDecoder m_decoder;
    int m_codePage = 0;
    bool m_encrypted = false;
    int m_reading = -1; // the record being read, for the messages
    std::unique_ptr<QFile> m_memos; // the .MB file, opened when a record first needs it
};

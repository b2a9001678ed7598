#pragma once

#include "data/Database.h"
#include "data/Filter.h"
#include "data/Schema.h"

#include <QObject>
#include <QPointer>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>


struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // prefix match
};

// A cursor over one table, as record screens use it: a named order, an optional restriction to
// the detail rows of a parent, a key range and a filter; first/prior/next/last; key look-up and
// locate; browse, edit and insert with a pending buffer that is posted, cancelled, or posted
// automatically when the cursor moves.
//
// The cursor keeps only the ordered row ids of its view and reads a record when it becomes
// current, so opening a large table costs one pass over an index, not over the records.
class Table : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    // Uses Database::current().
    explicit Table(const QString& tableName, QObject* parent = nullptr);
    Table(Database& db, const QString& tableName, QObject* parent = nullptr);
    ~Table() override;

    const schema::TableDef& def() const { return *m_def; }
    Database& database() const { return *m_db; }

    // --- What the view shows. Changing any of these on an open table refreshes it.
    // A named order of the table ("byNome"); empty for the primary order.
    bool setIndexName(const QString& name);
    QString indexName() const { return m_indexName; }
    // An order given as field names separated by ';' ("Nome").
    bool setIndexFieldNames(const QString& fields);
    QStringList orderFields() const { return m_orderFields; }
    // Only the rows whose field equals value (the items of one sale, one service order).
    void setMasterRestriction(const QString& field, const QVariant& value);
    void clearMasterRestriction();
    // Only the rows whose first order field lies between from and to, both included. An invalid
    // bound leaves that end open.
    void setRange(const QVariant& from, const QVariant& to);
    void cancelRange();
    void setFilter(const Filter& filter);
    void clearFilter() { setFilter(Filter()); }

    // --- Life.
    bool open();
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    // The last error; every error is also shown through the prompt unless reportErrors is off.
    QString errorText() const { return m_error; }
    void setReportErrors(bool on) { m_reportErrors = on; }

    // --- Moving. Each move posts a pending edit first; when that fails the cursor stays.
    bool first();
    bool last();
    bool next();
    bool prior();
    bool moveBy(int distance);
    bool moveTo(int row); // 0-based position in the view
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return m_ids.empty() && m_state != State::Insert; }
    int recordCount() const { return int(m_ids.size()); }
    int recNo() const { return m_pos; } // 0-based; -1 when there is no current record
    qint64 rowId() const;

    // Look-ups on the current order's fields.
    bool findKey(const QVariantList& values);   // exact; the cursor stays when nothing matches
    void findNearest(const QVariantList& values); // first record whose key equals or follows
    // First record of the view whose field matches, in view order; the cursor stays when none does.
    bool locate(const QString& field, const QVariant& value, LocateOptions options = {});

    // --- Values of the current record (or of the pending buffer while editing).
    QVariant value(const QString& field) const;
    QString text(const QString& field) const { return value(field).toString(); }
    double number(const QString& field) const { return value(field).toDouble(); }
    // Puts a value into the pending buffer, starting an edit in browse state. A value that does not
    // fit the field is refused (false, with a message) and the buffer keeps what it had.
    bool setValue(const QString& field, const QVariant& value);
    // All fields of the current record in field order.
    QVariantList record() const;
    bool isModified() const { return m_modified; }
    bool isFieldModified(const QString& field) const;

    // --- Editing.
    bool edit();
    bool insert(); // a new record, placed in order when posted
    bool append() { return insert(); }
    bool post();
    void cancel();
    bool remove();
    // Reads the view again, keeping the current record when it is still there.
    bool refresh();

    // Rows for a grid: the records at view positions [first, first+count), in field order.
    QList<QVariantList> readRows(int first, int count) const;
    // Row id at a view position.
    qint64 rowIdAt(int row) const { return row >= 0 && row < int(m_ids.size()) ? m_ids[size_t(row)] : -1; }

    // Editors bound to this table register how to write what the user typed into the buffer; a
    // post (and so every move) asks each of them first, and stops when one refuses.
    void addEditor(QObject* owner, std::function<bool()> flush);
    void removeEditor(QObject* owner);
    bool flushEditors();

    // The field that numbers the table's records (a client's, an order's Codigo). Posting a new
    // record takes the highest number plus 1 when the one it holds is empty or already taken,
    // in the same transaction as the insert and with the table's numbering locked, so two
    // computers numbering at the same moment never get the same number.
    void setNumberedField(const QString& field);
    QString numberedField() const { return m_numberedField; }

    // Called before a record is posted; returning false stops the post (the hook says why).
    void setBeforePost(std::function<bool(Table&)> hook) { m_beforePost = std::move(hook); }
    // Called when insert() has made the new buffer, to give it default values.
    void setOnNewRecord(std::function<void(Table&)> hook) { m_onNewRecord = std::move(hook); }

Q_SIGNALS:
    void stateChanged(Table::State state);
    // The current record is another one, or its values were reloaded (move, post, cancel, refresh).
    void recordChanged();
    // A value of the pending buffer changed.
    void fieldChanged(const QString& field);
    // The rows of the view changed (open, refresh, post, delete, close).
    void rowsChanged();
    void afterPost();
    void afterDelete();
    // A post was refused because of this field (empty when no field is to blame); the pending
    // record stays as typed. Bound boxes take the focus from it.
    void postRefused(const QString& field);

private:
    bool checkActive();
    bool fail(const QString& text);
    void setState(State s);
    QString whereClause(QVariantList& binds, QString* error) const;
    QString orderClause() const;
    QString rowKey() const;
    bool postInsert();
    bool postEdit();
    // The record with this row id as stored now, locked for writing until the transaction ends;
    // nullopt when it is gone (or on error, with m_error set).
    bool readForWrite(qint64 id, QVariantList& out, bool& found);
    void refuseStale(bool gone);
    bool loadIds();
    bool loadCurrent();
    void positionAt(int pos, bool bof, bool eof);
    int indexOfId(qint64 id) const;
    bool reload(qint64 keepId, int fallbackPos);
    bool placeNew(qint64 id); // false when the new row must be placed by reading the view again
    bool moveGuard();
    // Position in the view of the first row that also meets condition (which appends its values);
    // -1 when none does, nullopt after an error.
    std::optional<int> firstInView(const std::function<QString(QVariantList&)>& condition);
    QString orderKeyComparison(const QVariantList& values, const QString& op, QVariantList& binds) const;

    QPointer<Database> m_db;
    const schema::TableDef* m_def = nullptr;
    State m_state = State::Inactive;
    QString m_error;
    bool m_reportErrors = true;

    QString m_indexName;
    QStringList m_orderFields;
    QString m_masterField;
    QVariant m_masterValue;
    bool m_hasMaster = false;
    QVariant m_rangeFrom, m_rangeTo;
    bool m_hasRange = false;
    Filter m_filter;

    std::vector<qint64> m_ids;
    int m_pos = -1;
    bool m_bof = true, m_eof = true;
    QVariantList m_current;   // stored values of the current record
    QVariantList m_buffer;    // pending values while editing or inserting
    std::vector<bool> m_dirty;
    bool m_modified = false;
    int m_insertPos = -1;     // position the cursor had when insert() began

    std::vector<std::pair<QObject*, std::function<bool()>>> m_editors;
    QString m_numberedField;
    std::function<bool(Table&)> m_beforePost;
    std::function<void(Table&)> m_onNewRecord;
};

#pragma once

#include "data/Database.h"
#include "data/Filter.h"
#include "data/Schema.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <algorithm>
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
// The cursor keeps a window of its view, never the view: every move, look-up and locate is one
// keyset statement on the order's fields plus the row key, walking the order's index from where the
// cursor stands and reading only the rows it lands on and their neighbours. A table of a million
// rows opens, goes to its last record or finds a key at once, on either engine. Positions and
// counts (recNo, recordCount) are counted by the database only when someone asks for them.
class Table : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    // One record of the view: its row key and its values in field order.
    struct Row {
        qint64 id = -1;
        QVariantList values;
    };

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
    // Opens with the cursor on the last record, reading only the end of the view.
    bool openAtLast();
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
    // 0-based position in the view. It costs a walk over the rows before it: grids move with
    // moveToRow, which costs one look-up.
    bool moveTo(int row);
    // To a row a grid shows (the cursor lands on the row that now follows it when it is gone).
    bool moveToRow(const Row& row);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return m_window.empty() && m_state != State::Insert; }
    // Whether the cursor stands on a record of the view (while inserting: the one it began from).
    bool hasCurrent() const { return m_winPos >= 0; }
    // Whether no record comes before (after) the current one. Usually known from the last move;
    // otherwise one indexed look-up.
    bool atFirst();
    bool atLast();
    // Counted by the database when asked (and kept until the view or the position changes): only
    // screens that show a count or a position ask.
    int recordCount() const;
    int recNo() const; // 0-based; -1 when there is no current record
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

    // A save refused because the record had changed (or gone) since it was shown keeps what the
    // operator typed: the changed fields and their typed values, until the next save or restore.
    QVariantMap refusedEdits() const { return m_refused; }
    // Puts the kept typing back into an edit of the record as it is now (false when the record is
    // gone or the cursor is on another one).
    bool restoreRefusedEdits();
    // What the refusal says when the record was changed elsewhere, in the words of the record's
    // screen ("this bill was settled on another computer"), from the values shown and the values
    // stored now; an empty text leaves the general message.
    using StaleMessage = std::function<QString(const QVariantList& shown, const QVariantList& stored)>;
    void setStaleMessage(StaleMessage message) { m_staleMessage = std::move(message); }

    // Rows at view positions [first, first+count), in field order, for reports that walk a view
    // block by block: a block that continues the previous one is read from where that one ended.
    QList<QVariantList> readRows(int first, int count) const;

    // --- For grids.
    // The rows around the current record that the last move read, in view order; windowPos() is
    // the current record's place among them (-1 when none).
    const std::vector<Row>& window() const { return m_window; }
    int windowPos() const { return m_winPos; }
    // Whether the window begins (ends) where the view does.
    bool windowAtStart() const { return m_head; }
    bool windowAtEnd() const { return m_tail; }
    // Up to count rows of the view right after (before) a row, in view order; the cursor stays.
    QList<Row> rowsAfter(const Row& row, int count) const;
    QList<Row> rowsBefore(const Row& row, int count) const;
    // The row itself as it is now (when still in the view) and those after it; from the view's
    // first row for a row without an id.
    QList<Row> rowsFrom(const Row& row, int count) const;
    // Changes whenever the view becomes another one (opened, closed, another order, filter, range
    // or parent record), not when its rows change.
    int viewGeneration() const { return m_generation; }
    // How many rows the moves to the ends of the view read at once: a grid on screen asks for its
    // page, so that opening at the last record brings the page it shows in the same statement; a
    // grid out of sight asks for none. The largest answer of the moment counts.
    void addPageHint(QObject* owner, std::function<int()> rows);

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
    // Called inside the unit that stores the record, right after its row was written (rowId is its
    // row key): what must be stored with the record or not at all, such as what a change of state
    // brings along. False undoes the whole store; the hook says why through the database's error.
    void setWithinPost(std::function<bool(Table&, qint64 rowId)> hook) { m_withinPost = std::move(hook); }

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
    // A save was refused because another computer had changed or deleted the record since it was
    // shown; refusedEdits() holds what was typed.
    void saveRefused();

private:
    enum class Side { Before, Equal, After, AtOrAfter };
    struct Part {
        QString sql;
        QVariantList binds;
    };
    struct Walk {
        QList<Part> parts; // conditions whose rows together are the walk's rows
        bool forward = true;
        int limit = 1;
    };

    bool checkActive();
    bool fail(const QString& text);
    void setState(State s);
    QString whereClause(QVariantList& binds, QString* error) const;
    QString orderClause(bool forward = true, const QString& idColumn = {}) const;
    QString rowKey() const;
    QString columns() const;
    bool postInsert();
    bool postEdit();
    // The record with this row id as stored now, locked for writing until the transaction ends;
    // nullopt when it is gone (or on error, with m_error set).
    bool readForWrite(qint64 id, QVariantList& out, bool& found);
    void refuseStale(bool gone, const QVariantList& stored);

    // The order's fields; the row key alone when the order names none.
    QStringList keyFields() const;
    // The order key of a record's values, as stored.
    QVariantList keyOf(const QVariantList& values) const;
    // Conditions on the order, one index range each, whose rows together are the view's rows
    // before, equal to, after, or at-or-after a key (the first key.size() order fields, and the
    // row key when id is given). Empty values sort first.
    QList<Part> parts(const QVariantList& key, std::optional<qint64> id, Side side) const;
    // Runs the walks as one statement; the rows of each walk in view order, the limit nearest its
    // start. nullopt after an error (m_error set).
    std::optional<QList<QList<Row>>> read(const QList<Walk>& walks) const;
    QSqlQuery* run(const QString& statement, const QVariantList& binds) const;
    QSqlQuery* runOnce(const QString& statement, const QVariantList& binds) const;
    std::optional<Row> readById(qint64 id) const;

    int pageSize() const;
    // Reads the first (or last) page of the view and stands on its first (last) row.
    bool readEdge(bool atEnd);
    // readEdge(false) for a view whose rows changed, with the signals.
    bool readFirst();
    // Where the cursor lands: on the row looked for, on the one after where it would be, on the
    // last row before it (there is none after), on nothing (the view is empty).
    enum class Landing { Found, Following, Preceding, None, Error };
    // Stands on the first row at the key position: equal to the key (exact; the cursor stays when
    // none is), or at or after it. One statement, which also reads the neighbours on both sides.
    Landing jump(const QVariantList& key, std::optional<qint64> id, bool exact);
    // Stands on the row with this id, found through its key (and through its fresh key when it was
    // changed since); when it has left the view, on the row that followed it, or the last before.
    Landing seek(qint64 id, const QVariantList& values);
    // Values typed for the first order fields, as stored.
    QVariantList storedKey(const QVariantList& values) const;
    void setWindow(std::vector<Row> rows, int pos, bool head, bool tail);
    void clearWindow();
    void showCurrent(); // m_current from the window, signals the new record
    bool rereadCurrent();
    bool moveGuard();
    void viewChanged();
    // The first row of the view that also meets condition (which appends its values); nullopt
    // after an error, an empty row (id -1) when none does.
    std::optional<Row> firstInView(const std::function<QString(QVariantList&)>& condition);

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

    // The window: consecutive rows of the view around the current record.
    std::vector<Row> m_window;
    int m_winPos = -1;
    bool m_head = true, m_tail = true; // the window reaches the view's first (last) row
    std::vector<std::pair<QObject*, std::function<int()>>> m_pageHints;
    int m_generation = 0;
    bool m_bof = true, m_eof = true;
    QVariantList m_current; // the current record as it was read when shown: what a save compares
    QVariantList m_buffer; // pending values while editing or inserting
    std::vector<bool> m_dirty;
    bool m_modified = false;
    QVariantMap m_refused;
    qint64 m_refusedId = -1;
    StaleMessage m_staleMessage;
    mutable std::optional<int> m_count, m_recNo;
    // Where the last block of readRows ended, so that the next block continues from there.
    mutable int m_readEnd = -1;
    mutable Row m_readLast;
    // Statements of this cursor, prepared once: on a server each preparation is a round trip.
    mutable QHash<QString, QSqlQuery> m_statements;
    mutable QSqlError m_lastReadFailure;
    mutable QString m_readError;

    std::vector<std::pair<QObject*, std::function<bool()>>> m_editors;
    QString m_numberedField;
    std::function<bool(Table&)> m_beforePost;
    std::function<void(Table&)> m_onNewRecord;
    std::function<bool(Table&, qint64)> m_withinPost;
};

#pragma once

#include "widgets/EditMask.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class Table;
class TRealEdit;

// Binds one widget to one field of a Table: the widget shows the current record, typing into it
// puts the record into editing, and what was typed is written into the record when the cursor
// posts or moves (a value that does not fit is refused there, with the message, and the edit
// stays pending). A box takes no more characters than its field holds, and takes the focus when
// a post is refused because of its field. Typing while the table is closed stores nothing.
//
// Whether a box is read-only or disabled is the screen's to say (a locked order, a number the
// program gives): showing another record, a reload or a change of state never undoes it. The
// option readOnly makes a box read-only for good.
class FieldLink : public QObject {
    Q_OBJECT
public:
    enum class Case { Normal, Upper, Lower };

    struct Options {
        Case charCase = Case::Normal;
        QString editMask;    // an entry mask ("!\(99\)0000-0000;1;_")
        QString displayMask; // numbers shown through fmt::formatFloat ("######0.00")
        bool readOnly = false;
    };

    static FieldLink* bind(QLineEdit* edit, Table& table, const QString& field, const Options& options);
    static FieldLink* bind(QLineEdit* edit, Table& table, const QString& field) { return bind(edit, table, field, Options()); }
    static FieldLink* bind(TRealEdit* edit, Table& table, const QString& field);
    static FieldLink* bind(QPlainTextEdit* memo, Table& table, const QString& field, Case charCase = Case::Normal);
    // A drop-down; an editable one stores what is typed, a fixed one the chosen item's text.
    static FieldLink* bind(QComboBox* combo, Table& table, const QString& field, Case charCase = Case::Normal);
    // A check box that stores checkedValue when ticked and uncheckedValue when not ("S"/"N").
    static FieldLink* bind(QCheckBox* box, Table& table, const QString& field, const QString& checkedValue,
        const QString& uncheckedValue);
    // A radio group: the button with id i stores values[i]; a value not in the list checks none.
    static FieldLink* bind(QButtonGroup* group, Table& table, const QString& field, const QStringList& values);

    QString field() const { return m_field; }
    QWidget* widget() const { return m_widget; }

    // Shows the current value again, dropping what was typed.
    void load();
    // Writes what was typed into the record; false (with the message shown) when it does not fit.
    bool flush();
    // Something typed in the box that the record does not hold yet.
    bool hasTyping() const { return m_dirty; }

private:
    enum class Kind { Line, Real, Memo, Combo, Check, Radio };
    FieldLink(Kind kind, QWidget* widget, Table& table, const QString& field);
    void attach();
    void focusRefused();
    void userChanged();
    QVariant widgetValue(bool* ok);
    void applyCase(QLineEdit* edit);

    Kind m_kind;
    QPointer<QWidget> m_widget;
    QButtonGroup* m_group = nullptr;
    Table& m_table;
    QString m_field;
    Options m_options;
    EditMask m_mask;
    QString m_checked, m_unchecked;
    QStringList m_values;
    bool m_dirty = false;
    bool m_loading = false;
};

#pragma once

#include "platform/Prompt.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Table;

// The rules of a record (required fields, ranges, uniqueness, an amount and its words) belong to
// the record, not to the button that usually saves it. Each subsystem's rules layer installs the
// rules of its tables here, and every post of a Table runs them: the save buttons, moves, "&Novo",
// navigators, automatic saves and imports alike.
namespace recordrules {

// Why a record may not be stored: the message its screen shows, and the field whose box takes the
// focus (empty when no box is to blame).
struct Refusal {
    QString message;
    QString field;
    PromptIcon icon = PromptIcon::Warning;
    QString title; // empty: the program's name, as the screens' plain messages have it
    // The rule asked the user, who chose not to store the record: there is nothing left to show.
    bool answered = false;
};

using Rule = std::function<std::optional<Refusal>(const Table&)>;

// Installs a rule of a table under a name. Installing a name again replaces the rule, so every
// screen may install its subsystem's rules without counting who did it first. Rules run in the
// order they were first installed; the first refusal stops the post.
void install(const QString& table, const QString& name, Rule rule);

// Money fields of a table: a value typed with more than two decimals is stored rounded to the
// cent (half away from zero), before the rules see it.
void roundToCents(const QString& table, const QStringList& fields);

// What Table::post runs on its pending record: rounds the money fields, then asks each rule.
std::optional<Refusal> apply(Table& table);

// Whether the pending record gives any of these fields a value: always for a new record, and for
// an edit when one of them was changed. A rule about fields an edit leaves alone does not hold up
// the edit (a stock figure written on an old record, say).
bool touches(const Table& table, const QStringList& fields);

} // namespace recordrules

#include "registries/TaxIdRule.h"

#include "data/RecordRules.h"
#include "data/Table.h"
#include "platform/Prompt.h"
#include "platform/TaxId.h"

namespace registry {

void installTaxIdRules(const QString& table, const QString& field)
{
    recordrules::install(
        table, QStringLiteral("tax id"), [field](const Table& t) -> std::optional<recordrules::Refusal> {
            // Only when the number itself was typed or changed: an edit of the address of a client
            // stored years ago with a wrong CPF does not ask again.
            if (!recordrules::touches(t, { field }))
                return std::nullopt;
            if (const auto problem = taxid::letteredCnpjProblem(t.text(field)))
                return recordrules::Refusal { *problem, field, PromptIcon::Warning, {} };
            const auto question = taxid::checkDigitQuestion(t.text(field));
            if (!question || Prompt::instance().confirm(*question))
                return std::nullopt;
            recordrules::Refusal refusal { *question, field, PromptIcon::Question, {} };
            refusal.answered = true;
            return refusal;
        });
}

} // namespace registry

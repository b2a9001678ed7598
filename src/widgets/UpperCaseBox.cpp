/*
 * Upper-cases each user edit in place; setText emits no textEdited, so the rewrite cannot loop,
 * and the cursor is put back.
 */
#include "widgets/UpperCaseBox.h"

#include <QLineEdit>

void keepUpperCase(QLineEdit* box)
{
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int pos = box->cursorPosition();
            box->setText(upper);
            box->setCursorPosition(pos);
        }
    });
}

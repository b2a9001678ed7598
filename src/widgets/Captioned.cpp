/*
 * Lays a caption over a box, finds that caption again through the buddy link, and uses it to head
 * error messages about the box before the focus returns to it.
 */
#include "widgets/Captioned.h"

#include "platform/Prompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

QWidget* captioned(const QString& caption, QWidget* box, QWidget* parent, QLabel** label)
{
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    auto* c = new QLabel(caption, w);
    c->setBuddy(box);
    l->addWidget(c);
    l->addWidget(box);
    if (label)
        *label = c;
    return w;
}

QString captionOf(const QWidget* box, const QString& fallback)
{
    if (box)
        for (const QLabel* l : box->window()->findChildren<QLabel*>())
            if (l->buddy() == box) {
                QString caption = l->text();
                // Removes each & not followed by another, so "&Valor" becomes "Valor" and an
                // escaped "&&" becomes a single "&".
                caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
                caption = caption.trimmed();
                // Chops trailing colons and periods: "Valor do Recibo:" becomes "Valor do Recibo".
                while (caption.endsWith(u':') || caption.endsWith(u'.'))
                    caption.chop(1);
                // A label left empty after stripping is skipped, and the search goes on to the
                // next label whose buddy is the box.
                if (!caption.trimmed().isEmpty())
                    return caption.trimmed();
            }
    return fallback;
}

void refuseValue(QWidget* box, const QString& fallback, const QString& message, const QString& title)
{
    Prompt::instance().error(QStringLiteral("%1: %2").arg(captionOf(box, fallback), message), title);
    if (!box)
        return;
    box->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->selectAll();
}

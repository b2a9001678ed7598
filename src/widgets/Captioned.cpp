#include "widgets/Captioned.h"

#include <QLabel>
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

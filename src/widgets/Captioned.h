#pragma once

#include <QString>

class QLabel;
class QWidget;

// A caption over its box, as the shop's screens lay their fields out. The caption is the box's
// buddy, so its accelerator letter reaches the box. label, when given, receives the caption.
QWidget* captioned(const QString& caption, QWidget* box, QWidget* parent, QLabel** label = nullptr);

// The caption the user reads for the box: its buddy label's text without the accelerator marker and
// the closing colon; fallback where the box has none.
QString captionOf(const QWidget* box, const QString& fallback);

// A typed value the box cannot take: the message, in an error box, starts with the box's caption
// ("Valor do Recibo: ..."), and the focus goes back to the box with its text selected, so the user
// knows what to put right.
void refuseValue(QWidget* box, const QString& fallback, const QString& message, const QString& title = {});

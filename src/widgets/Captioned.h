#pragma once

#include <QString>

class QLabel;
class QWidget;

// A caption over its box, as the shop's screens lay their fields out. The caption is the box's
// buddy, so its accelerator letter reaches the box. label, when given, receives the caption.
QWidget* captioned(const QString& caption, QWidget* box, QWidget* parent, QLabel** label = nullptr);

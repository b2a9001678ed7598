#pragma once

#include <QStringList>

// The codes of the 26 states and the Federal District, in alphabetical order, as the "UF"
// drop-downs offer them.
const QStringList& brazilianStates();

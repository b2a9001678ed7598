/*
 * Hands out the program's clock: the one set through setInstance, or a system clock when none is.
 */
#include "platform/Clock.h"

namespace {
Clock* g_clock = nullptr;
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

Clock& Clock::instance()
{
    static SystemClock system;
    return g_clock ? *g_clock : system;
}

void Clock::setInstance(Clock* clock) { g_clock = clock; }

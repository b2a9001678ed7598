/*
 * Each class changes process-wide state for its lifetime: TempWorkFolder points KELVORA_HOME at a
 * temporary directory, and ScopedClock installs a fixed clock, clearing it afterwards.
 */
#include "TestSupport.h"

#include <QtGlobal>

TempWorkFolder::TempWorkFolder()
{
    // Presence is recorded apart from the value, so an unset variable is unset again rather than
    // left empty.
    m_hadPrevious = qEnvironmentVariableIsSet("KELVORA_HOME");
    m_previous = qgetenv("KELVORA_HOME");
    qputenv("KELVORA_HOME", m_dir.path().toUtf8());
}

TempWorkFolder::~TempWorkFolder()
{
    if (m_hadPrevious)
        qputenv("KELVORA_HOME", m_previous);
    else
        qunsetenv("KELVORA_HOME");
}

ScopedClock::ScopedClock(const QDateTime& at)
    : m_clock(at)
{
    Clock::setInstance(&m_clock);
}

ScopedClock::~ScopedClock() { Clock::setInstance(nullptr); }

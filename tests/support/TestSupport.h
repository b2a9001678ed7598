#pragma once

#include "platform/Clock.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh, empty work folder for one test: KELVORA_HOME points at it while the object lives.
class TempWorkFolder {
public:
    TempWorkFolder();
    ~TempWorkFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// Installs a fixed clock for the lifetime of the object.
class ScopedClock {
public:
    explicit ScopedClock(const QDateTime& at);
    ~ScopedClock();
    FixedClock& clock() { return m_clock; }

private:
    FixedClock m_clock;
};

#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Services of the operating system the programs use, behind one seam so tests can stand in.
namespace sys {

// Starts one of our programs (by base name, from the folder of the running one) as a separate
// process, with no arguments, and does not wait for it. False when it could not be started.
bool startProgram(const QString& baseName);
// Opens an address (web page, "mailto:") with the desktop's default program.
bool openUrl(const QString& url);

// Tests replace both with recorders.
struct Hooks {
    std::function<bool(const QString&)> startProgram;
    std::function<bool(const QString&)> openUrl;
};
void setHooks(Hooks hooks);

} // namespace sys

// One running copy per machine and user: a lock named after the program, held until exit. A lock
// left by a copy that crashed is taken over.
class SingleInstance {
public:
    explicit SingleInstance(const QString& name);
    bool tryLock();
    QString lockPath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

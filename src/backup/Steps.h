#pragma once

#include <QString>

#include <functional>

// The points where a backup or a restore has just changed something on disk that a crash must not
// leave half done: a volume written, a journal committed, a file moved in. The crash tests install a
// hook that stops the process on the spot at one of them; otherwise nothing listens.
namespace steps {

using Hook = std::function<void(const QString& label)>;

void setHook(Hook hook);
void reached(const QString& label);

} // namespace steps

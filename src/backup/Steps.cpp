/*
 * Keeps one process-wide hook and hands each reached label to it, if set.
 */
#include "backup/Steps.h"

namespace steps {

namespace {
    Hook& hook()
    {
        static Hook h;
        return h;
    }
} // namespace

void setHook(Hook h) { hook() = std::move(h); }

void reached(const QString& label)
{
    if (hook())
        hook()(label);
}

} // namespace steps

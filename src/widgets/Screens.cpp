#include "widgets/Screens.h"

namespace screens {

namespace {
Interceptor& current()
{
    static Interceptor i;
    return i;
}
}

int execModal(QDialog* dialog)
{
    if (current())
        return current()(dialog);
    return dialog->exec();
}

void setInterceptor(Interceptor interceptor) { current() = std::move(interceptor); }

} // namespace screens

#include "widgets/Screens.h"

#include "widgets/Keys.h"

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
    // Whoever opens the window, the keyboard reaches all of it in the order it is read.
    keys::reachEveryButton(dialog);
    keys::orderTabsWhenShown(dialog);
    if (current())
        return current()(dialog);
    return dialog->exec();
}

void setInterceptor(Interceptor interceptor) { current() = std::move(interceptor); }

} // namespace screens

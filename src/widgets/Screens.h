#pragma once

#include <QDialog>
#include <functional>

// Opening a screen modally goes through here, so that a test can stand in for the user of the
// screen that opens (or check which screen a command opened) without a nested event loop.
namespace screens {

// Shows the dialog modally and returns its result.
int execModal(QDialog* dialog);

// While set, execModal hands the dialog to the interceptor instead of running it.
using Interceptor = std::function<int(QDialog*)>;
void setInterceptor(Interceptor interceptor);

class ScopedInterceptor {
public:
    explicit ScopedInterceptor(Interceptor i) { setInterceptor(std::move(i)); }
    ~ScopedInterceptor() { setInterceptor({}); }
};

} // namespace screens

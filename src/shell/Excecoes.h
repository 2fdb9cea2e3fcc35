#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>

namespace shell {

// The module's last-resort error handler. Exceptions never cross Qt's event
// loop: every event handler of a module form runs its body through guarded(),
// which hands an escaping exception to the installed handler (the error
// dialog once the module is synchronised with its host).
using ExceptionHandler = std::function<void(const std::exception &)>;

void setExceptionHandler(ExceptionHandler handler);
bool hasExceptionHandler();

// Shows an error text when there is no handler or the handler itself failed.
// The user-interface library supplies a plain message box (the module installs
// it when it loads); without one the text goes to the log.
using FallbackPresenter = std::function<void(const QString &text)>;
void setFallbackPresenter(FallbackPresenter presenter);

// Routes the exception to the handler; without one, to the fallback presenter.
void handleException(const std::exception &e);

template <class F>
void guarded(F &&body)
{
    try {
        body();
    } catch (const std::exception &e) {
        handleException(e);
    } catch (...) {
        handleException(std::runtime_error("Unknown exception"));
    }
}

} // namespace shell

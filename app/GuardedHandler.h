#pragma once
// Every event handler of the windows runs guarded: no failure may leave an event handler, so a
// command that fails just ends there and the window goes on.

#include <utility>

template <class Action>
void runGuarded(Action&& action) noexcept
{
    try {
        std::forward<Action>(action)();
    } catch (...) {
    }
}

// A handler for an event of any arguments that hands them to action, guarded.
template <class Action>
auto guardedHandler(Action action)
{
    return [action = std::move(action)](auto&&... arguments) { runGuarded([&] { action(arguments...); }); };
}

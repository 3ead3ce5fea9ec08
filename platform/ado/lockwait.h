#pragma once

#include <functional>

namespace ado {

// A statement that finds its database file locked by another process waits
// for it, up to the connection's busy timeout, and the user would see a
// program that stands still. The observer is told, on the user-interface
// thread, each time the wait goes on, with the milliseconds waited so far,
// so that the program can show that it waits. It is never told when the wait
// ends: the statement then returns to whoever called it.
using LockWaitObserver = std::function<void(int waitedMilliseconds)>;

// Sets the observer (empty: none); returns the one before.
LockWaitObserver setLockWaitObserver(LockWaitObserver observer);

} // namespace ado

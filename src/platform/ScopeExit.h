#pragma once
// Runs a piece of cleanup when the scope ends, however it ends (return or exception): the one way
// this program restores a flag or a state it changed for a while.

#include <utility>

namespace kv {

template <typename TAction> class TScopeExit {
public:
    explicit TScopeExit(TAction action) : Action_(std::move(action)) {}
    ~TScopeExit() { Action_(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    TAction Action_;
};

} // namespace kv

// What one call to the operating system gave back: its value, or the name of the call and the
// error the system reported (errno on POSIX, GetLastError on Windows). Every wrapper of a system
// call answers this way, so that no caller reads errno itself, and the origin of a refusal can be
// kept all the way up to the failure it becomes.
#pragma once

#include <string_view>
#include <utility>
#include <variant>

namespace topscan::host {

struct CallError {
    std::string_view call;  // a name with static storage ("open", "ReadFile"), "" when nothing failed
    int code = 0;           // the system's error number
};

template <typename T, typename Error = CallError>
class Result {
public:
    Result(T value) : outcome_(std::move(value)) {}
    Result(Error error) : outcome_(error) {}

    bool ok() const { return outcome_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(outcome_); }
    const T& value() const { return std::get<0>(outcome_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(outcome_); }

private:
    std::variant<T, Error> outcome_;
};

// The value of a call that gives back nothing but whether it worked.
struct Done {};
using Outcome = Result<Done>;

}  // namespace topscan::host

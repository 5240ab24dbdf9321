#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace Quietwick::Base {

// Why an operation failed: the text that reaches the log or the player unchanged, and for a
// failed system call its errno value, so that a caller telling causes apart (a full disk, a
// file too large) reads the code rather than the text. 0 when no call's code applies.
struct Error {
    std::string message;
    int code{0};
};

template <typename T>
class Result;

// What a Result<T> is made from as a value: anything that makes a T, except an error or
// another Result (so a Result is never taken for the value it carries). The error test comes
// first, so a T with a catch-all constructor is never asked about an Error.
template <typename U, typename T>
concept ResultValueFor = !std::same_as<std::remove_cvref_t<U>, Error> &&
                         !std::same_as<std::remove_cvref_t<U>, Result<T>> && std::constructible_from<T, U&&>;

// The value of an operation that can fail, or why it failed. The internal shape of every
// fallible step; the public Try… operations and result records are made from it at the edge.
// Reading the value of a failure (or the error of a success) is a programming error.
template <typename T>
class [[nodiscard]] Result {
public:
    template <ResultValueFor<T> U = T>
    Result(U&& value) : _state(std::in_place_index<0>, std::forward<U>(value)) {}
    Result(Quietwick::Base::Error error) : _state(std::in_place_index<1>, std::move(error)) {}

    bool HasValue() const { return _state.index() == 0; }
    explicit operator bool() const { return HasValue(); }

    T& Value() & { return std::get<0>(_state); }
    const T& Value() const& { return std::get<0>(_state); }
    T&& Value() && { return std::get<0>(std::move(_state)); }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

    const Quietwick::Base::Error& Error() const& { return std::get<1>(_state); }
    Quietwick::Base::Error&& Error() && { return std::get<1>(std::move(_state)); }
    const std::string& Message() const { return Error().message; }

private:
    std::variant<T, Quietwick::Base::Error> _state;
};

// Success with nothing to carry, or why it failed. Default-constructed, it is a success.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Quietwick::Base::Error error) : _error(std::move(error)) {}

    bool HasValue() const { return !_error.has_value(); }
    explicit operator bool() const { return HasValue(); }

    const Quietwick::Base::Error& Error() const& { return *_error; }
    Quietwick::Base::Error&& Error() && { return std::move(*_error); }
    const std::string& Message() const { return Error().message; }

private:
    std::optional<Quietwick::Base::Error> _error;
};

// The out-parameter shape of a Try… operation, made from a Result at a public edge: true and
// the value moved into value, or false and the message in error; the other is left as it was.
template <typename T>
bool TryUnpack(Result<T>&& result, T& value, std::string& error) {
    if (!result) {
        error = std::move(result).Error().message;
        return false;
    }
    value = std::move(result).Value();
    return true;
}

inline bool TryUnpack(Result<void>&& result, std::string& error) {
    if (!result) {
        error = std::move(result).Error().message;
        return false;
    }
    return true;
}

} // namespace Quietwick::Base

#define QW_TRY_CONCAT_INNER(a, b) a##b
#define QW_TRY_CONCAT(a, b) QW_TRY_CONCAT_INNER(a, b)

// Inside a function that returns a Result: evaluates expr (a Result) and returns its error
// from the enclosing function when it failed; a value it carries is dropped.
#define QW_TRY(expr)                                                                                         \
    do {                                                                                                     \
        if (auto qwTryResult = (expr); !qwTryResult)                                                         \
            return std::move(qwTryResult).Error();                                                           \
    } while (false)

// Inside a function that returns a Result: evaluates expr (a Result) and either returns its
// error from the enclosing function or moves its value into target, which may declare a
// variable (QW_TRY_ASSIGN(auto text, ReadFile(...))) or name one. It expands to several
// statements: one per line, and braced when it is the body of an if or a loop.
#define QW_TRY_ASSIGN(target, expr) QW_TRY_ASSIGN_WITH(QW_TRY_CONCAT(qwTryResult, __LINE__), target, expr)
#define QW_TRY_ASSIGN_WITH(temporary, target, expr)                                                          \
    auto temporary = (expr);                                                                                 \
    if (!temporary)                                                                                          \
        return std::move(temporary).Error();                                                                 \
    target = std::move(temporary).Value()

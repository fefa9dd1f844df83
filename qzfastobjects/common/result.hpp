/*
 * Unexpected marks a value as an error, and Result converts it into its error state, so a function
 * returns either a plain value or Unexpected(error). Callers test the Result with has_value or
 * bool before reading value or error. QZ_TRY, defined below, does this for them: it yields the
 * value, or returns the error again wrapped in Unexpected.
 */
#pragma once
// One error-carrying return type for the whole core, shaped like C++23 std::expected so
// that moving to the standard type later is a rename. The core never throws across its API.

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace qzfastobjects::common {

// Wrapping the error keeps Result's value constructor from taking it, even when T and E are the
// same type.
template <class E>
class Unexpected {
public:
    explicit constexpr Unexpected(E error) : error_(std::move(error)) {}
    constexpr const E& error() const& { return error_; }
    constexpr E&& error() && { return std::move(error_); }

private:
    E error_;
};

// Lets Unexpected(error) deduce E; QZ_TRY depends on this.
template <class E>
Unexpected(E) -> Unexpected<E>;

template <class T, class E>
class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    constexpr Result()
        requires std::is_default_constructible_v<T>
        : state_(std::in_place_index<0>) {}
    // The exclusions send copies of a Result to the copy constructor and Unexpected<E> to the
    // error constructor.
    template <class U = T>
        requires std::is_constructible_v<T, U&&> &&
                 (!std::is_same_v<std::remove_cvref_t<U>, Result>) &&
                 (!std::is_same_v<std::remove_cvref_t<U>, Unexpected<E>>)
    constexpr Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    // Takes an Unexpected of any error type G whose error E can be built from, so errors convert
    // as they propagate.
    template <class G>
    constexpr Result(Unexpected<G> error) : state_(std::in_place_index<1>, std::move(error).error()) {}

    constexpr bool has_value() const noexcept { return state_.index() == 0; }
    constexpr explicit operator bool() const noexcept { return has_value(); }

    // Precondition: has_value(); it is checked only by assert, so a build with NDEBUG reads the
    // wrong alternative unchecked.
    constexpr T& value() & { assert(has_value()); return *std::get_if<0>(&state_); }
    constexpr const T& value() const& { assert(has_value()); return *std::get_if<0>(&state_); }
    constexpr T&& value() && { assert(has_value()); return std::move(*std::get_if<0>(&state_)); }
    constexpr T& operator*() & { return value(); }
    constexpr const T& operator*() const& { return value(); }
    constexpr T&& operator*() && { return std::move(*this).value(); }
    constexpr T* operator->() { return &value(); }
    constexpr const T* operator->() const { return &value(); }

    constexpr const E& error() const& { assert(!has_value()); return *std::get_if<1>(&state_); }
    constexpr E&& error() && { assert(!has_value()); return std::move(*std::get_if<1>(&state_)); }

    // Copies the value, or converts the fallback to T when this holds an error.
    template <class U>
    constexpr T value_or(U&& fallback) const& {
        return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    // Index 0 holds the value and index 1 the error; in_place_index keeps them apart when T and E
    // are the same type.
    std::variant<T, E> state_;
};

// Result<void, E>: success carries nothing.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    using value_type = void;
    using error_type = E;

    // Success: error_ is default-built and failed_ stays false.
    constexpr Result() = default;
    template <class G>
    constexpr Result(Unexpected<G> error) : error_(std::move(error).error()), failed_(true) {}

    constexpr bool has_value() const noexcept { return !failed_; }
    constexpr explicit operator bool() const noexcept { return has_value(); }
    constexpr void value() const { assert(has_value()); }
    constexpr const E& error() const& { assert(failed_); return error_; }
    constexpr E&& error() && { assert(failed_); return std::move(error_); }

private:
    // Default-built even on success, so E must be default constructible.
    E error_{};
    bool failed_ = false;
};

}  // namespace qzfastobjects::common

// Propagates the error of a Result-returning expression; otherwise yields its value.
// A GNU statement expression keeps call sites as short as `?` would be.
#define QZ_TRY(expr)                                                                   \
    ({                                                                                 \
        auto&& qz_try_result_ = (expr);                                                \
        if (!qz_try_result_.has_value())                                               \
            return ::qzfastobjects::common::Unexpected(std::move(qz_try_result_).error()); \
        std::move(qz_try_result_).value();                                             \
    })

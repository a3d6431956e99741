#pragma once
// The one result type of the tree: a value or an error text.
//
// std::expected is not available with this machine's standard library under
// clang, so this small type stands in for it. Error texts that reach the page
// are the product's own sentences; internal ones name their component.

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace pb {

// The error half of a Result. Construct with pb::Err{"text"}.
struct Err {
    std::string message;
};

template <class T>
class [[nodiscard]] Result {
public:
    using value_type = T;

    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}    // NOLINT: implicit by design
    Result(Err error) : m_state(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit by design

    bool ok() const noexcept { return m_state.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(m_state);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(m_state);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(m_state));
    }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const& {
        assert(!ok());
        return std::get<1>(m_state).message;
    }
    std::string&& error() && {
        assert(!ok());
        return std::move(std::get<1>(m_state).message);
    }

    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, Err> m_state;
};

// Result<void>: success or an error text.
template <>
class [[nodiscard]] Result<void> {
public:
    using value_type = void;

    Result() = default;
    Result(Err error) : m_error(std::move(error.message)), m_failed(true) {}  // NOLINT: implicit by design

    bool ok() const noexcept { return !m_failed; }
    explicit operator bool() const noexcept { return ok(); }

    const std::string& error() const& {
        assert(!ok());
        return m_error;
    }
    std::string&& error() && {
        assert(!ok());
        return std::move(m_error);
    }

private:
    std::string m_error;
    bool m_failed = false;
};

using Status = Result<void>;

inline Status ok_status() {
    return {};
}

}  // namespace pb

// Returns early from a function returning any Result when `expr` failed.
// A named result keeps its error; a temporary gives its error up.
#define PB_TRY(expr)                                                                          \
    do {                                                                                      \
        auto&& pb_try_result_ = (expr);                                                       \
        if (!pb_try_result_.ok())                                                             \
            return ::pb::Err{std::forward<decltype(pb_try_result_)>(pb_try_result_).error()}; \
    } while (0)

#define PB_CONCAT_INNER_(a, b) a##b
#define PB_CONCAT_(a, b) PB_CONCAT_INNER_(a, b)

// Declares `decl` from the value of `expr`, or returns its error early.
//   PB_TRY_ASSIGN(auto doc, json::parse(text));
#define PB_TRY_ASSIGN(decl, expr) PB_TRY_ASSIGN_IMPL_(PB_CONCAT_(pb_try_tmp_, __LINE__), decl, expr)
#define PB_TRY_ASSIGN_IMPL_(tmp, decl, expr)                 \
    auto tmp = (expr);                                       \
    if (!tmp.ok()) return ::pb::Err{std::move(tmp).error()}; \
    decl = std::move(tmp).value()

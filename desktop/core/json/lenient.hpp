#pragma once
// Building blocks for documents read in the manner of the platform's keyed
// decoding: strict where a reader requires a member, lenient elsewhere.
//
//   require<T>(key)          decode: missing, null or a wrong type fails
//   if_present<T>(key)       decodeIfPresent: missing or null is none, a
//                            wrong type fails
//   try_if_present<T>(key)   try? decodeIfPresent: every failure is none
//   lossy_array<T>(key)      a list that is empty when not an array and
//                            leaves out elements that fail, order kept
//   require_into, if_present_into, lossy_array_in_place
//                            the same, read into the caller's record
//   peek_root_int64          what require<std::int64_t> on a document's root
//                            gives, told from its text before parsing it
//
// T is std::int64_t, double, bool or std::string; records go through a
// decoder function `Result<R>(const Element&)`. Integers take any number whose
// value is a whole number that fits int64, also written with a fraction or an
// exponent (5.0 and 1e3 read, 1.5, 2^63 and -2^63-1 do not); doubles take any
// number within the double range (1e400 does not read); booleans only true
// and false; texts only strings. Members not asked for are ignored. A key given twice reads its last value,
// as a dictionary built from the document would. The failure texts are for tests and logs; callers treat
// every failure alike.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json/document.hpp"
#include "core/result.hpp"

namespace pb::json {

// The number as an int64 when it is a whole number within the int64 range.
std::optional<std::int64_t> whole_int64(const Element& e);
// Any number within the double range as a double.
std::optional<double> any_number(const Element& e);

// A scalar of the keyed decoder's kinds, or none on a type mismatch.
template <class T>
std::optional<T> scalar(const Element& e) {
    if constexpr (std::is_same_v<T, std::int64_t>) {
        return whole_int64(e);
    } else if constexpr (std::is_same_v<T, double>) {
        return any_number(e);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!e.is_bool()) return std::nullopt;
        return e.get_bool().value_unsafe();
    } else {
        static_assert(std::is_same_v<T, std::string>, "int64, double, bool or std::string");
        if (!e.is_string()) return std::nullopt;
        return std::string(e.get_string().value_unsafe());
    }
}

// scalar<T> written into `out`, so that a text reuses the buffer `out` has
// rather than moving a new one in; false on a type mismatch, `out` unchanged.
template <class T>
bool scalar_into(const Element& e, T& out) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (!e.is_string()) return false;
        out.assign(e.get_string().value_unsafe());
    } else {
        const std::optional<T> v = scalar<T>(e);
        if (!v) return false;
        out = *v;
    }
    return true;
}

// What require<std::int64_t>(key) on the root object of a document would
// give, told from its text without parsing it whole: for choosing among
// documents before parsing any.
struct PeekedInt64 {
    enum class Outcome { value, none, unsure };
    Outcome outcome = Outcome::unsure;
    std::int64_t value = 0;
};

// Whether simdjson::SIMDJSON_PADDING initialised bytes the reader may read
// follow a text; without them the text is copied first.
enum class Padding { absent, follows };

// Exact for every text Document::parse accepts, but `unsure` wherever the
// quick look cannot tell for certain (a number not written as a plain
// integer of at most 18 digits, a key it cannot read); the caller then parses.
// For text that does not parse the outcome means nothing.
PeekedInt64 peek_root_int64(std::string_view text, std::string_view key, Padding padding = Padding::absent);

class Keyed {
    // Only of() builds a view.
    class Passkey {
        friend class Keyed;
        Passkey() = default;
    };

public:
    // The keyed view of `e`; none when `e` is not an object. The view holds
    // its members inline, so it is built in place rather than moved about.
    static std::optional<Keyed> of(const Element& e);
    Keyed(Passkey, Object object);

    // The member's value (the last one when the key repeats); none when missing.
    std::optional<Element> find(std::string_view key) const;

    template <class T>
    Result<T> require(std::string_view key) const {
        return require(key, [](const Element& e) -> Result<T> { return scalar_result<T>(e); });
    }
    template <class T>
    Result<std::optional<T>> if_present(std::string_view key) const {
        return if_present(key, [](const Element& e) -> Result<T> { return scalar_result<T>(e); });
    }
    template <class T>
    std::optional<T> try_if_present(std::string_view key) const {
        return try_if_present(key, [](const Element& e) -> Result<T> { return scalar_result<T>(e); });
    }
    template <class T>
    std::vector<T> lossy_array(std::string_view key) const {
        return lossy_array(key, [](const Element& e) -> Result<T> { return scalar_result<T>(e); });
    }

    // require and if_present into a member of the caller's record: a record
    // read in place passes none of its values through a Result. On failure
    // `out` holds no value worth keeping.
    template <class T>
    Status require_into(std::string_view key, T& out) const {
        const std::optional<Element> value = find(key);
        if (!value) return Err{"key not found: " + std::string(key)};
        if (value->is_null()) return Err{"value not found: " + std::string(key)};
        if (!scalar_into(*value, out)) return Err{"type mismatch: " + std::string(type_name(*value))};
        return {};
    }
    template <class T>
    Status if_present_into(std::string_view key, std::optional<T>& out) const {
        const std::optional<Element> value = find(key);
        if (!value || value->is_null()) {
            out.reset();
            return {};
        }
        if (!scalar_into(*value, out.emplace()))
            return Err{"type mismatch: " + std::string(type_name(*value))};
        return {};
    }

    // lossy_array with a decoder that fills an element where it stands,
    // `Status(const Element&, R&)`; an element that fails is taken out again.
    template <class R, class F>
    std::vector<R> lossy_array_in_place(std::string_view key, F&& decode) const {
        std::vector<R> out;
        const std::optional<Element> value = find(key);
        if (!value || !value->is_array()) return out;
        const Array items = value->get_array().value_unsafe();
        out.reserve(std::min(items.size(), kMaxReservedBytes / sizeof(R)));
        for (Element item : items) {
            if (!decode(item, out.emplace_back()).ok()) out.pop_back();
        }
        return out;
    }

    // The same with a decoder of records, `Result<R>(const Element&)`.
    template <class F>
    auto require(std::string_view key, F&& decode) const -> decltype(decode(std::declval<Element>())) {
        const std::optional<Element> value = find(key);
        if (!value) return Err{"key not found: " + std::string(key)};
        if (value->is_null()) return Err{"value not found: " + std::string(key)};
        return decode(*value);
    }

    template <class F>
    auto if_present(std::string_view key, F&& decode) const
        -> Result<std::optional<typename decltype(decode(std::declval<Element>()))::value_type>> {
        using R = typename decltype(decode(std::declval<Element>()))::value_type;
        const std::optional<Element> value = find(key);
        if (!value || value->is_null()) return std::optional<R>{};
        auto decoded = decode(*value);
        if (!decoded.ok()) return Err{std::move(decoded).error()};
        return std::optional<R>{std::move(decoded).value()};
    }

    template <class F>
    auto try_if_present(std::string_view key, F&& decode) const
        -> std::optional<typename decltype(decode(std::declval<Element>()))::value_type> {
        auto decoded = if_present(key, decode);
        if (!decoded.ok()) return std::nullopt;
        return std::move(decoded).value();
    }

    template <class F>
    auto lossy_array(std::string_view key, F&& decode) const
        -> std::vector<typename decltype(decode(std::declval<Element>()))::value_type> {
        std::vector<typename decltype(decode(std::declval<Element>()))::value_type> out;
        const std::optional<Element> value = find(key);
        if (!value || !value->is_array()) return out;
        const Array items = value->get_array().value_unsafe();
        out.reserve(std::min(items.size(), kMaxReservedBytes / sizeof(typename decltype(out)::value_type)));
        for (Element item : items) {
            auto decoded = decode(item);
            if (decoded.ok()) out.push_back(std::move(decoded).value());
        }
        return out;
    }

    Object object() const { return m_object; }

private:
    struct Field {
        std::string_view key;
        Element value;
    };
    // Objects of a record rarely have more members than this; larger ones
    // spill to the heap.
    static constexpr std::size_t kInlineFields = 16;

    template <class T>
    static Result<T> scalar_result(const Element& e) {
        std::optional<T> v = scalar<T>(e);
        if (!v) return Err{"type mismatch: " + std::string(type_name(e))};
        return std::move(*v);
    }

    // The members, read off the document once: every find scans these
    // instead of walking the document again.
    Object m_object;
    std::array<Field, kInlineFields> m_inline;
    std::vector<Field> m_spilled;
    std::size_t m_size = 0;
};

}  // namespace pb::json

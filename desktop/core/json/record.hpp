#pragma once
// The strict record reader, in the manner of the host's command arguments,
// and the matching writer of records.
//
// A record is declared once as a table of members (key, member pointer,
// presence) and read from a JSON object whose members may come in any order:
// each key is matched exactly, a repeated key refuses the record, unknown keys
// refuse it unless the record ignores them, and after all members the first
// missing required member in declared order is named. Values are read by
// type: integers only from JSON integers within their width (an integer
// beyond 64 bits is read as a float, so it is a type mismatch), floats from
// any number within the double range, booleans from true/false, texts from
// strings, null only where a member is optional, enumerations by their exact
// strings or as {"variant": null}. A record may also be read from its array form (members
// in declared order) where its table allows it. The first error ends the read;
// its text is the host's ("missing field `f`", "invalid type: string \"x\",
// expected u8", ...), so callers can put it into their own sentences.
//
// Types plug in by argument-dependent lookup:
//   Status read_json(const Element&, T&);            a record or other value
//   void write_json(Writer&, const T&);              its writer
//   bool read_json_fast(OnDemandValue&, T&);         its fast reader, if any
//                                                     (on_demand_record.hpp)
//   std::span<const std::string_view> json_variants(E);  an enum's strings,
//                                                     indexed by the enum value

#include <algorithm>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/json/document.hpp"
#include "core/json/on_demand_text.hpp"
#include "core/json/on_demand_value.hpp"
#include "core/json/type_traits.hpp"
#include "core/json/writer.hpp"
#include "core/result.hpp"

namespace pb::json {

// ---- Error texts --------------------------------------------------------

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(std::span<const std::string_view> names);
std::string missing_field_error(std::string_view field);
std::string duplicate_field_error(std::string_view field);
// "unknown field `f`, expected ..." or "unknown field `f`, there are no fields".
std::string unknown_field_error(std::string_view field, std::span<const std::string_view> expected);
// "unknown variant `v`, expected ..." or "..., there are no variants".
std::string unknown_variant_error(std::string_view variant, std::span<const std::string_view> expected);
// "invalid type: {unexpected_phrase(e)}, expected {expected}".
std::string invalid_type_error(const Element& e, std::string_view expected);
// "invalid value: {unexpected}, expected {expected}".
std::string invalid_value_error(std::string_view unexpected, std::string_view expected);
// "invalid length {length}, expected {expected}".
std::string invalid_length_error(std::size_t length, std::string_view expected);

// ---- Values ---------------------------------------------------------------

Status read_string(const Element& e, std::string& out);
Status read_bool(const Element& e, bool& out);
Status read_f64(const Element& e, double& out);
// Integers of a width from `min` to `max`; `name` is the width's name in
// errors ("u8", "i32").
Status read_signed(const Element& e, std::int64_t min, std::int64_t max, std::string_view name,
                   std::int64_t& out);
Status read_unsigned(const Element& e, std::uint64_t max, std::string_view name, std::uint64_t& out);
// Index of the variant among `names`: a string, or an object {"variant": null}.
Result<std::size_t> read_variant(const Element& e, std::span<const std::string_view> names);

namespace detail {

template <std::integral T>
constexpr std::string_view integer_name() {
    if constexpr (std::is_signed_v<T>) {
        switch (sizeof(T)) {
            case 1:
                return "i8";
            case 2:
                return "i16";
            case 4:
                return "i32";
            default:
                return "i64";
        }
    } else {
        switch (sizeof(T)) {
            case 1:
                return "u8";
            case 2:
                return "u16";
            case 4:
                return "u32";
            default:
                return "u64";
        }
    }
}

}  // namespace detail

// Reads `e` into `out` by the type of `out`. On failure `out` may hold part
// of the value.
template <class T>
Status decode(const Element& e, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        return read_bool(e, out);
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_signed_v<T>) {
            std::int64_t value = 0;
            PB_TRY(read_signed(e, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                               detail::integer_name<T>(), value));
            out = static_cast<T>(value);
        } else {
            std::uint64_t value = 0;
            PB_TRY(read_unsigned(e, std::numeric_limits<T>::max(), detail::integer_name<T>(), value));
            out = static_cast<T>(value);
        }
        return {};
    } else if constexpr (std::is_same_v<T, double>) {
        return read_f64(e, out);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return read_string(e, out);
    } else if constexpr (detail::is_optional<T>::value) {
        if (e.is_null()) {
            out.reset();
            return {};
        }
        typename T::value_type value{};
        PB_TRY(decode(e, value));
        out = std::move(value);
        return {};
    } else if constexpr (detail::is_vector<T>::value) {
        if (!e.is_array()) return Err{invalid_type_error(e, "a sequence")};
        out.clear();
        const Array items = e.get_array().value_unsafe();
        out.reserve(std::min(items.size(), kMaxReservedBytes / sizeof(typename T::value_type)));
        // Each element is read in place: no value is built to be moved.
        for (Element item : items) PB_TRY(decode(item, out.emplace_back()));
        return {};
    } else if constexpr (std::is_enum_v<T>) {
        PB_TRY_ASSIGN(const std::size_t index, read_variant(e, json_variants(T{})));
        out = static_cast<T>(index);
        return {};
    } else {
        return read_json(e, out);
    }
}

// Writes `v` by its type (an optional must hold a value).
template <class T>
void encode(Writer& w, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        w.boolean(v);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        w.integer(v);
    } else if constexpr (std::is_integral_v<T>) {
        w.unsigned_integer(v);
    } else if constexpr (std::is_same_v<T, double>) {
        w.number(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        w.string(v);
    } else if constexpr (detail::is_optional<T>::value) {
        assert(v.has_value());
        encode(w, *v);
    } else if constexpr (detail::is_vector<T>::value) {
        w.begin_array();
        for (const auto& item : v) encode(w, item);
        w.end_array();
    } else if constexpr (std::is_enum_v<T>) {
        const auto names = json_variants(T{});
        const auto index = static_cast<std::size_t>(v);
        assert(index < names.size());
        w.string(names[index]);
    } else {
        write_json(w, v);
    }
}

// ---- Records --------------------------------------------------------------

enum class Presence : std::uint8_t {
    Required,   // missing refuses the record; null is a type error
    Optional,   // missing or null reads as absent; written only when present
    Defaulted,  // missing keeps the record's default; null is a type error
};

enum class UnknownKeys : std::uint8_t { Refuse, Ignore };
enum class ArrayForm : std::uint8_t { Refuse, Accept };

template <class T>
struct Member {
    std::string_view key;
    Presence presence;
    Status (*read)(const Element&, T&);
    void (*write)(Writer&, std::string_view key, const T&);
    // The fast reader of the member's value (on_demand_value.hpp).
    bool (*read_fast)(OnDemandValue&, T&);
};

namespace detail {

template <class M>
struct member_pointer;
template <class C, class V>
struct member_pointer<V C::*> {
    using record = C;
    using value = V;
};

template <auto M>
Status read_member(const Element& e, typename member_pointer<decltype(M)>::record& out) {
    return decode(e, out.*M);
}

template <auto M>
bool read_member_fast(OnDemandValue& v, typename member_pointer<decltype(M)>::record& out) {
    return decode_fast(v, out.*M);
}

template <auto M>
void write_member(Writer& w, std::string_view key, const typename member_pointer<decltype(M)>::record& v) {
    using V = typename member_pointer<decltype(M)>::value;
    if constexpr (is_optional<V>::value) {
        if (!(v.*M).has_value()) return;
    }
    w.key(key);
    encode(w, v.*M);
}

}  // namespace detail

// A member bound to a data member: optional when its type is std::optional,
// else required.
template <auto M>
constexpr Member<typename detail::member_pointer<decltype(M)>::record> member(std::string_view key) {
    using V = typename detail::member_pointer<decltype(M)>::value;
    return {key, detail::is_optional<V>::value ? Presence::Optional : Presence::Required,
            &detail::read_member<M>, &detail::write_member<M>, &detail::read_member_fast<M>};
}

// A member that keeps the record's default value when its key is missing.
template <auto M>
constexpr Member<typename detail::member_pointer<decltype(M)>::record> defaulted(std::string_view key) {
    return {key, Presence::Defaulted, &detail::read_member<M>, &detail::write_member<M>,
            &detail::read_member_fast<M>};
}

inline constexpr std::size_t kAllMembers = std::numeric_limits<std::size_t>::max();

template <class T>
struct Record {
    std::string_view name;  // the record's name in errors: "struct {name}"
    std::span<const Member<T>> members;
    UnknownKeys unknown_keys = UnknownKeys::Refuse;
    ArrayForm array_form = ArrayForm::Refuse;
    // Fewest elements of the array form; the rest of the members keep their
    // defaults. kAllMembers: exactly one element per member.
    std::size_t min_array_length = kAllMembers;
};

namespace detail {

std::string struct_expected(std::string_view name);
std::string struct_length_expected(std::string_view name, std::size_t count);
inline constexpr std::string_view kFewerElements = "fewer elements in array";

template <class T>
std::vector<std::string_view> member_keys(const Record<T>& record) {
    std::vector<std::string_view> keys;
    keys.reserve(record.members.size());
    for (const auto& m : record.members) keys.push_back(m.key);
    return keys;
}

}  // namespace detail

// Reads `e` as the record into `out`, which holds the defaults beforehand.
template <class T>
Status read_record(const Element& e, const Record<T>& record, T& out) {
    const auto members = record.members;
    assert(members.size() <= 64);
    if (e.is_object()) {
        std::uint64_t seen = 0;
        // Keys mostly come in declared order, so the member after the last
        // one matched is tried first; only a key out of that order scans.
        std::size_t next = 0;
        const Object object = e.get_object().value_unsafe();
        for (auto field : object) {
            std::size_t index = next;
            if (index >= members.size() || !detail::same_key(members[index].key, field.key)) {
                index = 0;
                while (index < members.size() && !detail::same_key(members[index].key, field.key)) ++index;
            }
            next = index + 1;
            if (index == members.size()) {
                if (record.unknown_keys == UnknownKeys::Ignore) continue;
                const auto keys = detail::member_keys(record);
                return Err{unknown_field_error(field.key, keys)};
            }
            const std::uint64_t bit = std::uint64_t{1} << index;
            if (seen & bit) return Err{duplicate_field_error(field.key)};
            seen |= bit;
            // Optional members read null as absent themselves.
            PB_TRY(members[index].read(field.value, out));
        }
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (members[i].presence == Presence::Required && !(seen & (std::uint64_t{1} << i)))
                return Err{missing_field_error(members[i].key)};
        }
        return {};
    }
    if (e.is_array() && record.array_form == ArrayForm::Accept) {
        const Array items = e.get_array().value_unsafe();
        const std::size_t length = items.size();
        std::size_t index = 0;
        for (Element item : items) {
            if (index == members.size()) break;
            PB_TRY(members[index].read(item, out));
            ++index;
        }
        const std::size_t min_length = std::min(record.min_array_length, members.size());
        if (length < min_length)
            return Err{
                invalid_length_error(length, detail::struct_length_expected(record.name, members.size()))};
        if (length > members.size()) return Err{invalid_length_error(length, detail::kFewerElements)};
        return {};
    }
    return Err{invalid_type_error(e, detail::struct_expected(record.name))};
}

// Writes the record as an object in member order, leaving absent optional
// members out.
template <class T>
void write_record(Writer& w, const Record<T>& record, const T& value) {
    w.begin_object();
    for (const auto& m : record.members) m.write(w, m.key, value);
    w.end_object();
}

// Reads `e` as a T.
template <class T>
Result<T> decode_as(const Element& e) {
    T value{};
    PB_TRY(decode(e, value));
    return value;
}

// Parses `text` and reads its value as T. Types the fast readers take are
// read with them first (on_demand_value.hpp); whatever they do not handle is
// read again from scratch on the DOM, which makes every error.
template <class T>
Result<T> decode_text(std::string_view text) {
    if constexpr (fast_readable<T>) {
        T value{};
        if (read_text_fast(text, value)) return value;
    }
    PB_TRY_ASSIGN(const Document doc, Document::parse(text));
    return decode_as<T>(doc.root());
}

// The compact JSON text of `value`.
template <class T>
std::string encode_text(const T& value) {
    Writer w;
    encode(w, value);
    return std::move(w).take();
}

}  // namespace pb::json

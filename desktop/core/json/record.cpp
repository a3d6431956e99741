// Value readers and error texts of the strict record reader. The texts are
// the host reader's own, so that the page sees the same reasons as before.

#include "core/json/record.hpp"

#include <cmath>

namespace pb::json {

// Builds the error sentences of the strict reader and reads single JSON values into C++ types. The
// templates in the header drive it: decode picks a reader by the target type and passes the limits
// and name of the integer width, and read_record adds the errors about keys and lengths. Each
// reader checks the element's type before it takes the value unchecked, and writes its output only
// on success. A failure is returned as an Err holding the finished sentence.
std::string one_of(std::span<const std::string_view> names) {
    auto quoted = [](std::string_view n) { return "`" + std::string(n) + "`"; };
    switch (names.size()) {
        case 0:
            return "there are no fields";
        case 1:
            return quoted(names[0]);
        case 2:
            return quoted(names[0]) + " or " + quoted(names[1]);
        default:
            break;
    }
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += quoted(names[i]);
    }
    return out;
}

std::string missing_field_error(std::string_view field) {
    return "missing field `" + std::string(field) + "`";
}

std::string duplicate_field_error(std::string_view field) {
    return "duplicate field `" + std::string(field) + "`";
}

std::string unknown_field_error(std::string_view field, std::span<const std::string_view> expected) {
    std::string out = "unknown field `" + std::string(field) + "`, ";
    // The empty list is handled here because one_of's own text for it would otherwise follow
    // "expected ".
    out += expected.empty() ? "there are no fields" : "expected " + one_of(expected);
    return out;
}

std::string unknown_variant_error(std::string_view variant, std::span<const std::string_view> expected) {
    std::string out = "unknown variant `" + std::string(variant) + "`, ";
    // Same split as for fields, but one_of would say "fields" for an empty list, so the variant
    // wording has to be chosen here.
    out += expected.empty() ? "there are no variants" : "expected " + one_of(expected);
    return out;
}

std::string invalid_type_error(const Element& e, std::string_view expected) {
    return "invalid type: " + unexpected_phrase(e) + ", expected " + std::string(expected);
}

// Takes the found value as a ready phrase, so a caller can pass a plain word, as read_variant does
// with "map".
std::string invalid_value_error(std::string_view unexpected, std::string_view expected) {
    return "invalid value: " + std::string(unexpected) + ", expected " + std::string(expected);
}

std::string invalid_length_error(std::size_t length, std::string_view expected) {
    return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

Status read_string(const Element& e, std::string& out) {
    if (!e.is_string()) return Err{invalid_type_error(e, "a string")};
    out.assign(e.get_string().value_unsafe());
    return {};
}

Status read_bool(const Element& e, bool& out) {
    if (!e.is_bool()) return Err{invalid_type_error(e, "a boolean")};
    out = e.get_bool().value_unsafe();
    return {};
}

Status read_f64(const Element& e, double& out) {
    switch (e.type()) {
        // set_infinities puts an infinity on the tape for a number such as 1e400, and this check
        // turns it into a type error.
        case ElementType::DOUBLE:
            // A number beyond the double range does not read as one.
            if (!std::isfinite(e.get_double().value_unsafe())) return Err{invalid_type_error(e, "f64")};
            out = e.get_double().value_unsafe();
            return {};
        case ElementType::INT64:
            // Integers beyond 2^53 in magnitude may be rounded: 9007199254740993 becomes
            // 9007199254740992.
            out = static_cast<double>(e.get_int64().value_unsafe());
            return {};
        case ElementType::UINT64:
            out = static_cast<double>(e.get_uint64().value_unsafe());
            return {};
        default:
            return Err{invalid_type_error(e, "f64")};
    }
}

Status read_signed(const Element& e, std::int64_t min, std::int64_t max, std::string_view name,
                   std::int64_t& out) {
    switch (e.type()) {
        case ElementType::INT64: {
            const std::int64_t v = e.get_int64().value_unsafe();
            // For i8 the limits are -128 and 127, so 300 is an invalid value, not an invalid type.
            if (v < min || v > max) return Err{invalid_value_error(unexpected_phrase(e), name)};
            out = v;
            return {};
        }
        case ElementType::UINT64:
            // Only values above the int64 range are kept as uint64.
            return Err{invalid_value_error(unexpected_phrase(e), name)};
        // Doubles end here too, even whole ones: 1.0 is a type mismatch for every integer width.
        default:
            return Err{invalid_type_error(e, name)};
    }
}

Status read_unsigned(const Element& e, std::uint64_t max, std::string_view name, std::uint64_t& out) {
    std::uint64_t v = 0;
    switch (e.type()) {
        case ElementType::INT64: {
            const std::int64_t s = e.get_int64().value_unsafe();
            // Must come before the cast: -1 would turn into 18446744073709551615 and pass the
            // limit of u64.
            if (s < 0) return Err{invalid_value_error(unexpected_phrase(e), name)};
            v = static_cast<std::uint64_t>(s);
            break;
        }
        case ElementType::UINT64:
            v = e.get_uint64().value_unsafe();
            break;
        default:
            return Err{invalid_type_error(e, name)};
    }
    // Both integer kinds meet here, so 256 for u8 (max 255) is refused whichever kind it was
    // parsed as.
    if (v > max) return Err{invalid_value_error(unexpected_phrase(e), name)};
    out = v;
    return {};
}

// The result is a position in names, which decode casts straight to the enum, so the names must
// stand in the order of the enum's values, counted from 0.
Result<std::size_t> read_variant(const Element& e, std::span<const std::string_view> names) {
    auto find = [&](std::string_view s) -> Result<std::size_t> {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == s) return i;
        }
        return Err{unknown_variant_error(s, names)};
    };
    if (e.is_string()) return find(e.get_string().value_unsafe());
    if (e.is_object()) {
        const Object object = e.get_object().value_unsafe();
        // Refuses {} as well, which makes it valid to dereference begin() below.
        if (object.size() != 1) return Err{invalid_value_error("map", "map with a single key")};
        const auto field = *object.begin();
        // The key is looked up before the value is checked, so {"x": 5} with an unknown x reports
        // the variant, not the 5.
        PB_TRY_ASSIGN(const std::size_t index, find(field.key));
        if (!field.value.is_null()) return Err{invalid_type_error(field.value, "unit variant")};
        return index;
    }
    return Err{invalid_type_error(e, "string or map")};
}

namespace detail {

std::string struct_expected(std::string_view name) {
    return "struct " + std::string(name);
}

// read_record passes the full member count even when fewer elements are allowed: one element for
// three members with a minimum of two gives "invalid length 1, expected struct P with 3 elements"
// for a record named P.
std::string struct_length_expected(std::string_view name, std::size_t count) {
    return "struct " + std::string(name) + " with " + std::to_string(count) + " elements";
}

}  // namespace detail

}  // namespace pb::json

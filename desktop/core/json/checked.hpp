#pragma once
// Checked reads of a parsed element, for code outside this folder: each gives
// none where simdjson's own accessor would report an error, so no caller reads
// a value it has not checked.
//
//   get<T>(e)          e as T with simdjson's conversions: any number reads
//                      as a double, a non-negative integer as a uint64
//   at_key(e, key)     the first member named key (simdjson's lookup); none
//                      when e is not an object or has no such member
//   at(array, index)   the element at index; none past the end
//
// T is bool, std::int64_t, std::uint64_t, double, std::string_view, Array or
// Object. Readers that decode as a dictionary would take a repeated key's last
// value through Keyed::find (lenient.hpp) instead of at_key.

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/json/document.hpp"

namespace pb::json {

template <class T>
std::optional<T> get(const Element& e) {
    T value{};
    if (e.get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
}

inline std::optional<Element> at_key(const Element& e, std::string_view key) {
    Element value;
    if (e[key].get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
}

inline std::optional<Element> at(const Array& array, std::size_t index) {
    Element value;
    if (array.at(index).get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
}

}  // namespace pb::json

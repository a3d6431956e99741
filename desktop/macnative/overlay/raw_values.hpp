#pragma once
// Text raw values of the overlay's enumerations: one table per enumeration,
// looked up in both directions. Unknown texts give none.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace pb::macnative::detail {

template <class E, std::size_t N>
using RawValues = std::array<std::pair<E, std::string_view>, N>;

template <class E, std::size_t N>
constexpr std::string_view rawOf(const RawValues<E, N>& table, E value) {
    for (const auto& [e, raw] : table) {
        if (e == value) return raw;
    }
    return {};
}

template <class E, std::size_t N>
constexpr std::optional<E> fromRaw(const RawValues<E, N>& table, std::string_view raw) {
    for (const auto& [e, r] : table) {
        if (r == raw) return e;
    }
    return std::nullopt;
}

}  // namespace pb::macnative::detail

#pragma once
// The container kinds the record readers and writers tell apart.

#include <optional>
#include <type_traits>
#include <vector>

namespace pb::json::detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

}  // namespace pb::json::detail

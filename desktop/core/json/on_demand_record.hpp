#pragma once
// The fast reader of records (see on_demand_value.hpp): the same member
// tables as read_record, read from an object only.
//
// A record is read fast only when every key is one of its members' written
// exactly (no escape), none repeats, every value is read fast and no required
// member is missing; anything else, also an unknown key of a record that
// ignores unknown keys (a skipped value is not fully checked), is not handled.
//
//   bool read_json_fast(OnDemandValue& v, Task& out) {
//       return read_record_fast(v, kTask, out);
//   }

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json/on_demand_value.hpp"
#include "core/json/record.hpp"

namespace pb::json {

namespace detail {

// Whether a key as it stands in the text is `name`. Member names hold no
// quote and no backslash, so raw bytes equal to the name and followed by a
// quote are exactly that key; a key with an escape never matches. The
// padding after the text covers the bytes read past a shorter key.
inline bool raw_key_is(const simdjson::ondemand::raw_json_string& key, std::string_view name) {
    assert(name.size() < simdjson::SIMDJSON_PADDING);
    const char* raw = key.raw();
    return raw[name.size()] == '"' && same_key({raw, name.size()}, name);
}

}  // namespace detail

// Reads `v` as the record into `out`, which holds the defaults beforehand;
// false when not handled.
template <class T>
bool read_record_fast(OnDemandValue& v, const Record<T>& record, T& out) {
    const auto members = record.members;
    assert(members.size() <= 64);
    simdjson::ondemand::object object;
    if (v.get_object().get(object) != simdjson::SUCCESS) return false;
    std::uint64_t seen = 0;
    // As in read_record: the member after the last one matched is tried first.
    std::size_t next = 0;
    for (auto item : object) {
        if (item.error() != simdjson::SUCCESS) return false;
        simdjson::ondemand::field& field = item.value_unsafe();
        const simdjson::ondemand::raw_json_string key = field.key();
        const auto matches = [&](std::size_t i) { return detail::raw_key_is(key, members[i].key); };
        std::size_t index = next;
        if (index >= members.size() || !matches(index)) {
            // Members left out are mostly optional ones: the key is looked
            // for further on first, then before.
            index = next + 1;
            while (index < members.size() && !matches(index)) ++index;
            if (index >= members.size()) {
                index = 0;
                while (index < next && index < members.size() && !matches(index)) ++index;
                if (index == next || index == members.size()) return false;
            }
        }
        next = index + 1;
        const std::uint64_t bit = std::uint64_t{1} << index;
        if (seen & bit) return false;
        seen |= bit;
        if (!members[index].read_fast(field.value(), out)) return false;
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].presence == Presence::Required && !(seen & (std::uint64_t{1} << i))) return false;
    }
    return true;
}

}  // namespace pb::json

#pragma once
// Records of every kind and the decoder cases of record_test.cpp, shared with
// the reader-equivalence test, which runs both readers over the same texts.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/on_demand_value.hpp"
#include "core/json/record.hpp"

namespace pb::json::cases {

enum class Mood : std::uint8_t { Calm, VeryHappy };
std::span<const std::string_view> json_variants(Mood);

struct Item {
    std::string name;
    Mood mood = Mood::Calm;
    std::optional<std::uint64_t> at;

    bool operator==(const Item&) const = default;
};

// Every width and kind once.
struct Doc {
    std::uint8_t version = 0;
    std::uint16_t count = 0;
    std::uint32_t u32 = 0;
    std::int32_t x = 0;
    std::int64_t big = 0;
    std::uint64_t gen = 0;
    double ratio = 0;
    bool flag = false;
    std::string label;
    std::vector<Item> items;

    bool operator==(const Doc&) const = default;
};

// Defaulted members, array form from two elements.
struct Look {
    std::string edge;
    double opacity = 0;
    std::string anchor = "left-middle";
    double y = 0.5;
    std::optional<std::string> screen;
    bool follow = false;

    bool operator==(const Look&) const = default;
};

// Unknown keys ignored, as in a settings file.
struct Prefs {
    bool enabled = false;
    std::optional<std::int32_t> x;
    std::optional<std::int32_t> y;

    bool operator==(const Prefs&) const = default;
};

struct Empty {
    bool operator==(const Empty&) const = default;
};

Status read_json(const Element& e, Item& out);
bool read_json_fast(OnDemandValue& v, Item& out);
void write_json(Writer& w, const Item& v);
Status read_json(const Element& e, Doc& out);
bool read_json_fast(OnDemandValue& v, Doc& out);
void write_json(Writer& w, const Doc& v);
Status read_json(const Element& e, Look& out);
bool read_json_fast(OnDemandValue& v, Look& out);
void write_json(Writer& w, const Look& v);
Status read_json(const Element& e, Prefs& out);
bool read_json_fast(OnDemandValue& v, Prefs& out);
void write_json(Writer& w, const Prefs& v);
Status read_json(const Element& e, Empty& out);
bool read_json_fast(OnDemandValue& v, Empty& out);
void write_json(Writer& w, const Empty& v);

inline constexpr const char* kGoodDoc =
    R"({"version":1,"count":2,"u32":3,"x":-4,"big":-5,"gen":6,"ratio":0.5,"flag":true,"label":"l",)"
    R"("items":[{"name":"n","mood":"calm"}]})";

// kGoodDoc with the member `key` replaced by `replacement` (or removed when
// it is empty).
std::string good_doc_with(const std::string& key, const std::string& replacement);

// Texts Doc refuses, each with its error.
struct ErrorCase {
    std::string text;
    std::string error;
};
std::vector<ErrorCase> bad_doc_cases();

// Texts that are no JSON, or more than one value.
std::vector<std::string> malformed_doc_texts();

// Look texts with what they read as, written, or the error.
struct WrittenCase {
    const char* text;
    const char* written;  // or the error
};
std::span<const WrittenCase> defaulted_look_cases();

// Prefs texts: whether they read, and x when they do.
struct PrefsCase {
    const char* text;
    bool ok;
    std::optional<std::int32_t> x;
};
std::span<const PrefsCase> ignoring_prefs_cases();

}  // namespace pb::json::cases

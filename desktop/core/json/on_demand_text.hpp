#pragma once
// A text iterated by simdjson's On-Demand API for the fast readers
// (on_demand_value.hpp).
//
// The text is copied into a padded buffer that, like the parser, comes from a
// small pool of idle ones, so a read allocates nothing once the pool is warm.
// Only an object or an array whose text ends in its closing bracket has a root
// here, as simdjson's own root readers require before they iterate.

#include <cstddef>
#include <memory>
#include <string_view>

#include <simdjson.h>

#include "core/json/on_demand_value.hpp"

namespace pb::json {

namespace detail {

class OnDemandText {
public:
    explicit OnDemandText(std::string_view text);
    ~OnDemandText();
    OnDemandText(const OnDemandText&) = delete;
    OnDemandText& operator=(const OnDemandText&) = delete;

    // The root value; false when the text is not iterated or its root is
    // neither an object nor an array.
    bool root(OnDemandValue& out);
    // Whether nothing follows the root value, once it has been read.
    bool finished();

    struct Reader;

private:
    std::unique_ptr<Reader> m_reader;
    std::size_t m_size = 0;
    simdjson::ondemand::document m_doc;
    bool m_iterated = false;
};

}  // namespace detail

// Parses `text` and reads its value as T with the fast readers alone; false
// when they do not handle it (see on_demand_value.hpp).
template <class T>
bool read_text_fast(std::string_view text, T& out) {
    detail::OnDemandText doc(text);
    OnDemandValue root;
    return doc.root(root) && decode_fast(root, out) && doc.finished();
}

}  // namespace pb::json

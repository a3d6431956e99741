#include "core/json/on_demand_text.hpp"

#include <cstring>

#include "core/json/document.hpp"
#include "core/json/idle_pool.hpp"

namespace pb::json::detail {

struct OnDemandText::Reader {
    simdjson::ondemand::parser parser;
    std::unique_ptr<char[]> buffer;
    std::size_t capacity = 0;
};

namespace {

// As for the DOM parsers (document.cpp): what stays idle is bounded.
constexpr std::size_t kMaxIdleCapacity = std::size_t{256} * 1024 + simdjson::SIMDJSON_PADDING;
using ReaderPool = IdlePool<OnDemandText::Reader, 2>;

// Never destroyed: texts may still be read after static destructors ran.
ReaderPool& reader_pool() {
    static auto* pool = new ReaderPool;
    return *pool;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bracket that must end a text whose first byte is `open`.
char closing_bracket(char open) {
    return open == '{' ? '}' : ']';
}

}  // namespace

OnDemandText::OnDemandText(std::string_view text) : m_reader(reader_pool().take()), m_size(text.size()) {
    Reader& r = *m_reader;
    const std::size_t needed = text.size() + simdjson::SIMDJSON_PADDING;
    if (r.capacity < needed) {
        r.buffer.reset(new char[needed]);
        r.capacity = needed;
    }
    if (!text.empty()) std::memcpy(r.buffer.get(), text.data(), text.size());
    // Zero bytes after the text: what the parser reads past it is no bracket.
    std::memset(r.buffer.get() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    // The DOM reader nests no deeper; a record never needs more.
    if (r.parser.max_depth() != kMaxDepth) {
        if (r.parser.allocate(text.size(), kMaxDepth) != simdjson::SUCCESS) return;
    }
    m_iterated = r.parser.iterate(r.buffer.get(), text.size(), r.capacity).get(m_doc) == simdjson::SUCCESS;
}

OnDemandText::~OnDemandText() {
    const bool too_large = m_reader->capacity > kMaxIdleCapacity;
    reader_pool().give_back(std::move(m_reader), too_large);
}

bool OnDemandText::root(OnDemandValue& out) {
    if (!m_iterated) return false;
    // simdjson's root readers check that the last structural character closes
    // the root before they iterate; a root taken as a value is not checked, so
    // that is done here.
    const char* text = m_reader->buffer.get();
    std::size_t first = 0;
    while (first < m_size && is_space(text[first])) ++first;
    std::size_t end = m_size;
    while (end > first && is_space(text[end - 1])) --end;
    if (end - first < 2) return false;
    const char open = text[first];
    if ((open != '{' && open != '[') || text[end - 1] != closing_bracket(open)) return false;
    return m_doc.get_value().get(out) == simdjson::SUCCESS;
}

bool OnDemandText::finished() {
    const char* location = nullptr;
    return m_doc.current_location().get(location) == simdjson::OUT_OF_BOUNDS;
}

}  // namespace pb::json::detail

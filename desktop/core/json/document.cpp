// Parsing and the host-style phrases that describe a value in error texts.
//
// The phrases follow the host's reader: strings are quoted with the escapes of
// a debug rendering (\" \\ \n \r \t \0, other controls as \u{..}), floats are
// written positionally with the shortest round-trip digits and ".0" when they
// show no point.

#include "core/json/document.hpp"

#include <cmath>
#include <cstdio>

#include "core/json/idle_pool.hpp"
#include "core/json/number_text.hpp"
#include "core/json/wide_numbers.hpp"

namespace pb::json {
namespace {

constexpr std::size_t kMaxIdleCapacity = std::size_t{256} * 1024 + simdjson::SIMDJSON_PADDING;
using ParserPool = detail::IdlePool<simdjson::dom::parser, 2>;

// Never destroyed: documents may still go after static destructors ran.
ParserPool& parser_pool() {
    static auto* pool = new ParserPool;
    return *pool;
}

}  // namespace

void Document::ParserReturn::operator()(simdjson::dom::parser* parser) const noexcept {
    const bool too_large = parser->capacity() > kMaxIdleCapacity;
    parser_pool().give_back(std::unique_ptr<simdjson::dom::parser>(parser), too_large);
}

simdjson::error_code Document::parse_into(const char* data, std::size_t size, bool padded) {
    // A parser from the pool keeps its buffers; it grows them by itself when
    // a document needs more, keeping the depth bound.
    if (m_parser->capacity() == 0 || m_parser->max_depth() != kMaxDepth) {
        if (auto err = m_parser->allocate(size, kMaxDepth); err != simdjson::SUCCESS) return err;
    }
    auto parsed = m_parser->parse(data, size, !padded);
    if (parsed.error() != simdjson::SUCCESS) return parsed.error();
    m_root = parsed.value_unsafe();
    return simdjson::SUCCESS;
}

Result<Document> Document::parse_padded(const char* data, std::size_t size, bool padded) {
    Document doc;
    doc.m_parser.reset(parser_pool().take().release());
    auto err = doc.parse_into(data, size, padded);
    // The grammar allows numbers that simdjson refuses; such a document is
    // read again with those numbers widened (core/json/wide_numbers.hpp).
    // Documents that parse at once never take this path.
    if (err == simdjson::NUMBER_ERROR) {
        if (auto widened = detail::widen_numbers({data, size})) {
            err = doc.parse_into(widened->text.data(), widened->text.size(), false);
            if (err == simdjson::SUCCESS && !detail::set_infinities(doc.m_parser->doc, widened->infinities))
                err = simdjson::NUMBER_ERROR;
        }
    }
    if (err != simdjson::SUCCESS) return Err{simdjson::error_message(err)};
    return doc;
}

Result<Document> Document::parse(std::string_view text) {
    return parse_padded(text.data(), text.size(), false);
}

Result<Document> Document::parse_owned(std::string text) {
    const std::size_t size = text.size();
    // The padding becomes part of the string (zero bytes), so every byte the
    // parser reads past the text is initialised memory the string owns.
    text.resize(size + simdjson::SIMDJSON_PADDING, '\0');
    return parse_padded(text.data(), size, true);
}

std::string_view type_name(const Element& e) {
    switch (e.type()) {
        case ElementType::ARRAY:
            return "sequence";
        case ElementType::OBJECT:
            return "map";
        case ElementType::INT64:
        case ElementType::UINT64:
            return "integer";
        case ElementType::DOUBLE:
            return "floating point";
        case ElementType::STRING:
            return "string";
        case ElementType::BOOL:
            return "boolean";
        case ElementType::NULL_VALUE:
            return "null";
    }
    return "null";
}

std::string unexpected_string_phrase(std::string_view s) {
    std::string out = "string \"";
    for (char byte : s) {
        const auto c = static_cast<unsigned char>(byte);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

std::string unexpected_float_phrase(double v) {
    std::string text = detail::positional_double(v);
    if (std::isfinite(v) && text.find('.') == std::string::npos) text += ".0";
    return "floating point `" + text + "`";
}

std::string unexpected_phrase(const Element& e) {
    switch (e.type()) {
        case ElementType::ARRAY:
            return "sequence";
        case ElementType::OBJECT:
            return "map";
        case ElementType::INT64:
            return "integer `" + std::to_string(e.get_int64().value_unsafe()) + "`";
        case ElementType::UINT64:
            return "integer `" + std::to_string(e.get_uint64().value_unsafe()) + "`";
        case ElementType::DOUBLE:
            return unexpected_float_phrase(e.get_double().value_unsafe());
        case ElementType::STRING:
            return unexpected_string_phrase(e.get_string().value_unsafe());
        case ElementType::BOOL:
            return e.get_bool().value_unsafe() ? "boolean `true`" : "boolean `false`";
        case ElementType::NULL_VALUE:
            return "null";
    }
    return "null";
}

}  // namespace pb::json

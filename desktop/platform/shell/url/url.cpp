/*
 * Adapts the URL parser's records to the plain strings the shell uses. The components and the
 * serialised text come from one record, so they agree with each other.
 */
#include "platform/shell/url/url.hpp"

#include "platform/shell/url/url_parser.hpp"

namespace pb::shell {
namespace {

ParsedUrl from_record(const url::UrlRecord& record) {
    ParsedUrl out;
    out.scheme = record.scheme;
    out.username = record.username;
    out.password = record.password;
    out.host = record.host;
    if (record.port) out.port = std::to_string(*record.port);
    out.path = url::serialize_path(record);
    out.query = record.query;
    out.fragment = record.fragment;
    out.serialized = url::serialize(record);
    return out;
}

}  // namespace

Result<ParsedUrl> parse_url(std::string_view text) {
    PB_TRY_ASSIGN(auto record, url::basic_parse(text));
    return from_record(record);
}

Result<ParsedUrl> resolve_url(const ParsedUrl& base, std::string_view reference) {
    // The base is parsed again from its text, and its record must stay alive while the reference
    // is parsed against it.
    PB_TRY_ASSIGN(auto base_record, url::basic_parse(base.serialized));
    PB_TRY_ASSIGN(auto record, url::basic_parse(reference, &base_record));
    return from_record(record);
}

}  // namespace pb::shell

/*
 * Turns a call's body into one JSON root, then reads named members from it on demand. The
 * constructor never reports a failure itself: it records a bytes payload or a parse error, and
 * member() raises it when a value is first required. The typed readers go through member() and
 * wrap a decoding failure with the key and command.
 */
#include "src/lib/invoke_args.hpp"

#include "core/json/lenient.hpp"
#include "core/json/record.hpp"
#include "core/json/writer.hpp"

namespace pb::bridge {

CallArgs::CallArgs(std::string command, const shell::InvokeBody& body) : m_command(std::move(command)) {
    if (std::holds_alternative<shell::RawBytes>(body)) {
        m_bytes = true;
        return;
    }
    const auto& args = std::get<shell::JsonArgs>(body);
    // A document parsed earlier is shared, not parsed again.
    if (args.parsed) {
        m_doc = args.parsed->document;
        m_root = args.parsed->value;
        return;
    }
    auto doc = json::Document::parse(args.json);
    if (doc.ok()) {
        m_doc = std::make_shared<const json::Document>(std::move(doc).value());
        m_root = m_doc->root();
    } else {
        // Kept for later, so a command that reads no arguments still runs with a malformed body.
        m_parse_error = std::move(doc).error();
    }
}

Err CallArgs::invalid(std::string_view key, const std::string& reason) const {
    return Err{"invalid args `" + std::string(key) + "` for command `" + m_command + "`: " + reason};
}

std::optional<json::Element> CallArgs::find(std::string_view key) const {
    if (!m_doc) return std::nullopt;
    // A repeated member counts with its last value, as a JSON map keeps it.
    const auto object = json::Keyed::of(m_root);
    // A root that is not an object counts as having no members, so a required key is reported
    // missing.
    if (!object) return std::nullopt;
    return object->find(key);
}

Result<json::Element> CallArgs::member(std::string_view key) const {
    if (m_bytes)
        return invalid(key, "command " + m_command + " expected a value for key " + std::string(key) +
                                " but the IPC call used a bytes payload");
    if (!m_doc) return invalid(key, m_parse_error);
    auto e = find(key);
    // For example, set_app_zoom without zoom gives "invalid args `zoom` for command
    // `set_app_zoom`: command set_app_zoom missing required key zoom".
    if (!e) return invalid(key, "command " + m_command + " missing required key " + std::string(key));
    return *e;
}

Result<double> CallArgs::number(std::string_view key) const {
    PB_TRY_ASSIGN(auto e, member(key));
    double out = 0;
    if (Status st = json::read_f64(e, out); !st.ok()) return invalid(key, st.error());
    return out;
}

Result<std::string> CallArgs::string(std::string_view key) const {
    PB_TRY_ASSIGN(auto e, member(key));
    std::string out;
    if (Status st = json::read_string(e, out); !st.ok()) return invalid(key, st.error());
    return out;
}

Result<bool> CallArgs::boolean(std::string_view key) const {
    PB_TRY_ASSIGN(auto e, member(key));
    bool out = false;
    if (Status st = json::read_bool(e, out); !st.ok()) return invalid(key, st.error());
    return out;
}

Result<std::optional<std::string>> CallArgs::optional_string(std::string_view key) const {
    // Only a readable body can lack the key. Bytes or a parse error fall through to string(),
    // which returns the error instead of none.
    if (!m_bytes && m_doc) {
        auto e = find(key);
        if (!e || e->is_null()) return std::optional<std::string>{};
    }
    PB_TRY_ASSIGN(auto text, string(key));
    return std::optional<std::string>{std::move(text)};
}

Result<std::string> CallArgs::any(std::string_view key) const {
    PB_TRY_ASSIGN(auto e, member(key));
    return json::write_compact(e);
}

}  // namespace pb::bridge

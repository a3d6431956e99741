#pragma once
// Decoding of a call's named arguments, with the dispatcher's error form
// "invalid args `{key}` for command `{command}`: {reason}".

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/document.hpp"
#include "core/json/record.hpp"
#include "core/result.hpp"
#include "platform/shell/ipc.hpp"

namespace pb::bridge {

class CallArgs {
public:
    CallArgs(std::string command, const shell::InvokeBody& body);

    Result<double> number(std::string_view key) const;
    Result<std::string> string(std::string_view key) const;
    Result<bool> boolean(std::string_view key) const;
    // Absent or null: none.
    Result<std::optional<std::string>> optional_string(std::string_view key) const;
    // Any JSON value, as compact JSON text.
    Result<std::string> any(std::string_view key) const;
    // A record or other typed value, read strictly.
    template <class T>
    Result<T> value(std::string_view key) const {
        PB_TRY_ASSIGN(auto e, member(key));
        auto r = json::decode_as<T>(e);
        if (!r.ok()) return invalid(key, r.error());
        return r;
    }

    const std::string& command() const { return m_command; }

private:
    // The member, or the missing-key / bytes-payload error.
    Result<json::Element> member(std::string_view key) const;
    std::optional<json::Element> find(std::string_view key) const;
    Err invalid(std::string_view key, const std::string& reason) const;

    std::string m_command;
    bool m_bytes = false;
    // The arguments' document, parsed here or handed along with the body.
    std::shared_ptr<const json::Document> m_doc;
    json::Element m_root;
    std::string m_parse_error;
};

}  // namespace pb::bridge

/*
 * Fills in the placeholders of an update endpoint and turns the server's answer into an update
 * record, into nothing, or into an error text. read_manifest judges the status first, then the
 * version, the optional texts and the package, and compares versions last; a malformed field it
 * reads is therefore an error even in a manifest that is not newer. The small JSON readers above
 * it report through Result, and the first failure ends the reading. Nothing is kept between calls.
 */
#include "platform/shell/updater/manifest.hpp"

#include <cctype>

#include "core/json/document.hpp"
#include "platform/shell/updater/rfc3339.hpp"

namespace pb::shell::updater {
namespace {

using json::Element;
using json::ElementType;

// Matches `token` at `pos` ignoring ASCII case (for percent-encoded hex).
bool match_at(std::string_view text, std::size_t pos, std::string_view token) {
    // A token that would run past the end does not match, which also keeps every index in the loop
    // within the text.
    if (pos + token.size() > text.size()) return false;
    for (std::size_t i = 0; i < token.size(); ++i) {
        // The casts matter because std::tolower is undefined for negative char values, which bytes
        // above 127 can be.
        if (std::tolower(static_cast<unsigned char>(text[pos + i])) !=
            std::tolower(static_cast<unsigned char>(token[i])))
            return false;
    }
    return true;
}

// Gives nothing both for a missing key and for an element that is not an object, so callers that
// must tell these apart test is_object() first. A key whose value is null is found and returned as
// a null element.
std::optional<Element> member(const Element& object, std::string_view key) {
    json::Object obj;
    Element value;
    if (object.get_object().get(obj) != simdjson::SUCCESS) return std::nullopt;
    if (obj.at_key(key).get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
}

// An optional string member: absent and null give nothing.
Result<std::optional<std::string>> optional_string(const Element& object, std::string_view key) {
    auto value = member(object, key);
    if (!value || value->is_null()) return std::optional<std::string>{};
    std::string_view text;
    // A number, boolean, array or object is an error here and is not treated as absent.
    if (value->get_string().get(text) != simdjson::SUCCESS)
        return Err{"invalid type for `" + std::string(key) + "`: expected a string"};
    return std::optional<std::string>(std::string(text));
}

// Builds on optional_string, so a null value gets the same "not set" error as a missing key, while
// a wrong type keeps its own message.
Result<std::string> required_string(const Element& object, std::string_view key) {
    PB_TRY_ASSIGN(auto text, optional_string(object, key));
    if (!text) return Err{"the `" + std::string(key) + "` field was not set on the updater response"};
    return std::move(*text);
}

struct Package {
    std::string url;
    std::string signature;
};

Result<Package> read_package(const Element& object) {
    PB_TRY_ASSIGN(auto url, required_string(object, "url"));
    PB_TRY_ASSIGN(auto signature, required_string(object, "signature"));
    return Package{std::move(url), std::move(signature)};
}

}  // namespace

// Scans once from left to right; at each position it either replaces a whole placeholder or copies
// one character. Inserted values are not scanned again. Names must match in exact case, and an
// unknown or unclosed placeholder stays in the result as it was written.
std::string expand_endpoint(std::string_view endpoint, std::string_view current_version) {
    struct Placeholder {
        std::string_view name;
        std::string_view value;
    };
    const Placeholder placeholders[] = {{"current_version", current_version},
                                        {"target", kTarget},
                                        {"arch", kArch},
                                        {"bundle_type", kBundleType}};
    struct Brackets {
        std::string_view open;
        std::string_view close;
    };
    // An opening bracket is matched only with the closing one of its own form, so a mix such as
    // "{{target%7D%7D" is left alone.
    static constexpr Brackets kForms[] = {{"{{", "}}"}, {"%7B%7B", "%7D%7D"}};

    std::string out;
    out.reserve(endpoint.size());
    std::size_t pos = 0;
    while (pos < endpoint.size()) {
        bool replaced = false;
        for (const auto& form : kForms) {
            if (!match_at(endpoint, pos, form.open)) continue;
            for (const auto& p : placeholders) {
                const std::size_t name_at = pos + form.open.size();
                // name_at is at most the endpoint's length because the opening bracket matched, so
                // compare cannot throw; a name cut off by the end is simply unequal.
                if (endpoint.compare(name_at, p.name.size(), p.name) == 0 &&
                    match_at(endpoint, name_at + p.name.size(), form.close)) {
                    out += p.value;
                    // Continues behind the closing bracket: in "/{{target}}/x" the match starts at
                    // 1, the name at 3 and the bracket at 9, so pos becomes 11.
                    pos = name_at + p.name.size() + form.close.size();
                    replaced = true;
                    break;
                }
            }
            if (replaced) break;
        }
        if (!replaced) out += endpoint[pos++];
    }
    return out;
}

Result<std::optional<Update>> read_manifest(long status, std::string_view body, const SemVer& current) {
    // No content means no update, so the body is not looked at.
    if (status == 204) return std::optional<Update>{};
    if (status < 200 || status > 299) return Err{"Could not fetch a valid release JSON from the remote"};

    // The elements and string views below point into this document, so it has to outlive them;
    // what goes into the update is copied to strings.
    PB_TRY_ASSIGN(auto doc, json::Document::parse(body));
    const Element root = doc.root();
    if (!root.is_object()) return Err{"invalid type: expected the release JSON to be an object"};

    auto version_value = member(root, "version");
    // "name" is used only when "version" is absent. A null "version" counts as present and fails
    // the string test below.
    if (!version_value) version_value = member(root, "name");
    if (!version_value) return Err{"missing field `version`"};
    std::string_view version_text;
    if (version_value->get_string().get(version_text) != simdjson::SUCCESS)
        return Err{"invalid type for `version`: expected a string"};
    // Drops every leading "v": for "v1.4.0" first is 1 and "1.4.0" is parsed. Text that is empty
    // or only "v" gives npos, where substr would throw, so the parser gets an empty view.
    const std::size_t first = version_text.find_first_not_of('v');
    auto version =
        SemVer::parse(first == std::string_view::npos ? std::string_view{} : version_text.substr(first));
    if (!version.ok())
        return Err{"invalid value for `version`: " + std::string(version_text) + " (" + version.error() +
                   ")"};

    Update update;
    update.version = version->to_string();
    update.current_version = current.to_string();
    PB_TRY_ASSIGN(update.notes, optional_string(root, "notes"));
    PB_TRY_ASSIGN(update.pub_date, optional_string(root, "pub_date"));
    if (update.pub_date && !is_rfc3339_date_time(*update.pub_date))
        return Err{"invalid value for `pub_date`: " + *update.pub_date};

    // The platform entry is looked up before the version comparison, so a
    // manifest without this platform always fails the check.
    auto platforms = member(root, "platforms");
    if (platforms && !platforms->is_null()) {
        if (!platforms->is_object()) return Err{"invalid type for `platforms`: expected an object"};
        std::optional<Element> entry;
        for (const auto key : kPlatformKeys) {
            // The first key present decides, even if its value is unusable: a null under
            // "linux-x86_64-tarball" is an error below, not a reason to try "linux-x86_64".
            entry = member(*platforms, key);
            if (entry) {
                update.target = std::string(key);
                break;
            }
        }
        if (!entry)
            return Err{"None of the platforms `" + std::string(kPlatformKeys[0]) + "` and `" +
                       std::string(kPlatformKeys[1]) + "` were found in the response `platforms` object"};
        if (!entry->is_object())
            return Err{"invalid type for the platform `" + update.target + "`: expected an object"};
        PB_TRY_ASSIGN(auto package, read_package(*entry));
        update.download_url = std::move(package.url);
        update.signature = std::move(package.signature);
    } else {
        // Without a platforms object, or with a null one, the manifest describes a single package
        // whose url and signature stand at the top level; it is recorded under the first platform
        // key.
        PB_TRY_ASSIGN(auto package, read_package(root));
        update.target = std::string(kPlatformKeys[0]);
        update.download_url = std::move(package.url);
        update.signature = std::move(package.signature);
    }

    // An equal or older version gives nothing, and the record filled in above is dropped.
    if (!(*version > current)) return std::optional<Update>{};
    return std::optional<Update>(std::move(update));
}

}  // namespace pb::shell::updater

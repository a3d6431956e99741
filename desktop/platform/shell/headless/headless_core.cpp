// The headless application core: windows by label, emitted events, tray
// icons, the PNG header reader and the app data directory.

#include "platform/shell/headless/headless_core.hpp"

#include <algorithm>
#include <cstdint>

#include "core/json/writer.hpp"
#include "platform/foundation/storage_layout.hpp"
#include "platform/shell/headless/headless_backend.hpp"

namespace pb::shell::headless {

// Keeps the windows and tray icons in creation order and turns successful creations and emits into
// records on the backend. An operation that can be made to fail asks the backend first, so an
// injected failure leaves state and records untouched. State then changes under m_mutex, and the
// record is written once that lock is released. Lookups hand out shared pointers, so a window
// taken out of the list lives on while a caller still holds it.
std::shared_ptr<HeadlessWindow> HeadlessCore::find(std::string_view label) {
    std::lock_guard lock(m_mutex);
    for (const auto& w : m_windows)
        if (w->label() == label) return w;
    return nullptr;
}

std::vector<std::shared_ptr<Window>> HeadlessCore::windows() {
    std::lock_guard lock(m_mutex);
    return {m_windows.begin(), m_windows.end()};
}

Result<std::shared_ptr<Window>> HeadlessCore::create_window(const WindowOptions& options) {
    PB_TRY(m_backend.check("window.create"));
    // The second name includes the label, so one window can be refused while others are still
    // created.
    PB_TRY(m_backend.check("window." + options.label + ".create"));
    std::shared_ptr<HeadlessWindow> w;
    {
        // The duplicate test and the insertion share one lock; otherwise two callers could both
        // find a label free and register it twice.
        std::lock_guard lock(m_mutex);
        for (const auto& existing : m_windows)
            if (existing->label() == options.label)
                return Err{"a window with the label `" + options.label + "` already exists"};
        // weak_from_this needs this core to be owned by a shared_ptr already. An empty weak
        // pointer would leave the window unable to remove itself from the list when destroyed.
        w = std::make_shared<HeadlessWindow>(m_backend, weak_from_this(), options);
        m_windows.push_back(w);
    }
    json::Writer rec;
    rec.begin_object().key("window").string(options.label).key("op").string("create");
    rec.key("url").string(options.url).key("title").string(options.title);
    // The coordinates are recorded only when the options carry a position, not when the window
    // works out its own.
    if (options.position) rec.key("x").integer(options.position->x).key("y").integer(options.position->y);
    rec.key("visible").boolean(options.visible).end_object();
    m_backend.record(std::move(rec).take());
    return std::shared_ptr<Window>(w);
}

// Drops the list's reference to the window; an unknown label changes nothing.
void HeadlessCore::remove(const std::string& label) {
    std::lock_guard lock(m_mutex);
    m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(),
                                   [&](const auto& w) { return w->label() == label; }),
                    m_windows.end());
}

Status HeadlessCore::emit_to(std::string_view label, const std::string& event, const std::string& payload) {
    PB_TRY(m_backend.check("emit"));
    // An unknown label is not an error: the event is dropped without a record and the call still
    // succeeds.
    if (find(label)) record_event(label, event, payload);
    return {};
}

Status HeadlessCore::emit_all(const std::string& event, const std::string& payload) {
    PB_TRY(m_backend.check("emit"));
    // windows() returns a copy, so the lock is free while the records are written, one for each
    // window.
    for (const auto& w : windows()) record_event(w->label(), event, payload);
    return {};
}

// The payload is inserted raw and must already be valid JSON text, or the whole record line is
// malformed.
void HeadlessCore::record_event(std::string_view label, const std::string& event,
                                const std::string& payload) {
    json::Writer w;
    w.begin_object()
        .key("event")
        .string(event)
        .key("webview")
        .string(label)
        .key("payload")
        .raw(payload)
        .end_object();
    m_backend.record(std::move(w).take());
}

Result<RgbaImage> HeadlessCore::decode_image(const std::vector<unsigned char>& bytes) {
    PB_TRY(m_backend.check("image.decode"));
    // The stand-in reads only the PNG header: it needs the size, not the pixels.
    static constexpr unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes cover the 8-byte signature, the chunk length and type, and the two 4-byte
    // dimensions, so the reads at 16 and 20 stay in bounds.
    if (bytes.size() < 24 || !std::equal(kSig, kSig + 8, bytes.begin()) ||
        !std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR"))
        return Err{"the image is not a PNG"};
    auto be32 = [&](std::size_t at) {
        // The most significant byte comes first: 00 00 01 00 gives 256.
        return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
               (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    };
    RgbaImage img;
    img.width = be32(16);
    img.height = be32(20);
    // The cap limits the buffer below to 4096 * 4096 * 4 = 67108864 bytes.
    if (img.width == 0 || img.height == 0 || img.width > 4096 || img.height > 4096)
        return Err{"the PNG has an unsupported size"};
    img.rgba.assign(std::size_t{img.width} * img.height * 4, 0);
    return img;
}

Status HeadlessCore::add_tray_icon(TrayIconSpec desc) {
    PB_TRY(m_backend.check("tray.create"));
    json::Writer w;
    // The id is written before desc is moved into the list.
    w.begin_object().key("tray").string(desc.id).key("op").string("create").end_object();
    {
        std::lock_guard lock(m_mutex);
        m_trays.push_back(std::move(desc));
    }
    m_backend.record(std::move(w).take());
    return {};
}

std::vector<TrayIconSpec> HeadlessCore::trays() const {
    std::lock_guard lock(m_mutex);
    return m_trays;
}

Result<std::filesystem::path> HeadlessCore::app_data_dir() {
    PB_TRY(m_backend.check("app_data_dir"));
    // A directory set on the backend wins; the environment is consulted only without one.
    if (auto dir = m_backend.app_data_dir_override()) return *dir;
    PB_TRY_ASSIGN(auto layout,
                  foundation::storage_layout_from_environment(foundation::process_environment()));
    return layout.data_dir();
}

}  // namespace pb::shell::headless

#include "platform/ui/dump.hpp"

#include <cmath>
#include <variant>

#include "core/json/writer.hpp"
#include "platform/ui/format.hpp"

namespace pb::ui {

namespace {

std::string value_text(const LayoutAttribute& a) {
    if (!a.quoted && a.value.find(' ') == std::string::npos) return a.value;
    std::string out = "\"";
    for (char c : a.value) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

double rounded(double v) {
    const double r = std::round(v * 100.0) / 100.0;
    return r == 0 ? 0.0 : r;
}

void json_node(const LayoutNode& n, json::Writer& w) {
    w.begin_object();
    w.key("kind").string(n.kind);
    w.key("frame").begin_array();
    for (double v : {n.frame.x, n.frame.y, n.frame.width, n.frame.height}) w.number(rounded(v));
    w.end_array();
    if (!n.attributes.empty()) {
        w.key("attributes").begin_object();
        for (const auto& a : n.attributes) w.key(a.name).string(a.value);
        w.end_object();
    }
    if (!n.children.empty()) {
        w.key("children").begin_array();
        for (const auto& c : n.children) json_node(c, w);
        w.end_array();
    }
    w.end_object();
}

void dump_node(const LayoutNode& n, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += n.kind;
    out += " (" + format_number(n.frame.x) + "," + format_number(n.frame.y) + " " +
           format_number(n.frame.width) + "x" + format_number(n.frame.height) + ")";
    for (const auto& a : n.attributes) out += " " + a.name + "=" + value_text(a);
    out += '\n';
    for (const auto& c : n.children) dump_node(c, depth + 1, out);
}

std::string rect_text(const Rect& r) {
    return "(" + format_number(r.x) + "," + format_number(r.y) + " " + format_number(r.width) + "x" +
           format_number(r.height) + ")";
}

}  // namespace

std::string dump(const LayoutNode& root) {
    std::string out;
    dump_node(root, 0, out);
    return out;
}

std::string dump(const LayoutResult& result) {
    return dump(result.root);
}

std::string dump_json(const LayoutNode& root) {
    json::Writer w;
    json_node(root, w);
    return std::move(w).take();
}

std::string describe(const DrawList& list) {
    std::string out;
    int depth = 0;
    for (const auto& cmd : list) {
        if (std::holds_alternative<EndGroupCommand>(cmd)) --depth;
        out.append(static_cast<std::size_t>(std::max(depth, 0)) * 2, ' ');
        if (const auto* f = std::get_if<FillCommand>(&cmd)) {
            out += "fill " + rect_text(f->path.bounds()) + " " + to_hex(f->color);
        } else if (const auto* s = std::get_if<StrokeCommand>(&cmd)) {
            out += "stroke " + rect_text(s->path.bounds()) + " " + to_hex(s->color) +
                   " width=" + format_number(s->style.line_width);
        } else if (const auto* t = std::get_if<TextCommand>(&cmd)) {
            out += "text " + rect_text(t->frame) + " \"" + t->run.text + "\" " + describe(t->run.font) + " " +
                   to_hex(t->color);
        } else if (const auto* y = std::get_if<SymbolCommand>(&cmd)) {
            out += "symbol " + rect_text(y->box) + " " + y->name + " " + to_hex(y->color);
        } else if (const auto* g = std::get_if<BeginGroupCommand>(&cmd)) {
            out += "group " + rect_text(g->bounds);
            if (g->opacity != 1) out += " opacity=" + format_number(g->opacity);
            if (g->clip) out += " clip";
            if (g->shadow)
                out += " shadow=" + to_hex(g->shadow->color) + "/" + format_number(g->shadow->radius);
            if (g->rotation) out += " rotation=" + format_number(g->rotation->radians * 180.0 / M_PI);
            ++depth;
        } else {
            out += "end";
        }
        out += '\n';
    }
    return out;
}

}  // namespace pb::ui

#pragma once
// A stable text dump of a laid-out tree: one line per node, indented by two
// spaces per level, "kind (x,y wxh) name=value ...". Numbers have at most two
// decimals; texts are quoted. Tests compare it with expected files.

#include <string>

#include "platform/ui/layout.hpp"

namespace pb::ui {

std::string dump(const LayoutNode& root);
std::string dump(const LayoutResult& result);

// The same tree as compact JSON: {"kind", "frame": [x, y, w, h],
// "attributes": {name: text}, "children": [...]}, members left out when empty.
std::string dump_json(const LayoutNode& root);

}  // namespace pb::ui

#pragma once
// Files built into plumeboard-desktop for the shell's asset scheme,
// generated at build time from their folders.

#include "platform/shell/gtk/gtk_assets.hpp"

namespace pb::app {

// desktop/app/demo_page: the offline demo page that `--demo-page` opens.
shell::gtk::AssetList demo_page_assets();

}  // namespace pb::app

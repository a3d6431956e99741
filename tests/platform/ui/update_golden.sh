#!/bin/sh
# Regenerates the expected dumps in golden/ from the current layout code.
# Usage: tests/platform/ui/update_golden.sh [path/to/pb_platform_ui_tests]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-"$here/../../../build/dev/tests/platform/ui/pb_platform_ui_tests"}
PB_UPDATE_GOLDEN=1 "$bin" --gtest_filter='Golden.*'
git -C "$here" diff --stat -- golden || true

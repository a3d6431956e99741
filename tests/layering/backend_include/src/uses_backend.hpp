#pragma once
// Not compiled: the include check's own test, a product header that names a
// backend and so must be found.

#include <string>

#include "platform/widgetkit/headless/command_line_host.hpp"

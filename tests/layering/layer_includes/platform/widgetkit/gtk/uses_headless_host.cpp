#include "platform/widgetkit/headless/command_line_host.hpp"

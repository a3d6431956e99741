#include "platform/widgetkit/headless/widget_host.hpp"

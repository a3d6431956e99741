#pragma once
#include "platform/widgetkit/widget.hpp"
#include "src/lib/run_events.hpp"

#pragma once
// Allowed: each include is of an earlier layer or its own.
#include "config/app_config.hpp"
#include "core/result.hpp"
#include "macnative/overlay/pb_mac_notch.h"
#include "platform/shell/app.hpp"

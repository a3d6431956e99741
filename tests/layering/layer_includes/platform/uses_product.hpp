#pragma once
#include "core/result.hpp"
#include "macnative/overlay/pb_mac_notch.h"

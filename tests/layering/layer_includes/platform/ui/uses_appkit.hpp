#pragma once
#include "platform/appkit/screens.hpp"

#pragma once
#include "platform/shell/app.hpp"

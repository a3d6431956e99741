#pragma once
// Forwards to the deep-link rule's own library.
#include "src/deep_link/app_deep_link.hpp"

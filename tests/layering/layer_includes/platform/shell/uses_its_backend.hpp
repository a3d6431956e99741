#pragma once
#include "platform/shell/gtk/gtk_backend.hpp"

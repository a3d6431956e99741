#pragma once
// Not compiled: the include check's own test, a product header that names the
// GTK backend's libraries and so must be found.

#include <webkit2/webkit2.h>

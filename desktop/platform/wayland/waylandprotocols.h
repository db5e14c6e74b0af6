// The generated protocol bindings, included through this one header: the layer-shell binding
// names an argument `namespace`, which C allows and C++ does not.
#pragma once

#include <wayland-client.h>

#include "ext-data-control-v1-client.h"
#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-data-control-unstable-v1-client.h"
#include "xdg-shell-client.h"
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client.h"
#undef namespace

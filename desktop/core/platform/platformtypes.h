// The words every concern of the desktop platform shares: points, sizes, rectangles and colours
// (the overlay module's own types, so the overlay arithmetic and the backends share them without
// conversions) and window ids.
//
// Conventions for every concern interface in this folder and every backend behind it:
// - All methods are called on the UI thread, except where a method says otherwise.
// - Key codes are Windows virtual-key codes (0x41 = A, 0x11 = Ctrl, ...); other backends map theirs.
// - Points and rectangles are in physical screen pixels; a rectangle's right and bottom are exclusive.
// - Text is UTF-16 (std::u16string) here, as everywhere inside the desktop program.
// - Nothing here throws; failures are reported by the return values stated on each method.
// - Later additions to an interface are appended and keep every existing signature.
#pragma once

#include <cstdint>

#include "desktop/overlay/overlay.h"

namespace quillara::desktop {

using overlay::Point;
using overlay::Rect;
using overlay::Rgb;
using overlay::Size;

using WindowId = uint64_t;  // a top-level window of any application; 0 = no window

}  // namespace quillara::desktop

// Accessibility through AT-SPI: the element at a point (in the application that owns the window
// there), the focused element, paragraph text, values, names, extents and the caret.
#pragma once

#include <memory>
#include <optional>

#include "desktop/core/platform/accessibility.h"

namespace quillara::desktop::x11 {

class X11Platform;

class X11Accessibility final : public Accessibility {
public:
    explicit X11Accessibility(X11Platform& platform) : m_platform(platform) {}
    X11Accessibility(const X11Accessibility&) = delete;
    X11Accessibility& operator=(const X11Accessibility&) = delete;

    // Accessibility. createAccessibility() connects to the accessibility bus; false when there is
    // none (no bus, AT-SPI not running). Until then, and after releaseAccessibility(), every query
    // finds nothing.
    bool createAccessibility() override;
    void releaseAccessibility() override { m_connected = false; }
    std::shared_ptr<AccessibleElement> elementAt(Point p) override;
    std::shared_ptr<AccessibleElement> focusedElement() override;
    // The caret of the focused element as a rectangle on the screen; nothing when it has none
    // (DesktopWindows::caretRect on X11).
    std::optional<Rect> caretRect();

private:
    void* applicationOf(long pid);  // AtspiAccessible*, a new reference

    X11Platform& m_platform;
    bool m_connected = false;
};

}  // namespace quillara::desktop::x11

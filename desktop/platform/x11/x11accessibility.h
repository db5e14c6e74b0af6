// Accessibility through AT-SPI: the element at a point (in the application that owns the window
// there), the focused element, paragraph text, values, names, extents and the caret.
#pragma once

#include <memory>
#include <optional>

#include "desktop/core/platform.h"

namespace quillara::desktop::x11 {

class X11Platform;

class AtspiClient {
public:
    // Connects to the accessibility bus; nullptr when there is none (no bus, AT-SPI not running).
    static std::unique_ptr<AtspiClient> create(X11Platform& platform);
    ~AtspiClient();
    AtspiClient(const AtspiClient&) = delete;
    AtspiClient& operator=(const AtspiClient&) = delete;

    std::shared_ptr<AccessibleElement> elementAt(Point p);
    std::shared_ptr<AccessibleElement> focusedElement();
    // The caret of the focused element as a rectangle on the screen; nothing when it has none.
    std::optional<Rect> caretRect();

private:
    explicit AtspiClient(X11Platform& platform) : m_platform(platform) {}
    void* applicationOf(long pid);  // AtspiAccessible*, a new reference

    X11Platform& m_platform;
};

}  // namespace quillara::desktop::x11

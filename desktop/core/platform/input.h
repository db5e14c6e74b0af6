// Keyboard and pointer: their state right now, the system's double-click metrics, and synthetic
// key and mouse events (the agent's Ctrl+C, Ctrl+V and triple-click).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "desktop/core/platform/platformtypes.h"

namespace quillara::desktop {

// One synthetic key event.
struct KeyInput {
    int32_t key = 0;  // key code
    bool up = false;  // key release; otherwise a press
};

// One synthetic mouse button event at the current pointer position.
struct MouseInput {
    enum Button : uint8_t { Left, Right } button = Left;
    bool up = false;
};

class Input {
public:
    virtual ~Input() = default;

    // Asynchronous state of a key or mouse button (0x01 left button, 0x02 right button) right now.
    virtual bool keyDown(int32_t key) = 0;
    // The pointer position right now.
    virtual Point pointer() = 0;
    // The system's double-click time in ms.
    virtual uint32_t doubleClickTime() = 0;
    // The system's double-click rectangle (width, height) in pixels.
    virtual Size doubleClickSize() = 0;
    // Sends the key events in one injection call (injected: the hooks ignore them); returns how
    // many events the system accepted.
    virtual size_t sendKeys(std::span<const KeyInput> keys) = 0;
    // Moves the pointer to `p` (not injected input: a plain cursor move).
    virtual void setPointer(Point p) = 0;
    // Sends the mouse button events at the current pointer position in one injection call; returns
    // how many events the system accepted.
    virtual size_t sendMouse(std::span<const MouseInput> buttons) = 0;
};

}  // namespace quillara::desktop

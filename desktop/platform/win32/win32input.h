// The input concern of the Win32 backend: keys and buttons held, the pointer, and synthetic key
// and mouse input (SendInput).
#pragma once

#include "desktop/platform/win32/win32common.h"

namespace quillara::desktop {

class Win32Input final : public Input {
public:
    bool keyDown(int32_t key) override;
    Point pointer() override;
    uint32_t doubleClickTime() override;
    Size doubleClickSize() override;
    size_t sendKeys(std::span<const KeyInput> keys) override;
    void setPointer(Point p) override;
    size_t sendMouse(std::span<const MouseInput> buttons) override;
};

}  // namespace quillara::desktop

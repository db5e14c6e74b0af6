// Keys, the pointer and synthetic input (win32input.h).
#include <algorithm>
#include <vector>

#include "desktop/platform/win32/win32input.h"

namespace quillara::desktop {

bool Win32Input::keyDown(int32_t key) {
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

Point Win32Input::pointer() {
    POINT p{};
    GetCursorPos(&p);
    return {p.x, p.y};
}

uint32_t Win32Input::doubleClickTime() {
    return GetDoubleClickTime();
}

Size Win32Input::doubleClickSize() {
    return {GetSystemMetrics(SM_CXDOUBLECLK), GetSystemMetrics(SM_CYDOUBLECLK)};
}

size_t Win32Input::sendKeys(std::span<const KeyInput> keys) {
    std::vector<INPUT> inputs(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = static_cast<WORD>(keys[i].key);
        inputs[i].ki.dwFlags = keys[i].up ? KEYEVENTF_KEYUP : 0;
    }
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void Win32Input::setPointer(Point p) {
    SetCursorPos(p.x, p.y);
}

size_t Win32Input::sendMouse(std::span<const MouseInput> buttons) {
    // Each button carries the pointer's position as an absolute move, so that the clicks land
    // where the pointer is now even when the system has not yet applied a SetCursorPos made just
    // before (Wine warps its X pointer asynchronously).
    POINT at{};
    GetCursorPos(&at);
    const int left0 = GetSystemMetrics(SM_XVIRTUALSCREEN), top0 = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = std::max(1, GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1);
    const int height = std::max(1, GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1);
    const LONG dx = static_cast<LONG>((static_cast<long long>(at.x - left0) * 65535 + width / 2) / width);
    const LONG dy = static_cast<LONG>((static_cast<long long>(at.y - top0) * 65535 + height / 2) / height);
    std::vector<INPUT> inputs(buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
        const bool left = buttons[i].button == MouseInput::Left;
        inputs[i].type = INPUT_MOUSE;
        inputs[i].mi.dx = dx;
        inputs[i].mi.dy = dy;
        inputs[i].mi.dwFlags = (buttons[i].up ? (left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP)
                                              : (left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN)) |
                               MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    }
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace quillara::desktop

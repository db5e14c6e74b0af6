/*
 * Maps raw input events to notices for the UI thread, or to an empty HookPost when nothing is to
 * be posted. The only state is one atomic flag, which hookMouse() sets and clearPointerMoved()
 * resets.
 */
#include "desktop/core/hooks.h"

#include <atomic>

namespace quillara::desktop {

namespace {
// 1 while a kMsgMouseMove notice waits in the UI thread's queue.
std::atomic<uint8_t> g_pointerMoved{0};
}  // namespace

bool isModifierKey(int32_t key) {
    return (key >= 0x10 && key <= 0x12) || key == 0x14 || key == 0x5B || key == 0x5C ||
           (key >= 0xA0 && key <= 0xA5);
}

HookPost hookMouse(HookMouse event, Point p, bool injected) {
    if (injected) return {};
    switch (event) {
        case HookMouse::Move:
            // The exchange tests and sets the flag in one step: of two moves before the next
            // clear, the first posts and the second finds 1 and is dropped.
            if (g_pointerMoved.exchange(1) == 0) return {true, kMsgMouseMove, 0, 0};
            return {};
        case HookMouse::LeftDown:
            return {true, kMsgMouseDown, kMouseLeftDown, packPoint(p)};
        case HookMouse::RightDown:
            return {true, kMsgMouseDown, kMouseRightDown, packPoint(p)};
        case HookMouse::MiddleDown:
            return {true, kMsgMouseDown, kMouseMiddleDown, packPoint(p)};
        case HookMouse::LeftUp:
            return {true, kMsgMouseUp, 0, packPoint(p)};
        case HookMouse::Other:
            return {};
    }
    return {};
}

HookPost hookKey(int32_t key, bool commandDown, bool injected) {
    if (injected) return {};
    return {true, kMsgKeyDown, static_cast<uint64_t>(static_cast<uint32_t>(key)), commandDown ? 1 : 0};
}

HookPost recordHookKey(int32_t key, int32_t modifiers) {
    if (isModifierKey(key)) return {};
    return {true, kMsgRecordKey, static_cast<uint64_t>(static_cast<uint32_t>(key)), modifiers};
}

void clearPointerMoved() {
    // With the flag cleared first, a move arriving during the pointer read posts a new notice
    // instead of being lost.
    g_pointerMoved.store(0);
}

}  // namespace quillara::desktop

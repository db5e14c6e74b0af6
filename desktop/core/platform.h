// The desktop platform as the agent sees it: everything the agent needs from the operating system,
// in neutral words, as the sum of one small interface per concern (desktop/core/platform/). Each
// backend (Win32, X11, the fake of the tests) is a thin translation of these calls into OS calls
// and makes no decisions of its own; it implements each concern in a class of its own and joins
// them here, so the backend reads concern by concern.
//
// The conventions that hold for every concern are in desktop/core/platform/platformtypes.h.
#pragma once

#include "desktop/core/platform/accessibility.h"
#include "desktop/core/platform/clipboard.h"
#include "desktop/core/platform/desktopwindows.h"
#include "desktop/core/platform/feedback.h"
#include "desktop/core/platform/input.h"
#include "desktop/core/platform/inputhooks.h"
#include "desktop/core/platform/messageloop.h"
#include "desktop/core/platform/overlaywindows.h"
#include "desktop/core/platform/platformtypes.h"
#include "desktop/core/platform/screencapture.h"
#include "desktop/core/platform/settingsstore.h"
#include "desktop/core/platform/systemhotkeys.h"

namespace quillara::desktop {

// Everything the agent asks of the OS. The agent holds one Platform& and calls each concern's
// methods on it directly; a backend derives from Platform and overrides every concern's methods
// (or, concern by concern, forwards to the class that does the work).
class Platform : public MessageLoop,
                 public SystemHotkeys,
                 public InputHooks,
                 public Input,
                 public DesktopWindows,
                 public Clipboard,
                 public Accessibility,
                 public OverlayWindows,
                 public SettingsStore,
                 public Feedback,
                 public ScreenCapture {
public:
    ~Platform() override = default;
};

}  // namespace quillara::desktop

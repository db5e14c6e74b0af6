// The accessibility concern of the Win32 backend: a UI Automation client (uiaclient.h) for the
// elements at a point and with the focus. Create it on the UI thread after COM is initialised.
#pragma once

#include "desktop/platform/win32/uiaclient.h"
#include "desktop/platform/win32/win32common.h"
#include "desktop/platform/win32/win32handles.h"

namespace quillara::desktop {

class Win32Accessibility final : public Accessibility {
public:
    bool createAccessibility() override;
    void releaseAccessibility() override;
    std::shared_ptr<AccessibleElement> elementAt(Point p) override;
    std::shared_ptr<AccessibleElement> focusedElement() override;

private:
    win32::ComPtr<uia::IUIAutomation> m_automation;  // when created
};

}  // namespace quillara::desktop

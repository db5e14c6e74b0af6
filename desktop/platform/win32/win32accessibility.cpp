// The UI Automation client: elements at a point and with the focus, their parents in the control
// view, and the Text, Value, name, control type and bounds queries the hover flow asks for.
#include "desktop/platform/win32/win32accessibility.h"

namespace quillara::desktop {

namespace {

std::optional<std::u16string> take(BSTR text) {
    if (!text) return std::nullopt;
    std::u16string out(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
    SysFreeString(text);
    return out;
}

class Win32Element final : public AccessibleElement {
public:
    // Shares `automation` and holds `element`.
    Win32Element(win32::ComPtr<uia::IUIAutomation> automation,
                 win32::ComPtr<uia::IUIAutomationElement> element)
        : m_automation(std::move(automation)), m_element(std::move(element)) {}

    std::shared_ptr<AccessibleElement> parent() override {
        win32::ComPtr<uia::IUIAutomationTreeWalker> walker;
        if (FAILED(m_automation->get_ControlViewWalker(walker.put())) || !walker) return nullptr;
        win32::ComPtr<uia::IUIAutomationElement> parent;
        if (FAILED(walker->GetParentElement(m_element.get(), parent.put())) || !parent) return nullptr;
        return std::make_shared<Win32Element>(m_automation, std::move(parent));
    }

    bool sameAs(const AccessibleElement& other) override {
        const auto* o = dynamic_cast<const Win32Element*>(&other);
        BOOL same = FALSE;
        return o && SUCCEEDED(m_automation->CompareElements(m_element.get(), o->m_element.get(), &same)) &&
               same;
    }

    bool hasTextPattern() override {
        win32::ComPtr<IUnknown> pattern;
        return SUCCEEDED(m_element->GetCurrentPattern(uia::kTextPatternId, pattern.put())) && pattern;
    }

    std::optional<std::u16string> paragraphAt(Point point, int32_t maxLength) override {
        win32::ComPtr<uia::IUIAutomationTextPattern> pattern;
        if (FAILED(m_element->GetCurrentPatternAs(uia::kTextPatternId, uia::kIID_IUIAutomationTextPattern,
                                                  pattern.putVoid())) ||
            !pattern)
            return std::nullopt;
        win32::ComPtr<uia::IUIAutomationTextRange> range;
        if (FAILED(pattern->RangeFromPoint({point.x, point.y}, range.put())) || !range ||
            FAILED(range->ExpandToEnclosingUnit(uia::kTextUnitParagraph)))
            return std::nullopt;
        BSTR text = nullptr;
        if (FAILED(range->GetText(maxLength, &text))) return std::nullopt;
        return take(text);
    }

    std::optional<std::u16string> value() override {
        win32::ComPtr<uia::IUIAutomationValuePattern> pattern;
        if (FAILED(m_element->GetCurrentPatternAs(uia::kValuePatternId, uia::kIID_IUIAutomationValuePattern,
                                                  pattern.putVoid())) ||
            !pattern)
            return std::nullopt;
        BSTR text = nullptr;
        if (FAILED(pattern->get_CurrentValue(&text))) return std::nullopt;
        return take(text);
    }

    std::optional<std::u16string> name() override {
        BSTR text = nullptr;
        if (FAILED(m_element->get_CurrentName(&text))) return std::nullopt;
        return take(text);
    }

    bool isPassword() override {
        BOOL password = FALSE;
        return SUCCEEDED(m_element->get_CurrentIsPassword(&password)) && password;
    }

    int32_t controlType() override {
        int type = 0;
        return SUCCEEDED(m_element->get_CurrentControlType(&type)) ? type : 0;
    }

    std::optional<Rect> bounds() override {
        RECT r{};
        if (FAILED(m_element->get_CurrentBoundingRectangle(&r))) return std::nullopt;
        return Rect{r.left, r.top, r.right, r.bottom};
    }

private:
    win32::ComPtr<uia::IUIAutomation> m_automation;
    win32::ComPtr<uia::IUIAutomationElement> m_element;
};

// Calls a method of IUIAutomation2 that takes one DWORD, by its vtable index.
void callDword(IUnknown* object, int index, DWORD value) {
    using Fn = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, DWORD);
    auto** vtable = *reinterpret_cast<void***>(object);
    reinterpret_cast<Fn>(vtable[index])(object, value);
}

}  // namespace

bool Win32Accessibility::createAccessibility() {
    if (m_automation) return true;
    win32::ComPtr<uia::IUIAutomation> automation;
    if (FAILED(CoCreateInstance(uia::kCLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                uia::kIID_IUIAutomation, automation.putVoid())) ||
        !automation)
        return false;
    win32::ComPtr<IUnknown> automation2;
    if (SUCCEEDED(automation->QueryInterface(uia::kIID_IUIAutomation2, automation2.putVoid())) &&
        automation2) {
        callDword(automation2.get(), uia::kPutConnectionTimeout, 1000);
        callDword(automation2.get(), uia::kPutTransactionTimeout, 1000);
    }
    m_automation = std::move(automation);
    return true;
}

void Win32Accessibility::releaseAccessibility() {
    m_automation.reset();
}

std::shared_ptr<AccessibleElement> Win32Accessibility::elementAt(Point p) {
    if (!m_automation) return nullptr;
    win32::ComPtr<uia::IUIAutomationElement> element;
    if (FAILED(m_automation->ElementFromPoint({p.x, p.y}, element.put())) || !element) return nullptr;
    return std::make_shared<Win32Element>(m_automation, std::move(element));
}

std::shared_ptr<AccessibleElement> Win32Accessibility::focusedElement() {
    if (!m_automation) return nullptr;
    win32::ComPtr<uia::IUIAutomationElement> element;
    if (FAILED(m_automation->GetFocusedElement(element.put())) || !element) return nullptr;
    return std::make_shared<Win32Element>(m_automation, std::move(element));
}

}  // namespace quillara::desktop

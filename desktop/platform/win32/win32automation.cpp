// The UI Automation client: elements at a point and with the focus, their parents in the control
// view, and the Text, Value, name, control type and bounds queries the hover flow asks for.
#include "desktop/platform/win32/uiaclient.h"
#include "desktop/platform/win32/win32state.h"

namespace quillara::desktop {

namespace {

template <class T>
void release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

std::optional<std::u16string> take(BSTR text) {
    if (!text) return std::nullopt;
    std::u16string out(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
    SysFreeString(text);
    return out;
}

class Win32Element final : public AccessibleElement {
public:
    // Takes over one reference of `element` and adds one to `automation`.
    Win32Element(uia::IUIAutomation* automation, uia::IUIAutomationElement* element)
        : m_automation(automation), m_element(element) {
        m_automation->AddRef();
    }
    ~Win32Element() override {
        release(m_element);
        release(m_automation);
    }

    std::shared_ptr<AccessibleElement> parent() override {
        uia::IUIAutomationTreeWalker* walker = nullptr;
        if (FAILED(m_automation->get_ControlViewWalker(&walker)) || !walker) return nullptr;
        uia::IUIAutomationElement* parent = nullptr;
        const HRESULT hr = walker->GetParentElement(m_element, &parent);
        walker->Release();
        if (FAILED(hr) || !parent) return nullptr;
        return std::make_shared<Win32Element>(m_automation, parent);
    }

    bool sameAs(const AccessibleElement& other) override {
        const auto* o = dynamic_cast<const Win32Element*>(&other);
        BOOL same = FALSE;
        return o && SUCCEEDED(m_automation->CompareElements(m_element, o->m_element, &same)) && same;
    }

    bool hasTextPattern() override {
        IUnknown* pattern = nullptr;
        const bool has = SUCCEEDED(m_element->GetCurrentPattern(uia::kTextPatternId, &pattern)) && pattern;
        release(pattern);
        return has;
    }

    std::optional<std::u16string> paragraphAt(Point point, int32_t maxLength) override {
        uia::IUIAutomationTextPattern* pattern = nullptr;
        if (FAILED(m_element->GetCurrentPatternAs(uia::kTextPatternId, uia::kIID_IUIAutomationTextPattern,
                                                  reinterpret_cast<void**>(&pattern))) ||
            !pattern)
            return std::nullopt;
        uia::IUIAutomationTextRange* range = nullptr;
        std::optional<std::u16string> out;
        if (SUCCEEDED(pattern->RangeFromPoint({point.x, point.y}, &range)) && range &&
            SUCCEEDED(range->ExpandToEnclosingUnit(uia::kTextUnitParagraph))) {
            BSTR text = nullptr;
            if (SUCCEEDED(range->GetText(maxLength, &text))) out = take(text);
        }
        release(range);
        release(pattern);
        return out;
    }

    std::optional<std::u16string> value() override {
        uia::IUIAutomationValuePattern* pattern = nullptr;
        if (FAILED(m_element->GetCurrentPatternAs(uia::kValuePatternId, uia::kIID_IUIAutomationValuePattern,
                                                  reinterpret_cast<void**>(&pattern))) ||
            !pattern)
            return std::nullopt;
        BSTR text = nullptr;
        std::optional<std::u16string> out;
        if (SUCCEEDED(pattern->get_CurrentValue(&text))) out = take(text);
        release(pattern);
        return out;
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
    uia::IUIAutomation* m_automation;
    uia::IUIAutomationElement* m_element;
};

uia::IUIAutomation* client(IUnknown* automation) { return static_cast<uia::IUIAutomation*>(automation); }

// Calls a method of IUIAutomation2 that takes one DWORD, by its vtable index.
void callDword(IUnknown* object, int index, DWORD value) {
    using Fn = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, DWORD);
    auto** vtable = *reinterpret_cast<void***>(object);
    reinterpret_cast<Fn>(vtable[index])(object, value);
}

}  // namespace

bool Win32Platform::createAccessibility() {
    if (m->automation) return true;
    void* automation = nullptr;
    if (FAILED(CoCreateInstance(uia::kCLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, uia::kIID_IUIAutomation,
                                &automation)) ||
        !automation)
        return false;
    m->automation = static_cast<IUnknown*>(automation);
    IUnknown* automation2 = nullptr;
    if (SUCCEEDED(m->automation->QueryInterface(uia::kIID_IUIAutomation2, reinterpret_cast<void**>(&automation2))) &&
        automation2) {
        callDword(automation2, uia::kPutConnectionTimeout, 1000);
        callDword(automation2, uia::kPutTransactionTimeout, 1000);
        automation2->Release();
    }
    return true;
}

void Win32Platform::releaseAccessibility() { release(m->automation); }

std::shared_ptr<AccessibleElement> Win32Platform::elementAt(Point p) {
    if (!m->automation) return nullptr;
    uia::IUIAutomationElement* element = nullptr;
    if (FAILED(client(m->automation)->ElementFromPoint({p.x, p.y}, &element)) || !element) return nullptr;
    return std::make_shared<Win32Element>(client(m->automation), element);
}

std::shared_ptr<AccessibleElement> Win32Platform::focusedElement() {
    if (!m->automation) return nullptr;
    uia::IUIAutomationElement* element = nullptr;
    if (FAILED(client(m->automation)->GetFocusedElement(&element)) || !element) return nullptr;
    return std::make_shared<Win32Element>(client(m->automation), element);
}

}  // namespace quillara::desktop

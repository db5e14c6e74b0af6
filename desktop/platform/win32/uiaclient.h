// The few UI Automation client interfaces the backend uses. MinGW-w64 10's uiautomationclient.h
// declares none of them, so they are declared here: each interface lists its methods in the order
// of the system's vtable, with `reserved` slots for the ones the backend never calls.
#pragma once

#include <objbase.h>
#include <oleauto.h>

namespace quillara::desktop::uia {

struct IUIAutomationElement;
struct IUIAutomationTreeWalker;
struct IUIAutomationTextRange;

#define QUILLARA_UIA_RESERVED(n) virtual HRESULT STDMETHODCALLTYPE reserved##n() = 0

// {d22108aa-8ac5-49a5-837b-37bbb3d7591e}
struct IUIAutomationElement : IUnknown {
    QUILLARA_UIA_RESERVED(0);   // SetFocus
    QUILLARA_UIA_RESERVED(1);   // GetRuntimeId
    QUILLARA_UIA_RESERVED(2);   // FindFirst
    QUILLARA_UIA_RESERVED(3);   // FindAll
    QUILLARA_UIA_RESERVED(4);   // FindFirstBuildCache
    QUILLARA_UIA_RESERVED(5);   // FindAllBuildCache
    QUILLARA_UIA_RESERVED(6);   // BuildUpdatedCache
    QUILLARA_UIA_RESERVED(7);   // GetCurrentPropertyValue
    QUILLARA_UIA_RESERVED(8);   // GetCurrentPropertyValueEx
    QUILLARA_UIA_RESERVED(9);   // GetCachedPropertyValue
    QUILLARA_UIA_RESERVED(10);  // GetCachedPropertyValueEx
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(int patternId, REFIID riid, void** pattern) = 0;
    QUILLARA_UIA_RESERVED(11);  // GetCachedPatternAs
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(int patternId, IUnknown** pattern) = 0;
    QUILLARA_UIA_RESERVED(12);  // GetCachedPattern
    QUILLARA_UIA_RESERVED(13);  // GetCachedParent
    QUILLARA_UIA_RESERVED(14);  // GetCachedChildren
    QUILLARA_UIA_RESERVED(15);  // get_CurrentProcessId
    virtual HRESULT STDMETHODCALLTYPE get_CurrentControlType(int* type) = 0;
    QUILLARA_UIA_RESERVED(16);  // get_CurrentLocalizedControlType
    virtual HRESULT STDMETHODCALLTYPE get_CurrentName(BSTR* name) = 0;
    QUILLARA_UIA_RESERVED(17);  // get_CurrentAcceleratorKey
    QUILLARA_UIA_RESERVED(18);  // get_CurrentAccessKey
    QUILLARA_UIA_RESERVED(19);  // get_CurrentHasKeyboardFocus
    QUILLARA_UIA_RESERVED(20);  // get_CurrentIsKeyboardFocusable
    QUILLARA_UIA_RESERVED(21);  // get_CurrentIsEnabled
    QUILLARA_UIA_RESERVED(22);  // get_CurrentAutomationId
    QUILLARA_UIA_RESERVED(23);  // get_CurrentClassName
    QUILLARA_UIA_RESERVED(24);  // get_CurrentHelpText
    QUILLARA_UIA_RESERVED(25);  // get_CurrentCulture
    QUILLARA_UIA_RESERVED(26);  // get_CurrentIsControlElement
    QUILLARA_UIA_RESERVED(27);  // get_CurrentIsContentElement
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsPassword(BOOL* password) = 0;
    QUILLARA_UIA_RESERVED(29);  // get_CurrentNativeWindowHandle
    QUILLARA_UIA_RESERVED(30);  // get_CurrentItemType
    QUILLARA_UIA_RESERVED(31);  // get_CurrentIsOffscreen
    QUILLARA_UIA_RESERVED(32);  // get_CurrentOrientation
    QUILLARA_UIA_RESERVED(33);  // get_CurrentFrameworkId
    QUILLARA_UIA_RESERVED(34);  // get_CurrentIsRequiredForForm
    QUILLARA_UIA_RESERVED(35);  // get_CurrentItemStatus
    virtual HRESULT STDMETHODCALLTYPE get_CurrentBoundingRectangle(RECT* rect) = 0;
};

// {30cbe57d-d9d0-452a-ab13-7ac5ac4825ee}
struct IUIAutomation : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CompareElements(IUIAutomationElement* a, IUIAutomationElement* b,
                                                      BOOL* same) = 0;
    QUILLARA_UIA_RESERVED(0);  // CompareRuntimeIds
    QUILLARA_UIA_RESERVED(1);  // GetRootElement
    QUILLARA_UIA_RESERVED(2);  // ElementFromHandle
    virtual HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT point, IUIAutomationElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(IUIAutomationElement** element) = 0;
    QUILLARA_UIA_RESERVED(3);  // GetRootElementBuildCache
    QUILLARA_UIA_RESERVED(4);  // ElementFromHandleBuildCache
    QUILLARA_UIA_RESERVED(5);  // ElementFromPointBuildCache
    QUILLARA_UIA_RESERVED(6);  // GetFocusedElementBuildCache
    QUILLARA_UIA_RESERVED(7);  // CreateTreeWalker
    virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker(IUIAutomationTreeWalker** walker) = 0;
    // The rest of the interface is never called; IUIAutomation2 is reached by QueryInterface.
};

// {34723aff-0c9d-49d0-9896-7ab52df8cd8a}: only its time-out setters are used. Its methods follow
// the whole of IUIAutomation's 55 (get/put AutoSetFocus, get/put ConnectionTimeout, get/put
// TransactionTimeout), so they are called through the vtable by index.
constexpr int kIUIAutomationMethods = 3 + 55;  // IUnknown + IUIAutomation
constexpr int kPutConnectionTimeout = kIUIAutomationMethods + 3;
constexpr int kPutTransactionTimeout = kIUIAutomationMethods + 5;

// {4042c624-389c-4afc-a630-9df854a541fc}
struct IUIAutomationTreeWalker : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetParentElement(IUIAutomationElement* element,
                                                       IUIAutomationElement** parent) = 0;
};

// {32eba289-3583-42c9-9c59-3b6d9a1e9b6a}
struct IUIAutomationTextPattern : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(POINT point, IUIAutomationTextRange** range) = 0;
};

// {a543cc6a-f4ae-494b-8239-c814481187a8}
struct IUIAutomationTextRange : IUnknown {
    QUILLARA_UIA_RESERVED(0);  // Clone
    QUILLARA_UIA_RESERVED(1);  // Compare
    QUILLARA_UIA_RESERVED(2);  // CompareEndpoints
    virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(int textUnit) = 0;
    QUILLARA_UIA_RESERVED(3);  // FindAttribute
    QUILLARA_UIA_RESERVED(4);  // FindText
    QUILLARA_UIA_RESERVED(5);  // GetAttributeValue
    QUILLARA_UIA_RESERVED(6);  // GetBoundingRectangles
    QUILLARA_UIA_RESERVED(7);  // GetEnclosingElement
    virtual HRESULT STDMETHODCALLTYPE GetText(int maxLength, BSTR* text) = 0;
};

// {a94cd8b1-0844-4cd6-9d2d-640537ab39e9}
struct IUIAutomationValuePattern : IUnknown {
    QUILLARA_UIA_RESERVED(0);  // SetValue
    virtual HRESULT STDMETHODCALLTYPE get_CurrentValue(BSTR* value) = 0;
};

#undef QUILLARA_UIA_RESERVED

inline constexpr CLSID kCLSID_CUIAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
inline constexpr IID kIID_IUIAutomation = {
    0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
inline constexpr IID kIID_IUIAutomation2 = {
    0x34723aff, 0x0c9d, 0x49d0, {0x98, 0x96, 0x7a, 0xb5, 0x2d, 0xf8, 0xcd, 0x8a}};
inline constexpr IID kIID_IUIAutomationTextPattern = {
    0x32eba289, 0x3583, 0x42c9, {0x9c, 0x59, 0x3b, 0x6d, 0x9a, 0x1e, 0x9b, 0x6a}};
inline constexpr IID kIID_IUIAutomationValuePattern = {
    0xa94cd8b1, 0x0844, 0x4cd6, {0x9d, 0x2d, 0x64, 0x05, 0x37, 0xab, 0x39, 0xe9}};

constexpr int kTextPatternId = 10014;
constexpr int kValuePatternId = 10002;
constexpr int kTextUnitParagraph = 4;

}  // namespace quillara::desktop::uia

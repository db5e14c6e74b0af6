// The accessibility client: UI elements of other applications, read at a point or at the focus.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "desktop/core/platform/platformtypes.h"

namespace quillara::desktop {

// One UI element of another application, as the accessibility client reports it. Backends hand
// them out from elementAt()/focusedElement(); the agent drops them after each query.
class AccessibleElement {
public:
    virtual ~AccessibleElement() = default;
    // The element's parent in the control view; nullptr at the root or when the walk fails.
    virtual std::shared_ptr<AccessibleElement> parent() = 0;
    // True when the platform reports `other` to be this same element; false also on failure.
    virtual bool sameAs(const AccessibleElement& other) = 0;
    // True when the element offers the text pattern (a document-like text provider).
    virtual bool hasTextPattern() = 0;
    // Text pattern: the text of the paragraph that contains `point`, at most `maxLength` code units;
    // nothing when the element has no text pattern or the range cannot be had or read.
    virtual std::optional<std::u16string> paragraphAt(Point point, int32_t maxLength) = 0;
    // Value pattern: the current value; nothing when the element has no value pattern or it fails.
    virtual std::optional<std::u16string> value() = 0;
    // The current name; nothing when it cannot be read.
    virtual std::optional<std::u16string> name() = 0;
    // True when the platform reports the element to be a password field; false also on failure.
    virtual bool isPassword() { return false; }
    // The control type id (Win32 numbering: 50020 = Text, 50004 = Edit, ...); 0 when unknown.
    virtual int32_t controlType() = 0;
    // Bounding rectangle in screen pixels; nothing when it cannot be read.
    virtual std::optional<Rect> bounds() = 0;
};

class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Creates the accessibility client (connection and transaction time-outs of 1000 ms where the
    // platform has them); false when accessibility is unavailable. Called once, when the agent is built.
    virtual bool createAccessibility() = 0;
    // Releases the accessibility client; fine when it was never created.
    virtual void releaseAccessibility() = 0;
    // The element at a screen point; nullptr when there is none or the query fails (or no client).
    virtual std::shared_ptr<AccessibleElement> elementAt(Point p) = 0;
    // The element with the keyboard focus; nullptr when there is none or the query fails.
    virtual std::shared_ptr<AccessibleElement> focusedElement() = 0;
};

}  // namespace quillara::desktop

/*
 * Finds the element of another application that lies under a point, has the keyboard focus or
 * holds the caret, using AT-SPI. createAccessibility() has to succeed first, because elementAt()
 * and focusedElement() return nothing until it has set m_connected. Both get a window from
 * m_platform, match its process id to an accessible application and walk down that application's
 * tree. The element found is wrapped in an AtspiElement, which owns one reference and asks the
 * application again whenever a property is read, so answers can change or fail between calls.
 */
#include "desktop/platform/x11/x11accessibility.h"

#include <QtGlobal>

#include <atspi/atspi.h>

#include <unistd.h>
#include <cstring>

#include "desktop/core/text.h"
#include "desktop/platform/x11/x11platform.h"

namespace quillara::desktop::x11 {

namespace {

// Every call to another application waits at most this long (a hung application must not hang us).
constexpr int kCallTimeoutMs = 1000;
constexpr int kMaxNodes = 400;  // elements visited while looking for the focused one

// Win32 control type ids the agent knows.
constexpr int32_t kControlEdit = 50004, kControlText = 50020, kControlDocument = 50030;

// Takes ownership of the string and frees it. Null gives an empty text, so callers that must tell
// failure from empty check before calling.
std::u16string fromGchar(gchar* text) {
    std::u16string out = text ? fromUtf8(text) : std::u16string();
    g_free(text);
    return out;
}

template <typename T>
struct Unref {
    void operator()(T* p) const {
        if (p) g_object_unref(p);
    }
};
// Holds a reference that libatspi handed over and drops it on every return path. Plain structs
// such as AtspiRect are not GObjects and are released with g_free instead.
template <typename T>
using Ref = std::unique_ptr<T, Unref<T>>;

// A state set that cannot be fetched counts as the state being absent.
bool hasState(AtspiAccessible* a, AtspiStateType state) {
    Ref<AtspiStateSet> set(atspi_accessible_get_state_set(a));
    return set && atspi_state_set_contains(set.get(), state);
}

// The pointer passed in must not be null, since the destructor releases it unconditionally, and
// the caller must not release it afterwards.
class AtspiElement : public AccessibleElement {
public:
    explicit AtspiElement(AtspiAccessible* a) : m_a(a) {}  // takes the reference
    ~AtspiElement() override { g_object_unref(m_a); }
    AtspiAccessible* raw() const { return m_a; }

    std::shared_ptr<AccessibleElement> parent() override {
        GError* error = nullptr;
        AtspiAccessible* p = atspi_accessible_get_parent(m_a, &error);
        g_clear_error(&error);
        if (!p) return nullptr;
        // The desktop frame is the root above all applications. Stopping here makes the
        // application the topmost parent a caller can reach.
        if (atspi_accessible_get_role(p, nullptr) == ATSPI_ROLE_DESKTOP_FRAME) {
            g_object_unref(p);
            return nullptr;
        }
        return std::make_shared<AtspiElement>(p);
    }

    bool sameAs(const AccessibleElement& other) override {
        const auto* o = dynamic_cast<const AtspiElement*>(&other);
        if (!o) return false;
        if (o->m_a == m_a) return true;
        // The same remote element can be represented by different local objects, so equal pointers
        // are only the quick case. An object path is unique just within its application, which is
        // why both are compared.
        const AtspiObject& x = m_a->parent;
        const AtspiObject& y = o->m_a->parent;
        return x.app == y.app && x.path && y.path && std::strcmp(x.path, y.path) == 0;
    }

    bool hasTextPattern() override {
        Ref<AtspiText> text(atspi_accessible_get_text_iface(m_a));
        if (!text) return false;
        const AtspiRole role = atspi_accessible_get_role(m_a, nullptr);
        // Documents and multi-line text offer paragraphs; labels and one-line fields do not.
        return role == ATSPI_ROLE_DOCUMENT_FRAME || role == ATSPI_ROLE_DOCUMENT_TEXT ||
               role == ATSPI_ROLE_DOCUMENT_WEB || role == ATSPI_ROLE_PARAGRAPH ||
               (role != ATSPI_ROLE_LABEL && hasState(m_a, ATSPI_STATE_MULTI_LINE));
    }

    std::optional<std::u16string> paragraphAt(Point point, int32_t maxLength) override {
        Ref<AtspiText> text(atspi_accessible_get_text_iface(m_a));
        if (!text) return std::nullopt;
        GError* error = nullptr;
        // Works in two steps: the screen point becomes a character offset, then the paragraph
        // around that offset is fetched. A negative offset means there is no character at the
        // point.
        const gint offset =
            atspi_text_get_offset_at_point(text.get(), point.x, point.y, ATSPI_COORD_TYPE_SCREEN, &error);
        if (error || offset < 0) {
            g_clear_error(&error);
            return std::nullopt;
        }
        AtspiTextRange* range =
            atspi_text_get_string_at_offset(text.get(), offset, ATSPI_TEXT_GRANULARITY_PARAGRAPH, &error);
        if (error || !range) {
            g_clear_error(&error);
            return std::nullopt;
        }
        std::u16string out = fromUtf8(range->content ? range->content : "");
        g_free(range->content);
        g_free(range);
        // The limit counts UTF-16 units: with a maxLength of 5, "paragraph" becomes "parag".
        if (out.size() > static_cast<size_t>(maxLength)) out.resize(static_cast<size_t>(maxLength));
        return out;
    }

    std::optional<std::u16string> value() override {
        // One-line entry fields hold their content as text; sliders and spin boxes as a number.
        const AtspiRole role = atspi_accessible_get_role(m_a, nullptr);
        if (role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_PASSWORD_TEXT ||
            (role == ATSPI_ROLE_TEXT && hasState(m_a, ATSPI_STATE_SINGLE_LINE))) {
            // A password field enters this branch only to be refused here, before its text is
            // requested. Left out of the condition above, it would go on to the value interface
            // below.
            if (role == ATSPI_ROLE_PASSWORD_TEXT) return std::nullopt;
            Ref<AtspiText> text(atspi_accessible_get_text_iface(m_a));
            if (!text) return std::nullopt;
            GError* error = nullptr;
            // An end offset of -1 stands for the end of the text.
            gchar* content = atspi_text_get_text(text.get(), 0, -1, &error);
            if (error) {
                g_clear_error(&error);
                return std::nullopt;
            }
            return fromGchar(content);
        }
        // Other roles, multi-line text among them, have a value only if they offer the value
        // interface.
        Ref<AtspiValue> v(atspi_accessible_get_value_iface(m_a));
        if (!v) return std::nullopt;
        GError* error = nullptr;
        gchar* text = atspi_value_get_text(v.get(), &error);
        g_clear_error(&error);
        if (!text) return std::nullopt;
        return fromGchar(text);
    }

    std::optional<std::u16string> name() override {
        GError* error = nullptr;
        gchar* name = atspi_accessible_get_name(m_a, &error);
        // A failed call gives no value, while an element that simply has no name gives an empty
        // string.
        if (error) {
            g_clear_error(&error);
            g_free(name);
            return std::nullopt;
        }
        return fromGchar(name);
    }

    bool isPassword() override { return atspi_accessible_get_role(m_a, nullptr) == ATSPI_ROLE_PASSWORD_TEXT; }

    // Password fields share the edit type with ordinary ones, so isPassword() is needed to tell
    // them apart. Roles without a counterpart give 0.
    int32_t controlType() override {
        switch (atspi_accessible_get_role(m_a, nullptr)) {
            case ATSPI_ROLE_LABEL:
            case ATSPI_ROLE_STATIC:
            case ATSPI_ROLE_CAPTION:
                return kControlText;
            case ATSPI_ROLE_ENTRY:
            case ATSPI_ROLE_TEXT:
            case ATSPI_ROLE_PASSWORD_TEXT:
                return kControlEdit;
            case ATSPI_ROLE_DOCUMENT_FRAME:
            case ATSPI_ROLE_DOCUMENT_TEXT:
            case ATSPI_ROLE_DOCUMENT_WEB:
                return kControlDocument;
            default:
                return 0;
        }
    }

    std::optional<Rect> bounds() override {
        Ref<AtspiComponent> c(atspi_accessible_get_component_iface(m_a));
        if (!c) return std::nullopt;
        GError* error = nullptr;
        AtspiRect* r = atspi_component_get_extents(c.get(), ATSPI_COORD_TYPE_SCREEN, &error);
        if (error || !r) {
            g_clear_error(&error);
            return std::nullopt;
        }
        // Rect holds edges, not a size: an element at 10, 20 that is 300 wide and 40 high becomes
        // 10, 20, 310, 60.
        const Rect out{r->x, r->y, r->x + r->width, r->y + r->height};
        g_free(r);
        return out;
    }

private:
    AtspiAccessible* m_a;
};

// Depth-first search for the element with the keyboard focus under `a`; a new reference or null.
AtspiAccessible* findFocused(AtspiAccessible* a, int& budget) {
    // The budget is shared by reference across the whole recursion, so it limits the elements
    // visited in total and not per branch. Each visit costs calls to the other application.
    if (--budget < 0) return nullptr;
    // Tested before the children, so a focused container is returned without looking inside it.
    // The extra reference is for the caller, because the Ref that holds a child releases its own
    // on return.
    if (hasState(a, ATSPI_STATE_FOCUSED)) return static_cast<AtspiAccessible*>(g_object_ref(a));
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(a, &error);
    if (error) {
        g_clear_error(&error);
        return nullptr;
    }
    for (gint i = 0; i < count && i < 200; ++i) {
        Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(a, i, &error));
        g_clear_error(&error);
        // Skips hidden subtrees, such as background tabs, before they use up any of the budget.
        if (!child || !hasState(child.get(), ATSPI_STATE_SHOWING)) continue;
        if (AtspiAccessible* found = findFocused(child.get(), budget)) return found;
    }
    return nullptr;
}

}  // namespace

bool X11Accessibility::createAccessibility() {
    // Without a session bus there is no accessibility bus either; libatspi would only complain.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS"))
        return false;
    if (atspi_init() > 1) return false;  // 0: started, 1: already running
    // The second value is the grace period for applications that have just started; with both
    // equal, they get no extra time.
    atspi_set_timeout(kCallTimeoutMs, kCallTimeoutMs);
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return false;
    GError* error = nullptr;
    atspi_accessible_get_child_count(desktop.get(), &error);
    if (error) {
        g_clear_error(&error);
        return false;  // the registry does not answer: no accessibility bus
    }
    m_connected = true;
    return true;
}

// Returns a new reference that the caller has to release; both callers put it into a Ref at once.
// A pid of 0 or less, as for a window without a known process, matches no application.
void* X11Accessibility::applicationOf(long pid) {
    if (pid <= 0) return nullptr;
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return nullptr;
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(desktop.get(), &error);
    g_clear_error(&error);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop.get(), i, &error);
        g_clear_error(&error);
        if (!app) continue;
        const guint appPid = atspi_accessible_get_process_id(app, &error);
        g_clear_error(&error);
        if (static_cast<long>(appPid) == pid) return app;
        g_object_unref(app);
    }
    return nullptr;
}

std::shared_ptr<AccessibleElement> X11Accessibility::elementAt(Point p) {
    if (!m_connected) return nullptr;
    Ref<AtspiAccessible> app(
        static_cast<AtspiAccessible*>(applicationOf(m_platform.windowPid(m_platform.windowAt(p)))));
    if (!app) return nullptr;
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(app.get(), &error);
    g_clear_error(&error);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* current = atspi_accessible_get_child_at_index(app.get(), i, &error);
        g_clear_error(&error);
        if (!current) continue;
        Ref<AtspiComponent> frame(atspi_accessible_get_component_iface(current));
        // Picks the first top-level element that is showing and contains the point. The others are
        // released here, since current is a plain pointer that no Ref guards.
        if (!frame || !hasState(current, ATSPI_STATE_SHOWING) ||
            !atspi_component_contains(frame.get(), p.x, p.y, ATSPI_COORD_TYPE_SCREEN, &error)) {
            g_clear_error(&error);
            g_object_unref(current);
            continue;
        }
        // Down to the deepest element that holds the point.
        for (int depth = 0; depth < 32; ++depth) {
            Ref<AtspiComponent> c(atspi_accessible_get_component_iface(current));
            if (!c) break;
            AtspiAccessible* child =
                atspi_component_get_accessible_at_point(c.get(), p.x, p.y, ATSPI_COORD_TYPE_SCREEN, &error);
            g_clear_error(&error);
            if (!child) break;
            // An element may name itself as the one at the point. That ends the descent, and the
            // second reference to it has to be dropped.
            if (child == current) {
                g_object_unref(child);
                break;
            }
            // Ownership moves down one level: the parent is released and the child kept, so just
            // one reference is left for the AtspiElement created after the loop.
            g_object_unref(current);
            current = child;
        }
        return std::make_shared<AtspiElement>(current);
    }
    return nullptr;
}

// Searches only the application of the foreground window, so an element that a background
// application still marks as focused is not picked up.
std::shared_ptr<AccessibleElement> X11Accessibility::focusedElement() {
    if (!m_connected) return nullptr;
    Ref<AtspiAccessible> app(
        static_cast<AtspiAccessible*>(applicationOf(m_platform.windowPid(m_platform.foregroundWindow()))));
    if (!app) return nullptr;
    int budget = kMaxNodes;
    if (AtspiAccessible* focused = findFocused(app.get(), budget))
        return std::make_shared<AtspiElement>(focused);
    return nullptr;
}

std::optional<Rect> X11Accessibility::caretRect() {
    // The cast holds because focusedElement() creates nothing but AtspiElement objects; a null
    // result stays null.
    const auto focused = std::static_pointer_cast<AtspiElement>(focusedElement());
    if (!focused) return std::nullopt;
    Ref<AtspiText> text(atspi_accessible_get_text_iface(focused->raw()));
    if (!text) return std::nullopt;
    GError* error = nullptr;
    const gint caret = atspi_text_get_caret_offset(text.get(), &error);
    // A negative offset means the element has text but no caret.
    if (error || caret < 0) {
        g_clear_error(&error);
        return std::nullopt;
    }
    AtspiRect* r = atspi_text_get_character_extents(text.get(), caret, ATSPI_COORD_TYPE_SCREEN, &error);
    if (error || !r) {
        g_clear_error(&error);
        return std::nullopt;
    }
    // The character at the caret can have no width, for example at the end of the text. At least 1
    // pixel keeps the rectangle from being empty: x 50 with width 0 spans 50 to 51.
    const Rect out{r->x, r->y, r->x + std::max(1, r->width), r->y + r->height};
    g_free(r);
    return out;
}

}  // namespace quillara::desktop::x11

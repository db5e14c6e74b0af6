#include "desktop/core/overlaywindow.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "desktop/overlay/overlay.h"

namespace quillara::desktop {

OverlayWindow::OverlayWindow(Platform& platform, OverlayKind kind, std::string role)
    : m_platform(platform), m_kind(kind), m_role(std::move(role)) {
    m_window = m_platform.createOverlay(kind, m_role, this);
}

OverlayWindow::~OverlayWindow() {
    m_platform.destroyOverlay(m_window);
}

int32_t OverlayWindow::scaled(double n) const {
    return overlay::scaled(n, m_scale);
}

void OverlayWindow::setLabel(std::u16string label, std::u16string hint) {
    m_text = std::move(label);
    m_hint = std::move(hint);
}

int32_t OverlayWindow::measure(Point anchor) {
    m_scale = m_platform.dpiScale(anchor);
    if (m_kind == OverlayKind::Button) {
        const int32_t label = m_platform.textExtent(OverlayFont::ButtonLabel, m_scale, m_text, 0).width;
        std::optional<int32_t> hint;
        if (!m_hint.empty()) hint = m_platform.textExtent(OverlayFont::ButtonHint, m_scale, m_hint, 0).width;
        m_size = overlay::measureButton(m_scale, label, hint);
    } else {
        const int32_t textHeight =
            m_platform.textExtent(OverlayFont::BubbleText, m_scale, m_text, overlay::bubbleWrapWidth(m_scale))
                .height;
        m_contentHeight = textHeight;
        m_size = overlay::capBubble(overlay::measureBubble(m_scale, textHeight), m_scale,
                                    m_platform.workArea(anchor));
    }
    return m_size.width;
}

void OverlayWindow::place(Point anchor, bool below) {
    m_position = overlay::place(anchor, below, m_size, m_scale, m_platform.workArea(anchor));
}

void OverlayWindow::render() {
    if (m_size.width < 1 || m_size.height < 1) return;
    const bool button = m_kind == OverlayKind::Button;
    const overlay::Look look{button ? overlay::Kind::Button : overlay::Kind::Bubble, m_scale, m_hovered};
    Bitmap bitmap;
    bitmap.width = m_size.width;
    bitmap.height = m_size.height;
    bitmap.pixels.resize(static_cast<size_t>(m_size.width) * static_cast<size_t>(m_size.height) * 4);
    const overlay::Canvas canvas{bitmap.pixels.data(), bitmap.width, bitmap.height, bitmap.width * 4};
    overlay::fillBackground(canvas, look);
    if (button) {
        m_platform.drawText(bitmap, OverlayFont::ButtonLabel, m_scale, m_drawnText,
                            overlay::buttonLabelRect(m_size, m_scale), overlay::kButtonLabel,
                            TextLayout::SingleLineVCentred);
        if (!m_drawnHint.empty()) {
            const int32_t labelWidth =
                m_platform.textExtent(OverlayFont::ButtonLabel, m_scale, m_drawnText, 0).width;
            m_platform.drawText(bitmap, OverlayFont::ButtonHint, m_scale, m_drawnHint,
                                overlay::buttonHintRect(m_size, m_scale, labelWidth), overlay::kButtonHint,
                                TextLayout::SingleLineVCentred);
        }
    } else {
        renderBubbleText(bitmap);
        if (m_copyable) {
            const Rect glyph = overlay::bubbleCopyGlyphRect(m_size, m_scale);
            if (m_copyHot) overlay::drawCopyHighlight(canvas, glyph, m_scale);
            overlay::drawCopyGlyph(canvas, glyph, m_scale, m_copied);
        }
        overlay::drawScrollBar(canvas, m_scale, m_contentHeight, overlay::bubbleTextViewHeight(m_size, m_scale),
                               m_scroll);
    }
    overlay::render(canvas, look);
    m_platform.showOverlay(m_window, m_position, bitmap);
}

// The bubble's text. When it is all in view it is drawn straight into the bubble; otherwise into a
// strip as tall as the view, shifted up by the scroll offset so that the text is cut at the view's
// edges and not over the bubble's top and bottom margins, and the strip is copied in.
void OverlayWindow::renderBubbleText(Bitmap& bitmap) {
    const Rgb colour = m_pending ? overlay::kBubbleTextPending : overlay::kBubbleTextFinal;
    const Rect rect = overlay::bubbleTextRect(m_size, m_scale);
    const int32_t view = overlay::bubbleTextViewHeight(m_size, m_scale);
    if (m_contentHeight <= view) {
        m_platform.drawText(bitmap, OverlayFont::BubbleText, m_scale, m_drawnText, rect, colour, TextLayout::WordWrap);
        return;
    }
    Bitmap strip;
    strip.width = bitmap.width;
    strip.height = view;
    strip.pixels.resize(static_cast<size_t>(strip.width) * static_cast<size_t>(view) * 4);
    const overlay::Canvas canvas{strip.pixels.data(), strip.width, strip.height, strip.width * 4};
    overlay::fillBackground(canvas, {overlay::Kind::Bubble, m_scale, false});
    m_platform.drawText(strip, OverlayFont::BubbleText, m_scale, m_drawnText,
                        {rect.left, -m_scroll, rect.right, m_contentHeight - m_scroll}, colour, TextLayout::WordWrap);
    const size_t row = static_cast<size_t>(bitmap.width) * 4;
    std::memcpy(bitmap.pixels.data() + static_cast<size_t>(rect.top) * row, strip.pixels.data(),
                strip.pixels.size());
}

int32_t OverlayWindow::maxScroll() const {
    return std::max(0, m_contentHeight - overlay::bubbleTextViewHeight(m_size, m_scale));
}

// One wheel notch moves the text by three lines, as list views do.
void OverlayWindow::scrollBy(int lines) {
    if (m_kind != OverlayKind::Bubble || !m_visible || maxScroll() == 0) return;
    const int32_t line = m_platform.textExtent(OverlayFont::BubbleText, m_scale, u"M", 0).height;
    const int32_t offset = std::clamp(m_scroll + lines * std::max(1, line), 0, maxScroll());
    if (offset == m_scroll) return;
    m_scroll = offset;
    render();
}

// The window reports no positions: the pointer, now, in the bubble's own pixels.
bool OverlayWindow::overCopyControl() {
    const Point p = m_platform.pointer();
    const Rect hit = overlay::bubbleCopyHitRect(m_size, m_scale);
    const int32_t x = p.x - m_position.x, y = p.y - m_position.y;
    return x >= hit.left && x < hit.right && y >= hit.top && y < hit.bottom;
}

void OverlayWindow::showButton(Point anchor, bool below, bool autoHide) {
    m_anchor = anchor;
    m_drawnText = m_text;
    m_drawnHint = m_hint;
    measure(anchor);
    place(anchor, below);
    render();
    m_visible = true;
    m_platform.killOverlayTimer(m_window);
    if (autoHide) m_platform.startOverlayTimer(m_window, kAutoHideMs);
}

void OverlayWindow::showText(const std::u16string& text, Point anchor, bool pending, bool copyable) {
    const bool inPlace = m_visible && anchor == m_anchor;
    if (text != m_text) m_copied = false;
    m_text = text;
    m_drawnText = text;
    m_drawnHint.clear();
    m_pending = pending;
    m_copyable = copyable;
    m_copyHot = m_copyHot && inPlace && copyable;
    m_anchor = anchor;
    measure(anchor);
    m_scroll = inPlace ? std::min(m_scroll, maxScroll()) : 0;
    place(anchor, true);
    render();
    m_visible = true;
    m_platform.killOverlayTimer(m_window);
}

void OverlayWindow::markCopied() {
    if (m_copied || !m_visible || !m_copyable) return;
    m_copied = true;
    render();
}

void OverlayWindow::hide() {
    m_platform.killOverlayTimer(m_window);
    if (m_visible) m_platform.hideOverlay(m_window);
    m_visible = false;
    m_hovered = false;
    m_pressed = false;
    m_copyHot = false;
}

void OverlayWindow::overlayEvent(OverlayEvent event) {
    const bool button = m_kind == OverlayKind::Button;
    switch (event) {
        case OverlayEvent::AutoHide:
            hide();
            break;
        case OverlayEvent::MouseMove:
            if (button && !m_hovered) {
                m_hovered = true;
                m_platform.trackMouseLeave(m_window);
                render();
            } else if (!button && m_copyable && overCopyControl() != m_copyHot) {
                m_copyHot = !m_copyHot;
                if (m_copyHot) m_platform.trackMouseLeave(m_window);
                render();
            }
            break;
        case OverlayEvent::LeftDown:
            m_pressed = true;
            break;
        case OverlayEvent::LeftUp:
            if (m_pressed && button) {
                hide();
                if (m_clickAction) m_clickAction(m_anchor);
            } else if (m_pressed && m_copyable && m_copyAction && overCopyControl()) {
                m_copyAction();
            }
            m_pressed = false;
            break;
        case OverlayEvent::WheelUp:
            scrollBy(-3);
            break;
        case OverlayEvent::WheelDown:
            scrollBy(3);
            break;
        case OverlayEvent::MouseLeave:
            m_pressed = false;
            if (m_hovered || m_copyHot) {
                m_hovered = false;
                m_copyHot = false;
                render();
            }
            break;
    }
}

}  // namespace quillara::desktop

#include "desktop/core/overlaywindow.h"

#include <algorithm>
#include <cmath>

#include "desktop/core/overlayshape.h"

namespace quillara::desktop {

namespace {
constexpr Rgb kButtonFill{39, 64, 122};
constexpr Rgb kButtonFillHovered{51, 82, 150};
constexpr Rgb kButtonLabel{255, 255, 255};
constexpr Rgb kButtonHint{173, 182, 204};
constexpr Rgb kBubbleFill{255, 255, 255};
constexpr Rgb kBubblePending{134, 134, 139};
constexpr Rgb kBubbleFinal{29, 29, 31};
}  // namespace

OverlayWindow::OverlayWindow(Platform& platform, OverlayKind kind, std::string role)
    : m_platform(platform), m_kind(kind), m_role(std::move(role)) {
    m_window = m_platform.createOverlay(kind, m_role, this);
}

OverlayWindow::~OverlayWindow() { m_platform.destroyOverlay(m_window); }

int32_t OverlayWindow::scaled(double n) const { return static_cast<int32_t>(std::lround(n * m_scale)); }

void OverlayWindow::setLabel(std::u16string label, std::u16string hint) {
    m_text = std::move(label);
    m_hint = std::move(hint);
}

int32_t OverlayWindow::measure(Point anchor) {
    m_scale = m_platform.dpiScale(anchor);
    if (m_kind == OverlayKind::Button) {
        int32_t width = scaled(28) + m_platform.textExtent(OverlayFont::ButtonLabel, m_scale, m_text, 0).width;
        if (!m_hint.empty())
            width += scaled(8) + m_platform.textExtent(OverlayFont::ButtonHint, m_scale, m_hint, 0).width;
        m_size = {width, scaled(28)};
    } else {
        const int32_t textHeight =
            m_platform.textExtent(OverlayFont::BubbleText, m_scale, m_text, scaled(316)).height;
        m_size = {scaled(360), std::max(scaled(42), scaled(24) + textHeight)};
    }
    return m_size.width;
}

void OverlayWindow::place(Point anchor, bool below) {
    int32_t x = anchor.x + scaled(8);
    int32_t y = below ? anchor.y + scaled(12) : anchor.y - m_size.height - scaled(6);
    if (const auto work = m_platform.workArea(anchor)) {
        x = std::max(x, work->left + scaled(4));
        x = std::min(x, work->right - scaled(4) - m_size.width);
        if (y + m_size.height > work->bottom - scaled(4)) y = anchor.y - m_size.height - scaled(16);
        if (y < work->top + scaled(4)) y = anchor.y + scaled(12);
    }
    m_position = {x, y};
}

void OverlayWindow::render() {
    if (m_size.width < 1 || m_size.height < 1) return;
    const bool button = m_kind == OverlayKind::Button;
    Bitmap bitmap = makeFilledBitmap(m_size.width, m_size.height,
                                     button ? (m_hovered ? kButtonFillHovered : kButtonFill) : kBubbleFill);
    if (button) {
        m_platform.drawText(bitmap, OverlayFont::ButtonLabel, m_scale, m_text,
                            {scaled(14), 0, m_size.width, m_size.height}, kButtonLabel,
                            TextLayout::SingleLineVCentred);
        if (!m_hint.empty()) {
            const int32_t labelWidth = m_platform.textExtent(OverlayFont::ButtonLabel, m_scale, m_text, 0).width;
            m_platform.drawText(bitmap, OverlayFont::ButtonHint, m_scale, m_hint,
                                {scaled(14) + labelWidth + scaled(8), 0, m_size.width, m_size.height},
                                kButtonHint, TextLayout::SingleLineVCentred);
        }
    } else {
        m_platform.drawText(bitmap, OverlayFont::BubbleText, m_scale, m_text,
                            {scaled(28), scaled(12), m_size.width - scaled(16), m_size.height},
                            m_pending ? kBubblePending : kBubbleFinal, TextLayout::WordWrap);
    }
    shapeOverlay(bitmap, button, static_cast<float>(m_scale));
    m_platform.showOverlay(m_window, m_position, bitmap);
}

void OverlayWindow::showButton(Point anchor, bool below, bool autoHide) {
    m_anchor = anchor;
    measure(anchor);
    place(anchor, below);
    render();
    m_visible = true;
    m_platform.killOverlayTimer(m_window);
    if (autoHide) m_platform.startOverlayTimer(m_window, kAutoHideMs);
}

void OverlayWindow::showText(const std::u16string& text, Point anchor, bool pending) {
    m_text = text;
    m_pending = pending;
    m_anchor = anchor;
    measure(anchor);
    place(anchor, true);
    render();
    m_visible = true;
    m_platform.killOverlayTimer(m_window);
}

void OverlayWindow::hide() {
    m_platform.killOverlayTimer(m_window);
    if (m_visible) m_platform.hideOverlay(m_window);
    m_visible = false;
    m_hovered = false;
    m_pressed = false;
}

void OverlayWindow::overlayEvent(OverlayEvent event) {
    const bool button = m_kind == OverlayKind::Button;
    switch (event) {
        case OverlayEvent::AutoHide: hide(); break;
        case OverlayEvent::MouseMove:
            if (button && !m_hovered) {
                m_hovered = true;
                m_platform.trackMouseLeave(m_window);
                render();
            }
            break;
        case OverlayEvent::LeftDown: m_pressed = true; break;
        case OverlayEvent::LeftUp:
            if (m_pressed && button) {
                hide();
                if (m_clickAction) m_clickAction(m_anchor);
            }
            m_pressed = false;
            break;
        case OverlayEvent::MouseLeave:
            m_pressed = false;
            if (m_hovered) {
                m_hovered = false;
                render();
            }
            break;
    }
}

}  // namespace quillara::desktop

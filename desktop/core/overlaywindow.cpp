/*
 * Runs one overlay, either a clickable button or a scrollable text bubble, on top of a platform
 * window. Showing it goes through measure(), place() and render() in that order, since each uses
 * the scale, size or position set before it. Events from the platform come back through
 * overlayEvent(), which changes the hover, press or scroll state and repaints with the size and
 * position already stored. Clicks leave through the two action callbacks, and hide() ends the
 * interaction state but keeps the texts and the anchor.
 */
#include "desktop/core/overlaywindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "desktop/overlay/overlay.h"

namespace quillara::desktop {

namespace {
// The recognised text above a translation: darker than a pending text, lighter than the final one.
constexpr Rgb kRecognizedText{88, 88, 94};
}  // namespace

OverlayWindow::OverlayWindow(Platform& platform, OverlayKind kind, std::string role)
    : m_platform(platform), m_kind(kind), m_role(std::move(role)) {
    // Passes m_role, not `role`, which has been moved from by now.
    m_window = m_platform.createOverlay(kind, m_role, this);
}

OverlayWindow::~OverlayWindow() {
    m_platform.destroyOverlay(m_window);
}

int32_t OverlayWindow::scaled(double n) const {
    return overlay::scaled(n, m_scale);
}

// Only stores the texts. A button on screen keeps painting m_drawnText and m_drawnHint, the copies
// its size was measured for, until showButton() takes the new ones.
void OverlayWindow::setLabel(std::u16string label, std::u16string hint) {
    m_text = std::move(label);
    m_hint = std::move(hint);
}

// Sets the scale first, because everything after it, recognizedBlock() included, works in scaled
// pixels. The hint stays nullopt when empty, so the button is measured without one.
int32_t OverlayWindow::measure(Point anchor) {
    m_scale = m_platform.dpiScale(anchor);
    if (m_kind == OverlayKind::Button) {
        const int32_t label = m_platform.textExtent(OverlayFont::ButtonLabel, m_scale, m_text, 0).width;
        std::optional<int32_t> hint;
        if (!m_hint.empty()) hint = m_platform.textExtent(OverlayFont::ButtonHint, m_scale, m_hint, 0).width;
        m_size = overlay::measureButton(m_scale, label, hint);
    } else {
        const int32_t wrap = overlay::bubbleWrapWidth(m_scale);
        // Must be set before recognizedBlock() is called below, which adds the gap to this height.
        m_recognizedHeight =
            m_recognized.empty()
                ? 0
                : m_platform.textExtent(OverlayFont::ButtonHint, m_scale, m_recognized, wrap).height;
        const int32_t textHeight =
            recognizedBlock() + m_platform.textExtent(OverlayFont::BubbleText, m_scale, m_text, wrap).height;
        // The full height is kept although m_size may be capped to the work area; the difference
        // between this and the view is what can be scrolled.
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
    // An empty size would give an empty pixel buffer, so nothing is drawn and the window is not
    // shown.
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
        // An empty rectangle means the control is absent. In m_copyHot, 0 is no control, 1 the
        // text's and 2 the recognised text's. The highlight is drawn before the glyph so that it
        // lies underneath.
        if (const Rect glyph = recognizedCopyGlyph(); glyph.right > glyph.left) {
            if (m_copyHot == 2) overlay::drawCopyHighlight(canvas, glyph, m_scale);
            overlay::drawCopyGlyph(canvas, glyph, m_scale, m_recognizedCopied);
        }
        if (const Rect glyph = textCopyGlyph(); glyph.right > glyph.left) {
            if (m_copyHot == 1) overlay::drawCopyHighlight(canvas, glyph, m_scale);
            overlay::drawCopyGlyph(canvas, glyph, m_scale, m_copied);
        }
        overlay::drawScrollBar(canvas, m_scale, m_contentHeight,
                               overlay::bubbleTextViewHeight(m_size, m_scale), m_scroll);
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
    // The recognised text, then the text, from `top` down in `target`.
    const int32_t block = recognizedBlock();
    const auto draw = [&](Bitmap& target, int32_t top, int32_t bottom) {
        if (!m_recognized.empty())
            m_platform.drawText(target, OverlayFont::ButtonHint, m_scale, m_recognized,
                                {rect.left, top, rect.right, top + m_recognizedHeight}, kRecognizedText,
                                TextLayout::WordWrap);
        m_platform.drawText(target, OverlayFont::BubbleText, m_scale, m_drawnText,
                            {rect.left, top + block, rect.right, bottom}, colour, TextLayout::WordWrap);
    };
    if (m_contentHeight <= view) {
        draw(bitmap, rect.top, rect.bottom);
        return;
    }
    Bitmap strip;
    strip.width = bitmap.width;
    strip.height = view;
    strip.pixels.resize(static_cast<size_t>(strip.width) * static_cast<size_t>(view) * 4);
    const overlay::Canvas canvas{strip.pixels.data(), strip.width, strip.height, strip.width * 4};
    // The same background as the bubble's, since the strip replaces whole rows of it, side margins
    // included.
    overlay::fillBackground(canvas, {overlay::Kind::Bubble, m_scale, false});
    // With a content height of 300, a view of 200 and a scroll of 60, the text is laid out from
    // -60 to 240, so the strip's rows 0 to 199 show content rows 60 to 259.
    draw(strip, -m_scroll, m_contentHeight - m_scroll);
    const size_t row = static_cast<size_t>(bitmap.width) * 4;
    // One block copy is enough because the strip is as wide as the bubble, so their rows have the
    // same length. The view's height below rect.top must fit in the bitmap.
    std::memcpy(bitmap.pixels.data() + static_cast<size_t>(rect.top) * row, strip.pixels.data(),
                strip.pixels.size());
}

int32_t OverlayWindow::maxScroll() const {
    // Content of 300 in a view of 200 can scroll by 100; content shorter than the view gives 0,
    // not a negative limit.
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

int32_t OverlayWindow::recognizedBlock() const {
    // The distance from the top of the content to the translation: 0 without recognised text,
    // otherwise its height plus a gap. Valid only after measure() has set both the height and the
    // scale.
    return m_recognized.empty() ? 0 : m_recognizedHeight + scaled(8);
}

// The recognised text's control sits in the top right corner while that text is in view; the
// text's control goes level with the text's first line, or stays at the top once that has
// scrolled out.
Rect OverlayWindow::recognizedCopyGlyph() const {
    if (m_recognized.empty() || m_scroll >= m_recognizedHeight) return {};
    return overlay::bubbleCopyGlyphRect(m_size, m_scale);
}

Rect OverlayWindow::textCopyGlyph() const {
    if (!m_copyable) return {};
    Rect glyph = overlay::bubbleCopyGlyphRect(m_size, m_scale);
    // How far the translation's first line lies below the top of the view: a block of 38 scrolled
    // by 10 gives 28, and scrolled by 50 gives 0.
    const int32_t shift = std::max(0, recognizedBlock() - m_scroll);
    // Shifted this far, the glyph would run into the bottom margin or out of the bubble, so it
    // stays in the top corner.
    if (glyph.bottom + shift > m_size.height - scaled(6)) return glyph;
    glyph.top += shift;
    glyph.bottom += shift;
    return glyph;
}

// The window reports no positions: the pointer, now, in the bubble's own pixels. Each control's
// hit box is the glyph with the margin the single control always had around it.
int OverlayWindow::overCopyControl() {
    const Point p = m_platform.pointer();
    const int32_t x = p.x - m_position.x, y = p.y - m_position.y;
    const Rect base = overlay::bubbleCopyGlyphRect(m_size, m_scale),
               hit = overlay::bubbleCopyHitRect(m_size, m_scale);
    const auto over = [&](Rect glyph) {
        if (glyph.right <= glyph.left) return false;
        // The hit box is known only for the unshifted glyph, so it is moved down by as much as the
        // glyph was.
        const int32_t dy = glyph.top - base.top;
        return x >= hit.left && x < hit.right && y >= hit.top + dy && y < hit.bottom + dy;
    };
    const Rect text = textCopyGlyph(), recognized = recognizedCopyGlyph();
    // Where the two boxes overlap, the nearer glyph wins.
    const bool onText = over(text), onRecognized = over(recognized);
    // Compares the distances to the glyphs' vertical centres. The comparison is strict, so a tie
    // goes to the recognised text.
    if (onText && onRecognized)
        return std::abs(y - (text.top + text.bottom) / 2) <
                       std::abs(y - (recognized.top + recognized.bottom) / 2)
                   ? 1
                   : 2;
    return onText ? 1 : onRecognized ? 2 : 0;
}

void OverlayWindow::showButton(Point anchor, bool below, bool autoHide) {
    m_anchor = anchor;
    // Copied before measuring, so that later hover repaints draw the same texts the size was
    // computed from, even if setLabel() is called meanwhile.
    m_drawnText = m_text;
    m_drawnHint = m_hint;
    measure(anchor);
    place(anchor, below);
    render();
    m_visible = true;
    // A timer left from an earlier showing would hide the button too early. Without autoHide it
    // then stays until it is clicked or hide() is called.
    m_platform.killOverlayTimer(m_window);
    if (autoHide) m_platform.startOverlayTimer(m_window, kAutoHideMs);
}

void OverlayWindow::showText(const std::u16string& text, Point anchor, bool pending, bool copyable,
                             const std::u16string& recognized) {
    // Decided before m_anchor and m_visible are overwritten below. The same anchor on a visible
    // bubble counts as an update of its text, which keeps the scroll offset and the hover;
    // anything else starts afresh.
    const bool inPlace = m_visible && anchor == m_anchor;
    // The copied marks belong to a particular text, so each is dropped when its text changes. Both
    // comparisons need the old values and must come before the assignments.
    if (text != m_text) m_copied = false;
    if (recognized != m_recognized) m_recognizedCopied = false;
    m_recognized = recognized;
    m_text = text;
    m_drawnText = text;
    m_drawnHint.clear();
    m_pending = pending;
    m_copyable = copyable;
    // A highlight also goes when the update takes its control away.
    if (!inPlace || (m_copyHot == 1 && !copyable) || (m_copyHot == 2 && recognized.empty())) m_copyHot = 0;
    m_anchor = anchor;
    measure(anchor);
    // Needs the new heights from measure(). An offset of 100 is cut to 40 if the new text can
    // scroll only that far.
    m_scroll = inPlace ? std::min(m_scroll, maxScroll()) : 0;
    place(anchor, true);
    render();
    m_visible = true;
    m_platform.killOverlayTimer(m_window);
}

void OverlayWindow::markCopied(bool recognized) {
    bool& copied = recognized ? m_recognizedCopied : m_copied;
    // Does nothing when the mark is already set, the bubble is hidden or the control does not
    // exist, which also spares a repaint. overlayEvent() does not set the mark itself; it only
    // reports the click.
    if (copied || !m_visible || (recognized ? m_recognized.empty() : !m_copyable)) return;
    copied = true;
    render();
}

// May be called when already hidden: the timer is still stopped, but the platform is not asked to
// hide again. Clearing m_pressed keeps a later button release from counting as a click.
void OverlayWindow::hide() {
    m_platform.killOverlayTimer(m_window);
    if (m_visible) m_platform.hideOverlay(m_window);
    m_visible = false;
    m_hovered = false;
    m_pressed = false;
    m_copyHot = 0;
}

// A click is a press and a release with no MouseLeave or hide() between them. Moves repaint only
// when the hover state changes, so a stream of them costs little.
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
            } else if (const int hot = button ? 0 : overCopyControl(); !button && hot != m_copyHot) {
                m_copyHot = hot;
                // Leave tracking is requested so that the highlight is also cleared when the
                // pointer goes straight out of the window.
                if (m_copyHot) m_platform.trackMouseLeave(m_window);
                render();
            }
            break;
        case OverlayEvent::LeftDown:
            m_pressed = true;
            break;
        case OverlayEvent::LeftUp:
            if (m_pressed && button) {
                // Hidden before the action runs, so that an action which shows this button again
                // is not undone. m_anchor survives hide() and is still the point the button was
                // shown for.
                hide();
                if (m_clickAction) m_clickAction(m_anchor);
            } else if (const int control = m_pressed && m_copyAction ? overCopyControl() : 0; control != 0) {
                m_copyAction(control == 2);
            }
            m_pressed = false;
            break;
        case OverlayEvent::WheelUp:
            // Negative lines move back towards the start of the text.
            scrollBy(-3);
            break;
        case OverlayEvent::WheelDown:
            scrollBy(3);
            break;
        case OverlayEvent::MouseLeave:
            // Dropping the press here means that leaving with the button held and coming back to
            // release does not click.
            m_pressed = false;
            if (m_hovered || m_copyHot) {
                m_hovered = false;
                m_copyHot = 0;
                render();
            }
            break;
    }
}

}  // namespace quillara::desktop

// One floating overlay: the result bubble or one of the pill-shaped buttons. It measures itself in
// the DPI of its anchor's monitor, keeps inside that monitor's work area, renders its pixels and
// runs the buttons' hover/press/click state machine over the events its platform window reports.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "desktop/core/platform.h"

namespace quillara::desktop {

class OverlayWindow : public OverlaySink {
public:
    // Creates the (hidden) platform window; `role` names it in diagnostics ("SelectionButton", ...).
    OverlayWindow(Platform& platform, OverlayKind kind, std::string role);
    ~OverlayWindow() override;
    OverlayWindow(const OverlayWindow&) = delete;
    OverlayWindow& operator=(const OverlayWindow&) = delete;

    // Runs with the anchor when the user clicks the (button) overlay.
    void setClickAction(std::function<void(Point)> action) { m_clickAction = std::move(action); }
    // Bubble: runs when the user clicks a copy control: that of the text (shown only for a copyable
    // text) with false, that of the recognised text above it with true.
    void setCopyAction(std::function<void(bool recognized)> action) { m_copyAction = std::move(action); }

    // Bubble: shows `text` below the anchor, grey while `pending`, with the copy control when
    // `copyable`; never hides by itself. The one way to set or change the bubble's text: called again
    // while shown (a newer text, a longer part of a text still coming) it redraws in place when the
    // anchor is the same, keeping how far the user scrolled. A bubble taller than the work area is
    // capped at it, and its text scrolls with the wheel. A `recognized` text (what shortcut 3 read on
    // the screen) goes above the text in a smaller font, with a copy control of its own.
    void showText(const std::u16string& text, Point anchor, bool pending, bool copyable = false,
                  const std::u16string& recognized = {});
    // Bubble: the copy control (of the recognised text when `recognized`) turns into a check mark
    // until that text changes.
    void markCopied(bool recognized = false);
    // Button: shows the current label below (or above) the anchor, hiding after 2500 ms when autoHide.
    void showButton(Point anchor, bool below, bool autoHide);
    // Hides the window and forgets hover and press.
    void hide();
    // Takes the scale at the anchor and computes the size; returns the width.
    int32_t measure(Point anchor);
    // Sets the label and hint used at the next show (a shown button is not redrawn).
    void setLabel(std::u16string label, std::u16string hint);

    bool visible() const { return m_visible; }
    OverlayKind kind() const { return m_kind; }
    const std::string& role() const { return m_role; }
    const std::u16string& text() const { return m_text; }
    const std::u16string& hint() const { return m_hint; }
    const std::u16string& recognized() const { return m_recognized; }
    bool pending() const { return m_pending; }
    bool hovered() const { return m_hovered; }
    bool pressed() const { return m_pressed; }
    double scale() const { return m_scale; }
    Point anchor() const { return m_anchor; }
    Point position() const { return m_position; }
    Size size() const { return m_size; }
    bool copyable() const { return m_copyable; }
    // Bubble: the height of the whole wrapped text and how far it is scrolled, in pixels.
    int32_t contentHeight() const { return m_contentHeight; }
    int32_t scrollOffset() const { return m_scroll; }

    // Mouse and timer events of the window (OverlaySink).
    void overlayEvent(OverlayEvent event) override;

    static constexpr uint32_t kAutoHideMs = 2500;

private:
    void place(Point anchor, bool below);
    void render();
    void renderBubbleText(Bitmap& bitmap);
    void scrollBy(int lines);
    // Which copy control the pointer is over: 0 none, 1 the text's, 2 the recognised text's.
    int overCopyControl();
    // Where the copy controls are now (empty when not shown).
    Rect textCopyGlyph() const;
    Rect recognizedCopyGlyph() const;
    // The recognised text's height and the gap below it (0 without one).
    int32_t recognizedBlock() const;
    int32_t maxScroll() const;
    int32_t scaled(double n) const;

    Platform& m_platform;
    std::function<void(Point)> m_clickAction;
    std::function<void(bool)> m_copyAction;
    OverlayKind m_kind;
    std::string m_role;
    OverlayHandle m_window = 0;
    std::u16string m_text;
    std::u16string m_hint;
    // The texts of the image on screen: a label set while a button is shown applies from its next
    // show, so a hover redraw keeps the texts that the button was measured for.
    std::u16string m_drawnText;
    std::u16string m_drawnHint;
    bool m_pending = false;
    bool m_copyable = false;
    bool m_copied = false;
    int m_copyHot = 0;  // the copy control the pointer is over (overCopyControl)
    std::u16string m_recognized;
    int32_t m_recognizedHeight = 0;
    bool m_recognizedCopied = false;
    int32_t m_contentHeight = 0;  // bubble: the wrapped text's height
    int32_t m_scroll = 0;         // bubble: pixels of text scrolled out at the top
    bool m_hovered = false;
    bool m_pressed = false;
    double m_scale = 1.0;
    Point m_anchor;
    Point m_position;
    Size m_size;
    bool m_visible = false;
};

}  // namespace quillara::desktop

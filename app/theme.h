// The look every screen shares: a light theme only. Colours, corner radii, gaps and type sizes
// live here and nowhere else; `apply` installs the palette, the default font and the style sheet
// on the application. Sizes are logical pixels.
//
// Widgets take their style from the sheet through a dynamic property "ql" (set with `mark`):
//   "card"      white box, thin #DDE4F1 border, radius 14 (a QFrame)
//   "field"     white input, #C9D2E4 border, primary border when focused, radius 12
//   "filled"    primary button, white text, radius 10
//   "warning"   filled button on the warning colour
//   "outlined"  white button, primary text, #C9D2E4 outline, radius 8
//   "text"      flat button with primary text
//   "heading"   section heading (medium title size, bold, main text)
//   "secondary" secondary text
//   "divider"   a 1-pixel line in the line colour (a QFrame of fixed height 1)
//   "icon"      round 40 x 40 icon button, transparent, a light disc under the pointer
//   "iconOn"    the same button switched on (filled with the primary colour)
//   "outputBox" the translation's box: the line colour at 55% opacity, radius 12 (a QFrame)
//   "output"    the translation's text: main text colour on no background
//   "messageBar" the message bar at the bottom of the window: white text on the main text colour
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QWidget;

namespace quillara::theme {

// Colours.
inline QColor primary() {
    return QColor(0x27, 0x40, 0x7A);
}  // buttons, focus, icons, ready dot
inline QColor text() {
    return QColor(0x1A, 0x22, 0x38);
}  // main text and headings
inline QColor secondary() {
    return QColor(0x5E, 0x67, 0x81);
}  // hints, explanations, captions
inline QColor warning() {
    return QColor(0x8A, 0x52, 0x05);
}  // warning text, dot and button
inline QColor warningBg() {
    return QColor(0xFB, 0xF0, 0xDD);
}  // warning panel
inline QColor page() {
    return QColor(0xF2, 0xF4, 0xF8);
}  // home page background
inline QColor line() {
    return QColor(0xDD, 0xE4, 0xF1);
}  // lines, card borders
inline QColor outline() {
    return QColor(0xC9, 0xD2, 0xE4);
}  // outlines, key caps
inline QColor surface() {
    return QColor(Qt::white);
}  // cards, inputs
// The six confetti colours.
inline constexpr unsigned kConfetti[6] = {0x27407A, 0xE0457B, 0xF2B33D, 0x2FA37A, 0x4FA3E0, 0x9B6BD8};

// Corner radii.
inline constexpr int kCardRadius = 14;
inline constexpr int kFieldRadius = 12;
inline constexpr int kFilledButtonRadius = 10;
inline constexpr int kOutlinedButtonRadius = 8;
inline constexpr int kKeyRadius = 8;
inline constexpr int kDialogRadius = 16;
inline constexpr int kPanelRadius = 12;  // language row, output box, accessibility panel

// Borders.
inline constexpr double kFocusBorder = 1.5;
inline constexpr double kCardBorder = 1.0;
inline constexpr double kModelCardBorder = 1.5;

// Type sizes.
inline constexpr int kHeaderTitle = 28;  // "Quillara" in the header, weight 800
inline constexpr int kDialogTitle = 22;  // ready dialog title, weight 800
inline constexpr int kOutput = 17;       // translation output; key-cap names
inline constexpr int kSection = 16;      // section headings (medium title), accessibility title
inline constexpr int kBody = 14;         // default text, explanations
inline constexpr int kLangName = 15;     // language picker face
inline constexpr int kSmall = 13;        // status line, weak note, recording box
inline constexpr int kCaption = 12;      // picker label, footer, amount line
inline constexpr int kEmoji = 44;        // the ready dialog's party popper

// Vertical gaps of the home column.
inline constexpr int kGapPanel = 20;    // header -> panel, panel -> model card
inline constexpr int kGapSection = 28;  // between desktop-section items and dividers
inline constexpr int kGapRows = 22;     // shortcut row 1 -> row 2
inline constexpr int kGapFooter = 36;
inline constexpr int kGapSmall = 10;
inline constexpr int kGapOutput = 14;
// Home column: centred 680 wide above a window width of 728, else 24 at each side.
inline constexpr int kColumnWidth = 680;
inline constexpr int kNarrowWidth = 728;
inline constexpr int kNarrowMargin = 24;
inline constexpr int kTopMargin = 16;
inline constexpr int kBottomMargin = 20;

// The side margin of the home column for a window `width` wide.
int sideMargin(int width);

// A font of `pixelSize` logical pixels with the CSS-like `weight` (400 normal, 600, 700, 800).
QFont font(int pixelSize, int weight = 400);
// "#RRGGBB", or "rgba(r,g,b,a)" when the colour is not opaque: for style sheets.
QString css(const QColor& color);

// Gives `widget` the style class `kind` (see above) and re-polishes it.
void mark(QWidget* widget, const char* kind);

// The application's palette (light only).
QPalette palette();
// The style sheet for the style classes above.
QString styleSheet();
// Installs palette, default font (14 px) and style sheet on the application.
void apply(QApplication& app);

}  // namespace quillara::theme

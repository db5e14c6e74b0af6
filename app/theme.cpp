/*
 * Turns the theme's colours and sizes into what Qt consumes: a palette, fonts and one
 * application-wide style sheet. apply installs all three on an existing QApplication. After that,
 * widgets opt into a look through mark, whose "ql" property the sheet's selectors match. Fonts
 * made by font() start from the application's font, so they pick up what apply installed only when
 * they are made after it.
 */
#include "app/theme.h"

#include "app/system.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QWidget>

namespace quillara::theme {

// Above the narrow width the column stays 680 wide and the rest is split evenly: a window of 1000
// gives (1000 - 680) / 2 = 160. At 728 the fixed margin of 24 equals (728 - 680) / 2, so the
// layout does not jump at the threshold; below it the margin stays and the column shrinks.
int sideMargin(int width) {
    return width > kNarrowWidth ? (width - kColumnWidth) / 2 : kNarrowMargin;
}

// Copies the application's font and changes only size and weight, so the family and any fallback
// families carry over. The weight goes straight into QFont::Weight, which uses the same scale as
// CSS in Qt 6.
QFont font(int pixelSize, int weight) {
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// The alpha is written as the integer 0 to 255 that QColor returns, not as the fraction from 0 to
// 1 used in web CSS.
QString css(const QColor& color) {
    if (color.alpha() == 255) return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Qt does not re-evaluate property selectors when a dynamic property changes, so the widget is
// unpolished and polished again after the property is set. That makes it possible to switch a live
// widget between kinds, such as "icon" and "iconOn". A kind that no selector names gets no class
// style.
void mark(QWidget* widget, const char* kind) {
    widget->setProperty("ql", QString::fromLatin1(kind));
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// Active and Inactive get the same colours, so a window keeps its look when it loses the focus.
QPalette palette() {
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, page());
        p.setColor(group, QPalette::WindowText, text());
        p.setColor(group, QPalette::Base, surface());
        p.setColor(group, QPalette::AlternateBase, page());
        p.setColor(group, QPalette::Text, text());
        p.setColor(group, QPalette::PlaceholderText, secondary());
        p.setColor(group, QPalette::Button, surface());
        p.setColor(group, QPalette::ButtonText, primary());
        p.setColor(group, QPalette::Highlight, primary());
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, text());
        p.setColor(group, QPalette::ToolTipText, Qt::white);
        p.setColor(group, QPalette::Link, primary());
        p.setColor(group, QPalette::Mid, outline());
        p.setColor(group, QPalette::Midlight, line());
    }
    // Disabled widgets keep their backgrounds and only their text turns to the secondary colour.
    // Roles not set for this group keep the values of the default-constructed palette.
    p.setColor(QPalette::Disabled, QPalette::WindowText, secondary());
    p.setColor(QPalette::Disabled, QPalette::Text, secondary());
    p.setColor(QPalette::Disabled, QPalette::ButtonText, secondary());
    p.setColor(QPalette::Disabled, QPalette::Window, page());
    p.setColor(QPalette::Disabled, QPalette::Base, surface());
    p.setColor(QPalette::Disabled, QPalette::Button, surface());
    return p;
}

// Colours appear as %NAME% marks and are filled in at the end. A focused field trades one pixel of
// padding for one of border (1 + 8 = 2 + 7 down, 1 + 10 = 2 + 9 across), so its text does not
// move; change these numbers together. The icon buttons' radius of 20 is half their size of 40,
// which makes the background a disc.
QString styleSheet() {
    // Qt style sheets take whole-pixel border widths: the 1.5-pixel focus border is drawn 2 wide.
    // Fields take their text colour from the palette: a style sheet `color` would also turn the
    // hint into that colour at half opacity instead of the palette's secondary colour.
    QString s = QStringLiteral(R"(
QToolTip { color: white; background: %TEXT%; border: none; padding: 4px 8px; border-radius: 4px; }
QFrame[ql="card"] { background: white; border: 1px solid %LINE%; border-radius: 14px; }
QPlainTextEdit[ql="field"], QTextEdit[ql="field"], QLineEdit[ql="field"] {
  background: white; border: 1px solid %OUTLINE%; border-radius: 12px; padding: 8px 10px;
  selection-background-color: %PRIMARY%; }
QPlainTextEdit[ql="field"]:focus, QTextEdit[ql="field"]:focus, QLineEdit[ql="field"]:focus {
  border: 2px solid %PRIMARY%; padding: 7px 9px; }
QPushButton[ql="filled"] { background: %PRIMARY%; color: white; border: none; border-radius: 10px;
  padding: 9px 20px; font-weight: 600; min-height: 22px; }
QPushButton[ql="filled"]:hover { background: #324f93; }
QPushButton[ql="filled"]:pressed { background: #1f3463; }
QPushButton[ql="filled"]:disabled { background: %OUTLINE%; color: white; }
QPushButton[ql="warning"] { background: %WARNING%; color: white; border: none; border-radius: 10px;
  padding: 9px 20px; font-weight: 600; }
QPushButton[ql="warning"]:hover { background: #9c5d06; }
QPushButton[ql="outlined"] { background: white; color: %PRIMARY%; border: 1px solid %OUTLINE%;
  border-radius: 8px; padding: 5px 12px; font-weight: 600; }
QPushButton[ql="outlined"]:hover { background: #f4f6fb; }
QPushButton[ql="outlined"]:disabled { color: %SECONDARY%; }
QPushButton[ql="text"] { background: transparent; color: %PRIMARY%; border: none; padding: 6px 4px;
  font-weight: 600; text-align: left; }
QPushButton[ql="text"]:hover { text-decoration: underline; }
QPushButton[ql="text"]:disabled { color: %SECONDARY%; }
QLabel[ql="heading"] { color: %TEXT%; font-size: 16px; font-weight: 700; }
QLabel[ql="secondary"] { color: %SECONDARY%; }
QFrame[ql="divider"] { background: %LINE%; border: none; }
QToolButton[ql="icon"] { border: none; border-radius: 20px; background: transparent; }
QToolButton[ql="icon"]:hover { background: #e6eaf3; }
QToolButton[ql="iconOn"] { border: none; border-radius: 20px; background: %PRIMARY%; }
QFrame[ql="outputBox"] { background: %OUTPUTBOX%; border-radius: 12px; }
QLabel[ql="output"] { color: %TEXT%; background: transparent; }
QLabel[ql="messageBar"] { background: %TEXT%; color: white; border-radius: 8px; padding: 12px 16px; }
QMenu { background: white; border: 1px solid %LINE%; padding: 4px 0; menu-scrollable: 1; }
QMenu::item { padding: 0 20px; min-height: 48px; color: %TEXT%; }
QMenu::item:selected { background: #e9edf6; }
QMenu::item:checked { color: %PRIMARY%; font-weight: 700; }
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: %OUTLINE%; border-radius: 3px; min-height: 30px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
)");
    // The percent sign on both sides keeps the marks apart: %LINE% does not occur inside
    // %OUTLINE%, so the order of the replacements does not matter.
    s.replace(QLatin1String("%PRIMARY%"), css(primary()));
    s.replace(QLatin1String("%TEXT%"), css(text()));
    s.replace(QLatin1String("%SECONDARY%"), css(secondary()));
    s.replace(QLatin1String("%WARNING%"), css(warning()));
    s.replace(QLatin1String("%LINE%"), css(line()));
    s.replace(QLatin1String("%OUTLINE%"), css(outline()));
    QColor outputBox = line();
    // 55% of 255 gives an alpha of 140, so css returns the form rgba(221,228,241,140) here.
    outputBox.setAlphaF(0.55);
    s.replace(QLatin1String("%OUTPUTBOX%"), css(outputBox));
    return s;
}

// The font is completed on a copy, size first and then the fallback fonts, before setFont installs
// it; changes to the copy after that call would not reach the application.
void apply(QApplication& app) {
    app.setPalette(palette());
    QFont f = app.font();
    f.setPixelSize(kBody);
    system::addInterfaceFallbackFonts(f);
    app.setFont(f);
    app.setStyleSheet(styleSheet());
}

}  // namespace quillara::theme

/*
 * Draws push buttons, check and radio indicators, line-edit frames and non-editable combo boxes in
 * an XP-like look, on top of Qt's Fusion style. A scheme number picks a frame colour, which is
 * handed to the style object and from there tints both the palette and the outlines painted here.
 * Qt enters through the two draw overrides, which either paint an element themselves or pass it on
 * to the base style, so what they don't handle looks like Fusion. Applying a scheme replaces the
 * application's style first and then its palette, because the palette is taken from the new style.
 */
#include "platform/qt/visual_style.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace pemvora::platform::qt {
namespace {

const QColor kCheckGreen{33, 161, 33};
const QColor kHotTrack{248, 179, 48};   // the orange rim of a button under the mouse
const QColor kFocusRim{152, 180, 226};  // the blue rim of the focused button
const QColor kSelection{49, 106, 197};

}  // namespace

// Schemes 1 to 3 have a frame colour; every other number gives a default-constructed, invalid
// QColor, which setVisualStyle reads as a request for plain Fusion. A new scheme therefore needs
// only a valid colour here.
QColor styleFrameColor(int scheme) {
    switch (scheme) {
        case 1:
            return {123, 158, 189};
        case 2:
            return {164, 185, 127};
        case 3:
            return {198, 197, 215};
        default:
            return {};
    }
}

// QProxyStyle takes ownership of the Fusion style passed to it, so it needs no deletion here.
XpStyle::XpStyle(QColor frame) : QProxyStyle(QStyleFactory::create("Fusion")), frame_(frame) {}

// Starts from Fusion's palette and overrides roles in it, so a role not set below keeps Fusion's
// colour.
QPalette XpStyle::standardPalette() const {
    QPalette palette = baseStyle()->standardPalette();
    // Active and Inactive get the same colours, so a window doesn't change its look when it loses
    // the focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, kButtonFace);
        palette.setColor(group, QPalette::Button, kButtonFace);
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::AlternateBase, kButtonFace);
        palette.setColor(group, QPalette::WindowText, Qt::black);
        palette.setColor(group, QPalette::ButtonText, Qt::black);
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::Highlight, kSelection);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Light, Qt::white);
        palette.setColor(group, QPalette::Midlight, kButtonFace.lighter(105));
        // The darker bevel roles derive from the frame colour, so they follow the scheme: a factor
        // of 130 divides the brightness by 1.3, and 200 halves it.
        palette.setColor(group, QPalette::Mid, frame_);
        palette.setColor(group, QPalette::Dark, frame_.darker(130));
        palette.setColor(group, QPalette::Shadow, frame_.darker(200));
        palette.setColor(group, QPalette::ToolTipBase, QColor(255, 255, 225));
        palette.setColor(group, QPalette::ToolTipText, Qt::black);
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, kButtonFace);
    palette.setColor(QPalette::Disabled, QPalette::Button, kButtonFace);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(161, 161, 146));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(161, 161, 146));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(161, 161, 146));
    return palette;
}

void XpStyle::drawButtonPanel(const QStyleOption* option, QPainter* painter) const {
    const bool enabled = (option->state & State_Enabled) != 0;
    // State_On counts as pressed too, so a checked toggle button stays drawn as pushed in after
    // the mouse is released.
    const bool pressed = (option->state & (State_Sunken | State_On)) != 0;
    const bool hot = enabled && (option->state & State_MouseOver) != 0;
    const bool focused = enabled && (option->state & State_HasFocus) != 0;
    // Half a pixel inwards puts the one-pixel pen on pixel centres, which keeps antialiased
    // straight edges sharp: a 75 pixel wide button at 0 gets its outline at 0.5 and 74.5, filling
    // the first and last columns exactly.
    const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QLinearGradient face(r.topLeft(), r.bottomLeft());
    if (pressed) {
        face.setColorAt(0, QColor(229, 228, 221));
        face.setColorAt(1, QColor(226, 226, 218));
    } else {
        face.setColorAt(0, Qt::white);
        face.setColorAt(0.85, QColor(236, 235, 230));
        face.setColorAt(1, QColor(214, 208, 197));
    }
    // A disabled button ignores the gradient, even when it is checked, and gets a flat fill with a
    // paler frame.
    painter->setBrush(enabled ? QBrush(face) : QBrush(QColor(245, 244, 234)));
    painter->setPen(QPen(enabled ? frame_ : frame_.lighter(130), 1));
    painter->drawRoundedRect(r, 3, 3);
    if (hot || focused) {
        painter->setBrush(Qt::NoBrush);
        // The mouse rim wins over the focus rim when both apply. At 1.5 inside the outline, the
        // two-pixel pen covers pixels 1 to 3 from the edge, right next to the frame line in pixel
        // 0 to 1.
        painter->setPen(QPen(hot ? kHotTrack : kFocusRim, 2));
        painter->drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
    }
    painter->restore();
}

// The white-to-grey box of a check or radio indicator, framed in the scheme's colour.
void XpStyle::prepareIndicator(const QStyleOption* option, QPainter* painter,
                               const QRectF& r) const {
    // Changes the render hint, brush and pen without restoring them, so that the caller can draw
    // its shape with them; the caller has to save the painter before and restore it after.
    painter->setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(r.topLeft(), r.bottomRight());
    fill.setColorAt(
        0, (option->state & State_Sunken) != 0 ? QColor(176, 176, 167) : QColor(220, 220, 215));
    fill.setColorAt(1, Qt::white);
    painter->setBrush(fill);
    painter->setPen(QPen(frame_, 1));
}

void XpStyle::drawCheckIndicator(const QStyleOption* option, QPainter* painter) const {
    const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    prepareIndicator(option, painter, r);
    painter->drawRect(r);
    if ((option->state & State_On) != 0) {
        QPainterPath tick;
        // The tick's points are fractions of the box, so it scales with the indicator. A 13 pixel
        // box gives a width of 12 and a pen of 12 / 6 = 2; below a width of 9 the pen stays at
        // 1.5.
        tick.moveTo(r.left() + r.width() * 0.22, r.top() + r.height() * 0.50);
        tick.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.72);
        tick.lineTo(r.left() + r.width() * 0.78, r.top() + r.height() * 0.28);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(kCheckGreen, std::max(1.5, r.width() / 6.0), Qt::SolidLine,
                             Qt::SquareCap, Qt::MiterJoin));
        painter->drawPath(tick);
    }
    painter->restore();
}

void XpStyle::drawRadioIndicator(const QStyleOption* option, QPainter* painter) const {
    const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    prepareIndicator(option, painter, r);
    painter->drawEllipse(r);
    if ((option->state & State_On) != 0) {
        QRadialGradient dot(r.center(), r.width() / 4.0);
        dot.setColorAt(0, QColor(120, 220, 120));
        dot.setColorAt(1, kCheckGreen);
        painter->setPen(Qt::NoPen);
        painter->setBrush(dot);
        // The dot's radius is 0.225 of the width, a little less than the gradient's 0.25, so its
        // rim ends just short of the full green: for a width of 12, 2.7 against 3.
        const double d = r.width() * 0.45;
        painter->drawEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
    }
    painter->restore();
}

// Elements painted completely here return from the switch; those that break out of it reach the
// base style at the end.
void XpStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    switch (element) {
        case PE_PanelButtonCommand:
        case PE_PanelButtonBevel:
            drawButtonPanel(option, painter);
            return;
        case PE_IndicatorCheckBox:
            drawCheckIndicator(option, painter);
            return;
        case PE_IndicatorRadioButton:
            drawRadioIndicator(option, painter);
            return;
        case PE_FrameLineEdit: {
            painter->save();
            painter->setPen(frame_);
            painter->setBrush(Qt::NoBrush);
            // A one-pixel pen without antialiasing draws the right and bottom lines one pixel
            // beyond the rectangle's size, so it is shrunk by one to stay inside the widget.
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->restore();
            return;
        }
        case PE_FrameFocusRect:
            // The rim of the focused push button shows the focus; the check and radio buttons
            // keep the dotted rectangle round their captions.
            if (widget != nullptr && widget->inherits("QPushButton")) {
                return;
            }
            break;
        default:
            break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void XpStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                 QPainter* painter, const QWidget* widget) const {
    // The cast gives null when the option is not a combo box option; that case, other controls and
    // editable combo boxes are left to the base style.
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (control != CC_ComboBox || combo == nullptr || combo->editable) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // A drop-down list: a white field in the frame colour, and the XP drop button at its right.
    painter->save();
    const QRect r = option->rect;
    painter->fillRect(r, option->palette.brush(QPalette::Base));
    painter->setPen(frame_);
    painter->drawRect(r.adjusted(0, 0, -1, -1));
    // Asked through proxy(), so that a style wrapped round this one can still move the arrow box.
    const QRect arrowBox = proxy()->subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget);
    // Top, right and bottom are inset one pixel more than the left, so the button doesn't cover
    // the field's frame where the arrow box reaches the edge.
    const QRectF button = QRectF(arrowBox).adjusted(0.5, 1.5, -1.5, -1.5);
    painter->setRenderHint(QPainter::Antialiasing);
    // Sunken alone is not enough: the arrow must also be the active part of the control.
    const bool pressed =
        (option->activeSubControls & SC_ComboBoxArrow) != 0 && (option->state & State_Sunken) != 0;
    QLinearGradient face(button.topLeft(), button.bottomLeft());
    face.setColorAt(0, pressed ? QColor(110, 142, 241) : QColor(193, 211, 251));
    face.setColorAt(1, pressed ? QColor(146, 176, 244) : QColor(180, 200, 246));
    painter->setBrush(face);
    painter->setPen(QPen(QColor(181, 200, 240), 1));
    painter->drawRoundedRect(button, 2, 2);
    const QPointF c = button.center();
    // Half the arrow's width, at least 3. A button 14 wide gives 3.5, so the chevron spans 7
    // across and 3.5 down, centred on the button.
    const double w = std::max(3.0, button.width() / 4.0);
    QPainterPath arrow;
    arrow.moveTo(c.x() - w, c.y() - w / 2);
    arrow.lineTo(c.x(), c.y() + w / 2);
    arrow.lineTo(c.x() + w, c.y() - w / 2);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QColor(77, 97, 133), 2));
    painter->drawPath(arrow);
    painter->restore();
}

void setVisualStyle(int scheme) {
    const QColor frame = styleFrameColor(scheme);
    QStyle* style = frame.isValid() ? static_cast<QStyle*>(new XpStyle(frame))
                                    : QStyleFactory::create("Fusion");
    QApplication::setStyle(style);  // the application owns it and deletes the one before
    // Set explicitly on every change, so the colours of the previous scheme don't linger, also
    // when going back to plain Fusion.
    QApplication::setPalette(style->standardPalette());
}

}  // namespace pemvora::platform::qt

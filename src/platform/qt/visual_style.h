#pragma once

#include <QColor>
#include <QPalette>
#include <QProxyStyle>

namespace pemvora::platform::qt {

// Button face of the XP-like look: the window's and every label's background.
inline const QColor kButtonFace{236, 233, 216};

// The frame colour of an XP-like colour scheme: 1 blue-grey RGB(123,158,189), 2 olive
// RGB(164,185,127), 3 silver RGB(198,197,215); invalid for any other number.
QColor styleFrameColor(int scheme);

// Fusion whose drop-down lists drop below their box (above it where the screen ends), with a
// scroll bar for the items that do not fit, as a native drop-down list does, instead of being
// laid over the box. Every look of the program is built on it.
class DropDownFusionStyle : public QProxyStyle {
public:
    DropDownFusionStyle();

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};

// Fusion with the standard controls (push buttons, check and radio buttons, edit and combo
// boxes) redrawn in an XP-like look: light rounded buttons, white boxes and indicators, all
// framed in the scheme's colour, green check marks.
class XpStyle : public DropDownFusionStyle {
public:
    explicit XpStyle(QColor frame);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;
    [[nodiscard]] QPalette standardPalette() const override;

private:
    void drawButtonPanel(const QStyleOption* option, QPainter* painter) const;
    void prepareIndicator(const QStyleOption* option, QPainter* painter, const QRectF& r) const;
    void drawCheckIndicator(const QStyleOption* option, QPainter* painter) const;
    void drawRadioIndicator(const QStyleOption* option, QPainter* painter) const;

    QColor frame_;
};

// For scheme 1 to 3, switches the application to XpStyle with that scheme's frames and its
// tinted palette, replacing any style switched on before; any other number switches back to
// DropDownFusionStyle. Existing and later widgets follow; a widget's own palette roles are kept.
void setVisualStyle(int scheme);

}  // namespace pemvora::platform::qt

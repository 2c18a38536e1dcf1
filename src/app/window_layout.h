#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "app/main_form.h"
#include "platform/color.h"

// The main window as drawn: its frame and every control's place, look and keyboard role, as
// plain data. Both windows build from this, the Qt one (app/qt/main_window.cpp) and the Win32
// one (app/win32/main_window.cpp); nothing here knows of a toolkit.
namespace pemvora::app {

enum class ControlKind {
    Label,
    EditBox,
    ComboBox,
    CheckBox,
    RadioBox,
    Button,
    ShapeBox,
    LineChart,
    Timer,
    SerialPort,
};

// A stored font: face name, character height in pixels (the em size, not the cell), weight
// (400 normal, 700 bold, 900 heavy). No face and no height is the system's default GUI font; no
// face with a height lets the system choose the face.
struct FontSpec {
    std::string_view face;
    int pixelHeight = 0;
    int weight = 400;

    [[nodiscard]] constexpr bool isDefaultGui() const { return face.empty() && pixelHeight == 0; }
};

// What fills a control's rectangle behind its text.
enum class Background {
    System,      // the kind's own colours (push buttons)
    ButtonFace,  // the system's button-face colour, so the control blends with the window
    White,
};

enum class Align { Left, Centre, Right };

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// A control of the main form, as a pointer to its member; none for a label, which the form
// does not hold.
using FormMember = std::variant<std::monostate, platform::EditBox MainForm::*,
                                platform::ComboBox MainForm::*, platform::CheckBox MainForm::*,
                                platform::RadioBox MainForm::*, platform::Button MainForm::*,
                                platform::ShapeBox MainForm::*, platform::LineChart MainForm::*,
                                platform::Timer MainForm::*, platform::SerialPort MainForm::*>;

// The kind of control a member is; a label for none.
constexpr ControlKind kindOf(const FormMember& member) {
    constexpr ControlKind kinds[] = {
        ControlKind::Label,      ControlKind::EditBox,   ControlKind::ComboBox,
        ControlKind::CheckBox,   ControlKind::RadioBox,  ControlKind::Button,
        ControlKind::ShapeBox,   ControlKind::LineChart, ControlKind::Timer,
        ControlKind::SerialPort,
    };
    return kinds[member.index()];
}

struct ControlLayout {
    std::string_view name;  // the member's name, or the label's
    FormMember member;
    Rect rect;  // pixels in the client area
    bool shown;
    bool tabStop;
    std::string_view text;  // label, caption or initial text as drawn
    FontSpec font;
    std::optional<platform::Color> textColor;  // none: the system's text colour
    Background background;
    Align align;
    bool border;  // edit boxes only: a sunken frame

    [[nodiscard]] constexpr ControlKind kind() const { return kindOf(member); }
};

inline constexpr std::string_view kWindowTitle =
    "Pemvora－LCD1602高精度5位电压电流功率表显示程序测试版 v1.1";

// The outer rectangle, frame and caption included. The client area is what is left inside a
// fixed dialog frame of 3 px and a caption of 19 px: 677 x 597, which leaves the chart (right
// edge 675, bottom 595) a 2 px margin on the right and at the bottom.
inline constexpr int kOuterWidth = 683;
inline constexpr int kOuterHeight = 622;
inline constexpr int kFrameEdge = 3;
inline constexpr int kCaptionHeight = 19;
inline constexpr int kClientWidth = kOuterWidth - 2 * kFrameEdge;
inline constexpr int kClientHeight = kOuterHeight - kCaptionHeight - 2 * kFrameEdge;

// Height of the system's 3-D edge, in pixels; an edit box is at least its text height plus two.
inline constexpr int k3dEdgeHeight = 2;

inline constexpr platform::Color kBlack = 0x00000000;
inline constexpr platform::Color kWhite = 0x00FFFFFF;
// Frames of the XP-like look, colour scheme 1: RGB(123,158,189).
inline constexpr platform::Color kStyleFrameColor = 0x00BD9E7B;

// Every control of the window, in z-order, the topmost first.
std::span<const ControlLayout> windowControls();

// The controls that Tab visits, in order; Shift+Tab goes backwards, both wrap round.
std::span<const ControlLayout* const> tabOrder();

// The control of that name, or nullptr.
const ControlLayout* findControl(std::string_view name);
// The row of a member of the form, or nullptr.
const ControlLayout* findControl(const FormMember& member);

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Where a user clicks to work a control, in pixels of the client area: the middle of the
// check box's or radio button's indicator (the square or circle at its left end, 13 px wide,
// centred 7 px in), the middle of any other control. 打开串口 gives (153, 24).
Point clickPoint(const ControlLayout& control);

// The outer rectangle's top-left corner that centres the window on a screen of that size, by
// integer division: (1024, 768) gives (170, 73).
Point centredPosition(int screenWidth, int screenHeight);

// The height of a single-line edit box stored `storedHeight` high whose font's text height is
// `textHeight`: grown to text height plus twice the 3-D edge when lower, its top edge kept.
int editBoxHeight(int storedHeight, int textHeight);

}  // namespace pemvora::app

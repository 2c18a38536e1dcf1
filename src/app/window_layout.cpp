/*
 * Holds the window's layout in constant tables and answers lookups on them. kControls has the rows
 * in z-order, with labels, timers and the port among them; kTabOrder points to the rows that take
 * the focus, found by their form member. A static_assert stops the build when such a member has no
 * row. The spans and pointers handed out refer to these static tables, so they stay valid while
 * the program runs and callers free nothing. The last functions work out a click point, the
 * window's position and an edit box's height.
 */
#include "app/window_layout.h"

#include <algorithm>

namespace pemvora::app {
namespace {

using B = Background;
using A = Align;
using platform::kBlue;
using platform::kRed;

// The FontSpec with its default values, for rows that set no font of their own.
constexpr FontSpec kGui{};
// In this and the following specs the number in the name is the size, and the last value is the
// weight on Windows' scale, where 400 is normal and 700 bold.
constexpr FontSpec kYaHei24{"微软雅黑", 24, 700};
constexpr FontSpec kYaHei32{"微软雅黑", 32, 700};
constexpr FontSpec kYaHei35{"微软雅黑", 35, 700};
constexpr FontSpec kYaHei43{"微软雅黑", 43, 700};
constexpr FontSpec kYaHei45{"微软雅黑", 45, 700};
// The font of the readouts: the rows whose text starts as "0" use it, in blue.
constexpr FontSpec kDigits{"Arial Black", 48, 900};
constexpr FontSpec kNSimSun14{"新宋体", 14, 700};
constexpr FontSpec kSystem19Bold{"", 19, 700};

// Names for the two flags side by side in each row, where a bare true or false could be put in the
// wrong column unnoticed. The rows marked kHidden are all kNoTab as well, so the focus order holds
// no control that starts out hidden.
constexpr bool kShown = true;
constexpr bool kHidden = false;
constexpr bool kTab = true;
constexpr bool kNoTab = false;
// An empty optional: the row names no text colour. This differs from kBlack, which is a colour set
// on purpose.
constexpr std::optional<platform::Color> kSystemText{};

// A row's name and member, from one spelling of the member: a misspelt control does not compile.
// clang-format off
#define FORM(control) #control, FormMember{&MainForm::control}
// clang-format on
// A label's member: the form holds no control for it.
constexpr FormMember kNoMember{};

// clang-format off
constexpr ControlLayout kControls[] = {
    // name, member          left top width height shown    tab     text                 font           text colour  background     align      border
    {"标签22", kNoMember,    {212, 325, 136, 32}, kShown,  kNoTab, "电流0-10A",         kYaHei24,      kBlue,       B::ButtonFace, A::Left,   false},
    {"标签21", kNoMember,    {515, 329, 136, 32}, kShown,  kNoTab, "电流0-10A",         kYaHei24,      kBlue,       B::ButtonFace, A::Left,   false},
    {FORM(单选框2),          {352, 326, 216, 37}, kShown,  kTab,   "电压0-100V",        kYaHei24,      kRed,        B::ButtonFace, A::Left,   false},
    {FORM(单选框1),          {64, 324, 200, 33},  kShown,  kTab,   "电压0-10V",         kYaHei24,      kRed,        B::ButtonFace, A::Left,   false},
    {FORM(时钟3),            {344, 184, 26, 26},  kHidden, kNoTab, "",                  kGui,          kSystemText, B::System,     A::Left,   false},
    {FORM(曲线图控件1),      {-5, 360, 680, 235}, kShown,  kTab,   "",                  kGui,          kSystemText, B::System,     A::Left,   false},
    {"标签20", kNoMember,    {449, 15, 108, 24},  kShown,  kNoTab, "QUMA+当前日期.csv", kGui,          kRed,        B::ButtonFace, A::Left,   false},
    {FORM(记录数据选择框),   {337, 16, 111, 24},  kShown,  kTab,   "保存记录数据为:",   kGui,          kBlack,      B::ButtonFace, A::Left,   false},
    {FORM(时钟2),            {16, 32, 26, 26},    kHidden, kNoTab, "",                  kGui,          kSystemText, B::System,     A::Left,   false},
    {FORM(串口数据更新时间), {88, 104, 32, 20},   kHidden, kNoTab, "",                  kGui,          kBlack,      B::White,      A::Left,   true},
    {"标签19", kNoMember,    {236, 270, 37, 53},  kShown,  kNoTab, "天",                kYaHei32,      kBlack,      B::ButtonFace, A::Left,   false},
    {FORM(天数),             {166, 260, 72, 48},  kShown,  kTab,   "0",                 kDigits,       kBlue,       B::ButtonFace, A::Centre, false},
    {"标签18", kNoMember,    {634, 270, 37, 53},  kShown,  kNoTab, "秒",                kYaHei32,      kBlack,      B::ButtonFace, A::Left,   false},
    {FORM(秒数),             {567, 261, 72, 48},  kShown,  kTab,   "0",                 kDigits,       kBlue,       B::ButtonFace, A::Centre, false},
    {"标签17", kNoMember,    {495, 270, 72, 53},  kShown,  kNoTab, "分钟",              kYaHei32,      kBlack,      B::ButtonFace, A::Left,   false},
    {FORM(分钟),             {415, 261, 72, 48},  kShown,  kTab,   "0",                 kDigits,       kBlue,       B::ButtonFace, A::Centre, false},
    {"标签15", kNoMember,    {343, 270, 72, 53},  kShown,  kNoTab, "小时",              kYaHei32,      kBlack,      B::ButtonFace, A::Left,   false},
    {FORM(小时),             {269, 261, 72, 48},  kShown,  kTab,   "0",                 kDigits,       kBlue,       B::ButtonFace, A::Centre, false},
    {"标签16", kNoMember,    {16, 269, 152, 53},  kShown,  kNoTab, "记录时间：",        kYaHei32,      kBlack,      B::ButtonFace, A::Left,   false},
    {"标签13", kNoMember,    {622, 210, 49, 45},  kShown,  kNoTab, "Ah",                kYaHei35,      kRed,        B::ButtonFace, A::Left,   false},
    {FORM(安时显示框),       {429, 196, 190, 63}, kShown,  kTab,   "0",                 kDigits,       kBlue,       B::ButtonFace, A::Right,  false},
    {"标签14", kNoMember,    {345, 205, 90, 53},  kShown,  kNoTab, "安时：",            kYaHei32,      kBlack,      B::ButtonFace, A::Left,   false},
    {"标签11", kNoMember,    {286, 210, 61, 45},  kShown,  kNoTab, "Wh",                kYaHei35,      kRed,        B::ButtonFace, A::Left,   false},
    {FORM(瓦时显示框),       {99, 196, 190, 63},  kShown,  kTab,   "0",                 kDigits,       kBlue,       B::ButtonFace, A::Right,  false},
    {"标签12", kNoMember,    {16, 205, 90, 53},   kShown,  kNoTab, "瓦时：",            kYaHei32,      kBlack,      B::ButtonFace, A::Left,   false},
    {"标签9", kNoMember,     {622, 138, 39, 45},  kShown,  kNoTab, "Ω",                 kYaHei45,      kRed,        B::ButtonFace, A::Left,   false},
    {FORM(电阻显示框),       {429, 124, 190, 63}, kShown,  kTab,   "0",                 kDigits,       kBlue,       B::ButtonFace, A::Right,  false},
    {"标签10", kNoMember,    {344, 133, 90, 53},  kShown,  kNoTab, "电阻：",            kYaHei32,      kBlack,      B::ButtonFace, A::Left,   false},
    {"标签7", kNoMember,     {624, 66, 39, 45},   kShown,  kNoTab, "A",                 kYaHei45,      kRed,        B::ButtonFace, A::Left,   false},
    {FORM(电流显示框),       {429, 52, 190, 63},  kShown,  kTab,   "0",                 kDigits,       kBlue,       B::ButtonFace, A::Right,  false},
    {"标签8", kNoMember,     {344, 61, 90, 53},   kShown,  kNoTab, "电流：",            kYaHei32,      kBlack,      B::ButtonFace, A::Left,   false},
    {FORM(时钟1),            {8, 104, 26, 26},    kHidden, kNoTab, "",                  kGui,          kSystemText, B::System,     A::Left,   false},
    {FORM(临时转换框),       {33, 107, 103, 21},  kHidden, kNoTab, "",                  kGui,          kBlack,      B::White,      A::Left,   true},
    {FORM(外形框1),          {208, 17, 24, 16},   kShown,  kNoTab, "",                  kGui,          kSystemText, B::ButtonFace, A::Left,   false},
    {FORM(端口1),            {59, 32, 32, 32},    kHidden, kNoTab, "",                  kGui,          kSystemText, B::System,     A::Left,   false},
    {"标签6", kNoMember,     {291, 134, 51, 45},  kShown,  kNoTab, "W",                 kYaHei43,      kRed,        B::ButtonFace, A::Left,   false},
    {"标签5", kNoMember,     {291, 58, 41, 48},   kShown,  kNoTab, "V",                 kYaHei43,      kRed,        B::ButtonFace, A::Left,   false},
    {FORM(按钮4),            {242, 8, 80, 32},    kShown,  kTab,   "关闭串口",          kGui,          kSystemText, B::System,     A::Centre, false},
    {FORM(波特率),           {215, 105, 64, 20},  kHidden, kNoTab, "2400",              kGui,          kBlack,      B::White,      A::Left,   false},
    {FORM(串口号),           {48, 18, 56, 20},    kShown,  kTab,   "1",                 kGui,          kBlack,      B::White,      A::Left,   false},
    {"标签4", kNoMember,     {152, 102, 40, 24},  kHidden, kNoTab, "波特率：",          kGui,          kBlack,      B::ButtonFace, A::Left,   false},
    {"标签3", kNoMember,     {8, 15, 40, 24},     kShown,  kNoTab, "COM",               kSystem19Bold, kBlack,      B::ButtonFace, A::Left,   false},
    {FORM(电压显示框),       {99, 44, 190, 72},   kShown,  kTab,   "0",                 kDigits,       kBlue,       B::ButtonFace, A::Right,  false},
    {FORM(功率显示框),       {99, 121, 190, 63},  kShown,  kTab,   "0",                 kDigits,       kBlue,       B::ButtonFace, A::Right,  false},
    {"标签2", kNoMember,     {14, 57, 90, 52},    kShown,  kNoTab, "电压：",            kYaHei32,      kBlack,      B::ButtonFace, A::Left,   false},
    {"标签1", kNoMember,     {14, 129, 90, 53},   kShown,  kNoTab, "功率：",            kYaHei32,      kBlack,      B::ButtonFace, A::Left,   false},
    {FORM(按钮2),            {561, 9, 104, 35},   kShown,  kTab,   "开始记时",          kNSimSun14,    kSystemText, B::System,     A::Centre, false},
    {FORM(按钮1),            {113, 8, 80, 32},    kShown,  kTab,   "打开串口",          kGui,          kSystemText, B::System,     A::Centre, false},
};
// clang-format on
#undef FORM

// The row of `member`; nullptr when the table lacks it.
constexpr const ControlLayout* rowOf(const FormMember& member) {
    // A linear search that returns the first match. The labels share the empty kNoMember, so
    // looking for that would stop at the first label in the table; labels can be told apart only
    // by name.
    for (const ControlLayout& row : kControls) {
        if (row.member == member) {
            return &row;
        }
    }
    // Null instead of a compile error here lets the static_assert below report the lack with its
    // own message.
    return nullptr;
}

// The order in which Tab visits the controls, kept apart from the table because that is sorted by
// z-order. It is the table's kTab rows read from the bottom up: 按钮1 is the last row and comes
// first here, 单选框2 comes last. The check below proves that each entry has a row, not that the row
// is marked kTab, so a control added to or taken from the focus order has to be changed in both
// places.
constexpr const ControlLayout* kTabOrder[] = {
    rowOf(&MainForm::按钮1),       rowOf(&MainForm::按钮2),      rowOf(&MainForm::功率显示框),
    rowOf(&MainForm::电压显示框),  rowOf(&MainForm::串口号),     rowOf(&MainForm::按钮4),
    rowOf(&MainForm::电流显示框),  rowOf(&MainForm::电阻显示框), rowOf(&MainForm::瓦时显示框),
    rowOf(&MainForm::安时显示框),  rowOf(&MainForm::小时),       rowOf(&MainForm::分钟),
    rowOf(&MainForm::秒数),        rowOf(&MainForm::天数),       rowOf(&MainForm::记录数据选择框),
    rowOf(&MainForm::曲线图控件1), rowOf(&MainForm::单选框1),    rowOf(&MainForm::单选框2),
};

// Constexpr, so that the static_assert can run it while compiling; an empty list counts as found.
constexpr bool everyRowFound(std::span<const ControlLayout* const> rows) {
    for (const ControlLayout* row : rows) {
        if (row == nullptr) {
            return false;
        }
    }
    return true;
}
// Users of tabOrder() may follow its pointers without a null check because of this.
static_assert(everyRowFound(kTabOrder), "a control of the tab order is not in the table");

}  // namespace

// The order of the rows is part of the result: the main window numbers its children by index, so
// 标签22 at index 0 has the id 1000 and 标签21 the id 1001. Inserting or moving a row shifts the ids
// after it and changes which control lies on top where rectangles overlap.
std::span<const ControlLayout> windowControls() {
    return kControls;
}

// The entries point into the same array that windowControls() returns, so a row reached either way
// has the same address.
std::span<const ControlLayout* const> tabOrder() {
    return kTabOrder;
}

const ControlLayout* findControl(std::string_view name) {
    // Compares whole names, so 标签1 does not match 标签10. The names in the table are distinct, which
    // makes the first match the only one.
    const auto* found = std::find_if(std::begin(kControls), std::end(kControls),
                                     [name](const ControlLayout& c) { return c.name == name; });
    // The end pointer is turned into null, so that callers have one plain test for an unknown name
    // and do not read past the table.
    return found == std::end(kControls) ? nullptr : found;
}

// Finds the row of a form control, or null; the member should be a real one, as the labels' empty
// member does not single out a row.
const ControlLayout* findControl(const FormMember& member) {
    return rowOf(member);
}

// Gives a point in the coordinates of the table's rectangles. A check box or radio button is hit
// on its indicator near the left edge, since the middle of a wide row may lie beyond the caption;
// other kinds are hit in the middle. A radio button at {64, 324, 200, 33} gives (71, 340), the
// half of 33 being rounded down to 16; a push button at {113, 8, 80, 32} gives (153, 24).
Point clickPoint(const ControlLayout& control) {
    const Rect& r = control.rect;
    const bool indicator =
        control.kind() == ControlKind::CheckBox || control.kind() == ControlKind::RadioBox;
    constexpr int kIndicatorMiddle = 7;
    return {r.left + (indicator ? kIndicatorMiddle : r.width / 2), r.top + r.height / 2};
}

Point centredPosition(int screenWidth, int screenHeight) {
    // Half of the space left over goes to each side: a screen 300 wider than the window gives left
    // 150. On a screen smaller than the window the result is negative, and the window sticks out
    // equally on both sides. The screen's size must be in the same units as the outer size.
    return {(screenWidth - kOuterWidth) / 2, (screenHeight - kOuterHeight) / 2};
}

int editBoxHeight(int storedHeight, int textHeight) {
    // The edge counts twice, above and below the text. With an edge of 2 and a text height of 16
    // the least height is 20: a stored 18 grows to 20, while a stored 24 is kept.
    const int least = textHeight + 2 * k3dEdgeHeight;
    return storedHeight < least ? least : storedHeight;
}

}  // namespace pemvora::app

#include "app/window_layout.h"

#include <algorithm>

namespace pemvora::app {
namespace {

using K = ControlKind;
using B = Background;
using A = Align;
using platform::kBlue;
using platform::kRed;

constexpr FontSpec kGui{};
constexpr FontSpec kYaHei24{"微软雅黑", 24, 700};
constexpr FontSpec kYaHei32{"微软雅黑", 32, 700};
constexpr FontSpec kYaHei35{"微软雅黑", 35, 700};
constexpr FontSpec kYaHei43{"微软雅黑", 43, 700};
constexpr FontSpec kYaHei45{"微软雅黑", 45, 700};
constexpr FontSpec kDigits{"Arial Black", 48, 900};
constexpr FontSpec kNSimSun14{"新宋体", 14, 700};
constexpr FontSpec kSystem19Bold{"", 19, 700};

constexpr bool kShown = true;
constexpr bool kHidden = false;
constexpr bool kTab = true;
constexpr bool kNoTab = false;
constexpr std::optional<platform::Color> kSystemText{};

// clang-format off
constexpr ControlLayout kControls[] = {
    // name               kind           left top  width height  shown    tab     text                    font         text colour  background    align     border
    {"标签22",            K::Label,      {212, 325, 136, 32},  kShown,  kNoTab, "电流0-10A",            kYaHei24,    kBlue,       B::ButtonFace, A::Left,   false},
    {"标签21",            K::Label,      {515, 329, 136, 32},  kShown,  kNoTab, "电流0-10A",            kYaHei24,    kBlue,       B::ButtonFace, A::Left,   false},
    {"单选框2",           K::RadioBox,   {352, 326, 216, 37},  kShown,  kTab,   "电压0-100V",           kYaHei24,    kRed,        B::ButtonFace, A::Left,   false},
    {"单选框1",           K::RadioBox,   {64, 324, 200, 33},   kShown,  kTab,   "电压0-10V",            kYaHei24,    kRed,        B::ButtonFace, A::Left,   false},
    {"时钟3",             K::Timer,      {344, 184, 26, 26},   kHidden, kNoTab, "",                     kGui,        kSystemText, B::System,     A::Left,   false},
    {"曲线图控件1",       K::LineChart,  {-5, 360, 680, 235},  kShown,  kTab,   "",                     kGui,        kSystemText, B::System,     A::Left,   false},
    {"标签20",            K::Label,      {449, 15, 108, 24},   kShown,  kNoTab, "QUMA+当前日期.csv",    kGui,        kRed,        B::ButtonFace, A::Left,   false},
    {"记录数据选择框",    K::CheckBox,   {337, 16, 111, 24},   kShown,  kTab,   "保存记录数据为:",      kGui,        kBlack,      B::ButtonFace, A::Left,   false},
    {"时钟2",             K::Timer,      {16, 32, 26, 26},     kHidden, kNoTab, "",                     kGui,        kSystemText, B::System,     A::Left,   false},
    {"串口数据更新时间",  K::EditBox,    {88, 104, 32, 20},    kHidden, kNoTab, "",                     kGui,        kBlack,      B::White,      A::Left,   true},
    {"标签19",            K::Label,      {236, 270, 37, 53},   kShown,  kNoTab, "天",                   kYaHei32,    kBlack,      B::ButtonFace, A::Left,   false},
    {"天数",              K::EditBox,    {166, 260, 72, 48},   kShown,  kTab,   "0",                    kDigits,     kBlue,       B::ButtonFace, A::Centre, false},
    {"标签18",            K::Label,      {634, 270, 37, 53},   kShown,  kNoTab, "秒",                   kYaHei32,    kBlack,      B::ButtonFace, A::Left,   false},
    {"秒数",              K::EditBox,    {567, 261, 72, 48},   kShown,  kTab,   "0",                    kDigits,     kBlue,       B::ButtonFace, A::Centre, false},
    {"标签17",            K::Label,      {495, 270, 72, 53},   kShown,  kNoTab, "分钟",                 kYaHei32,    kBlack,      B::ButtonFace, A::Left,   false},
    {"分钟",              K::EditBox,    {415, 261, 72, 48},   kShown,  kTab,   "0",                    kDigits,     kBlue,       B::ButtonFace, A::Centre, false},
    {"标签15",            K::Label,      {343, 270, 72, 53},   kShown,  kNoTab, "小时",                 kYaHei32,    kBlack,      B::ButtonFace, A::Left,   false},
    {"小时",              K::EditBox,    {269, 261, 72, 48},   kShown,  kTab,   "0",                    kDigits,     kBlue,       B::ButtonFace, A::Centre, false},
    {"标签16",            K::Label,      {16, 269, 152, 53},   kShown,  kNoTab, "记录时间：",           kYaHei32,    kBlack,      B::ButtonFace, A::Left,   false},
    {"标签13",            K::Label,      {622, 210, 49, 45},   kShown,  kNoTab, "Ah",                   kYaHei35,    kRed,        B::ButtonFace, A::Left,   false},
    {"安时显示框",        K::EditBox,    {429, 196, 190, 63},  kShown,  kTab,   "0",                    kDigits,     kBlue,       B::ButtonFace, A::Right,  false},
    {"标签14",            K::Label,      {345, 205, 90, 53},   kShown,  kNoTab, "安时：",               kYaHei32,    kBlack,      B::ButtonFace, A::Left,   false},
    {"标签11",            K::Label,      {286, 210, 61, 45},   kShown,  kNoTab, "Wh",                   kYaHei35,    kRed,        B::ButtonFace, A::Left,   false},
    {"瓦时显示框",        K::EditBox,    {99, 196, 190, 63},   kShown,  kTab,   "0",                    kDigits,     kBlue,       B::ButtonFace, A::Right,  false},
    {"标签12",            K::Label,      {16, 205, 90, 53},    kShown,  kNoTab, "瓦时：",               kYaHei32,    kBlack,      B::ButtonFace, A::Left,   false},
    {"标签9",             K::Label,      {622, 138, 39, 45},   kShown,  kNoTab, "Ω",                    kYaHei45,    kRed,        B::ButtonFace, A::Left,   false},
    {"电阻显示框",        K::EditBox,    {429, 124, 190, 63},  kShown,  kTab,   "0",                    kDigits,     kBlue,       B::ButtonFace, A::Right,  false},
    {"标签10",            K::Label,      {344, 133, 90, 53},   kShown,  kNoTab, "电阻：",               kYaHei32,    kBlack,      B::ButtonFace, A::Left,   false},
    {"标签7",             K::Label,      {624, 66, 39, 45},    kShown,  kNoTab, "A",                    kYaHei45,    kRed,        B::ButtonFace, A::Left,   false},
    {"电流显示框",        K::EditBox,    {429, 52, 190, 63},   kShown,  kTab,   "0",                    kDigits,     kBlue,       B::ButtonFace, A::Right,  false},
    {"标签8",             K::Label,      {344, 61, 90, 53},    kShown,  kNoTab, "电流：",               kYaHei32,    kBlack,      B::ButtonFace, A::Left,   false},
    {"时钟1",             K::Timer,      {8, 104, 26, 26},     kHidden, kNoTab, "",                     kGui,        kSystemText, B::System,     A::Left,   false},
    {"临时转换框",        K::EditBox,    {33, 107, 103, 21},   kHidden, kNoTab, "",                     kGui,        kBlack,      B::White,      A::Left,   true},
    {"外形框1",           K::ShapeBox,   {208, 17, 24, 16},    kShown,  kNoTab, "",                     kGui,        kSystemText, B::ButtonFace, A::Left,   false},
    {"端口1",             K::SerialPort, {59, 32, 32, 32},     kHidden, kNoTab, "",                     kGui,        kSystemText, B::System,     A::Left,   false},
    {"标签6",             K::Label,      {291, 134, 51, 45},   kShown,  kNoTab, "W",                    kYaHei43,    kRed,        B::ButtonFace, A::Left,   false},
    {"标签5",             K::Label,      {291, 58, 41, 48},    kShown,  kNoTab, "V",                    kYaHei43,    kRed,        B::ButtonFace, A::Left,   false},
    {"按钮4",             K::Button,     {242, 8, 80, 32},     kShown,  kTab,   "关闭串口",             kGui,        kSystemText, B::System,     A::Centre, false},
    {"波特率",            K::ComboBox,   {215, 105, 64, 20},   kHidden, kNoTab, "2400",                 kGui,        kBlack,      B::White,      A::Left,   false},
    {"串口号",            K::ComboBox,   {48, 18, 56, 20},     kShown,  kTab,   "1",                    kGui,        kBlack,      B::White,      A::Left,   false},
    {"标签4",             K::Label,      {152, 102, 40, 24},   kHidden, kNoTab, "波特率：",             kGui,        kBlack,      B::ButtonFace, A::Left,   false},
    {"标签3",             K::Label,      {8, 15, 40, 24},      kShown,  kNoTab, "COM",                  kSystem19Bold, kBlack,    B::ButtonFace, A::Left,   false},
    {"电压显示框",        K::EditBox,    {99, 44, 190, 72},    kShown,  kTab,   "0",                    kDigits,     kBlue,       B::ButtonFace, A::Right,  false},
    {"功率显示框",        K::EditBox,    {99, 121, 190, 63},   kShown,  kTab,   "0",                    kDigits,     kBlue,       B::ButtonFace, A::Right,  false},
    {"标签2",             K::Label,      {14, 57, 90, 52},     kShown,  kNoTab, "电压：",               kYaHei32,    kBlack,      B::ButtonFace, A::Left,   false},
    {"标签1",             K::Label,      {14, 129, 90, 53},    kShown,  kNoTab, "功率：",               kYaHei32,    kBlack,      B::ButtonFace, A::Left,   false},
    {"按钮2",             K::Button,     {561, 9, 104, 35},    kShown,  kTab,   "开始记时",             kNSimSun14,  kSystemText, B::System,     A::Centre, false},
    {"按钮1",             K::Button,     {113, 8, 80, 32},     kShown,  kTab,   "打开串口",             kGui,        kSystemText, B::System,     A::Centre, false},
};

constexpr std::string_view kTabOrder[] = {
    "按钮1", "按钮2", "功率显示框", "电压显示框", "串口号", "按钮4", "电流显示框", "电阻显示框",
    "瓦时显示框", "安时显示框", "小时", "分钟", "秒数", "天数", "记录数据选择框", "曲线图控件1",
    "单选框1", "单选框2",
};
// clang-format on

}  // namespace

std::span<const ControlLayout> windowControls() {
    return kControls;
}

std::span<const std::string_view> tabOrder() {
    return kTabOrder;
}

const ControlLayout* findControl(std::string_view name) {
    const auto* found = std::find_if(std::begin(kControls), std::end(kControls),
                                     [name](const ControlLayout& c) { return c.name == name; });
    return found == std::end(kControls) ? nullptr : found;
}

Point centredPosition(int screenWidth, int screenHeight) {
    return {(screenWidth - kOuterWidth) / 2, (screenHeight - kOuterHeight) / 2};
}

int editBoxHeight(int storedHeight, int textHeight) {
    const int least = textHeight + 2 * k3dEdgeHeight;
    return storedHeight < least ? least : storedHeight;
}

FormControl formControl(MainForm& form, std::string_view name) {
    // One row per model control; labels and the chart are not in the form.
    const std::pair<std::string_view, FormControl> controls[] = {
        {"电压显示框", &form.电压显示框},
        {"电流显示框", &form.电流显示框},
        {"功率显示框", &form.功率显示框},
        {"电阻显示框", &form.电阻显示框},
        {"瓦时显示框", &form.瓦时显示框},
        {"安时显示框", &form.安时显示框},
        {"天数", &form.天数},
        {"小时", &form.小时},
        {"分钟", &form.分钟},
        {"秒数", &form.秒数},
        {"临时转换框", &form.临时转换框},
        {"串口数据更新时间", &form.串口数据更新时间},
        {"串口号", &form.串口号},
        {"波特率", &form.波特率},
        {"记录数据选择框", &form.记录数据选择框},
        {"单选框1", &form.单选框1},
        {"单选框2", &form.单选框2},
        {"按钮1", &form.按钮1},
        {"按钮4", &form.按钮4},
        {"按钮2", &form.按钮2},
        {"时钟1", &form.时钟1},
        {"时钟2", &form.时钟2},
        {"时钟3", &form.时钟3},
        {"外形框1", &form.外形框1},
        {"端口1", &form.端口1},
    };
    for (const auto& [controlName, control] : controls) {
        if (controlName == name) {
            return control;
        }
    }
    return std::monostate{};
}

}  // namespace pemvora::app

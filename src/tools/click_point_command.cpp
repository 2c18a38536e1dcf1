#include "tools/click_point_command.h"

#include "app/window_layout.h"
#include "platform/number_text.h"

namespace pemvora::tools {
namespace {

constexpr const char* kUsage =
    "usage: pemvora click-point CONTROL\n"
    "\n"
    "Prints where to click the window's control named CONTROL (按钮1 is 打开串口, 按钮4\n"
    "关闭串口, 记录数据选择框 the record box, 电压显示框 the voltage box) as \"X Y\", in\n"
    "pixels from the top left corner of the window's client area.\n";

}  // namespace

int runClickPoint(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, out);
        return 0;
    }
    if (args.size() != 1) {
        std::fprintf(err, "pemvora click-point: name one control\n\n%s", kUsage);
        return 2;
    }
    const app::ControlLayout* control = app::findControl(args[0]);
    if (control == nullptr || !control->shown) {
        std::fprintf(err, "pemvora click-point: the window shows no control named '%s'\n",
                     args[0].c_str());
        return 2;
    }
    const app::Point at = app::clickPoint(*control);
    std::fprintf(out, "%s %s\n", platform::intToText(at.x).c_str(),
                 platform::intToText(at.y).c_str());
    return 0;
}

}  // namespace pemvora::tools

#include "tools/click_point_command.h"

#include "app/window_layout.h"
#include "platform/command_line.h"
#include "platform/number_text.h"
#include "platform/text_ops.h"

#include <optional>
#include <vector>

namespace pemvora::tools {

using platform::CommandLine;
using platform::kHelpOptions;

namespace {

constexpr const char* kUsage =
    "usage: pemvora click-point CONTROL\n"
    "\n"
    "Prints where to click the window's control named CONTROL (按钮1 is 打开串口, 按钮4\n"
    "关闭串口, 记录数据选择框 the record box, 电压显示框 the voltage box) as \"X Y\", in\n"
    "pixels from the top left corner of the window's client area.\n";

}  // namespace

int runClickPoint(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
    std::vector<std::string> names;
    CommandLine line("pemvora click-point", std::string(kUsage) + "\n" + kHelpOptions);
    line.arguments([&names](const std::string& name) {
            names.push_back(name);
            return std::string();
        })
        .check([&names]() -> std::string {
            return names.size() == 1 ? std::string() : "name one control";
        });
    if (const std::optional<int> status = line.parse(args, out, err)) {
        return *status;
    }
    // The check above let exactly one name through, so front() is there to read.
    const app::ControlLayout* control = app::findControl(names.front());
    // A control that exists but is not shown is refused like an unknown name, with exit code 2 and
    // nothing on standard output.
    if (control == nullptr || !control->shown) {
        return line.refuse(
            err, "the window shows no control named " + platform::quotedValue(names.front()));
    }
    const app::Point at = app::clickPoint(*control);
    std::fprintf(out, "%s %s\n", platform::intToText(at.x).c_str(),
                 platform::intToText(at.y).c_str());
    return 0;
}

}  // namespace pemvora::tools

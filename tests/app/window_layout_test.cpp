#include "app/window_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pemvora::app {
namespace {

TEST(WindowLayout, CentredByIntegerDivisionOfTheOuterSize) {
    EXPECT_EQ(centredPosition(1024, 768), (Point{170, 73}));
    EXPECT_EQ(centredPosition(1920, 1080), (Point{618, 229}));
    EXPECT_EQ(centredPosition(683, 622), (Point{0, 0}));
}

TEST(WindowLayout, EditBoxGrowsToItsTextHeightPlusTheEdges) {
    struct Case {
        const char* name;
        int stored;
        int textHeight;
        int expected;
    };
    const Case cases[] = {
        {"clock box with a 48 px font grows", 48, 68, 72},
        {"value box just high enough stays", 63, 59, 63},
        {"value box one short grows", 63, 60, 64},
        {"tall box stays", 72, 20, 72},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editBoxHeight(c.stored, c.textHeight), c.expected) << c.name;
    }
}

TEST(WindowLayout, ClientAreaHoldsEveryShownControlButTheChartsLeftEdge) {
    EXPECT_EQ(kClientWidth, 677);
    EXPECT_EQ(kClientHeight, 597);
    for (const ControlLayout& c : windowControls()) {
        if (!c.shown) {
            continue;
        }
        SCOPED_TRACE(std::string(c.name));
        EXPECT_LE(c.rect.left + c.rect.width, kClientWidth);
        EXPECT_LE(c.rect.top + c.rect.height, kClientHeight);
        EXPECT_GE(c.rect.top, 0);
        EXPECT_EQ(c.rect.left < 0, c.kind == ControlKind::LineChart);
    }
    EXPECT_EQ(findControl("曲线图控件1")->rect.left, -5);
}

TEST(WindowLayout, TabOrderVisitsExactlyTheShownTabStops) {
    std::set<std::string_view> inOrder;
    for (const std::string_view name : tabOrder()) {
        const ControlLayout* c = findControl(name);
        ASSERT_NE(c, nullptr) << std::string(name);
        EXPECT_TRUE(c->shown && c->tabStop) << std::string(name);
        EXPECT_TRUE(inOrder.insert(name).second) << std::string(name) << " twice";
    }
    for (const ControlLayout& c : windowControls()) {
        EXPECT_EQ(c.tabStop, inOrder.count(c.name) == 1) << std::string(c.name);
    }
    EXPECT_EQ(tabOrder().front(), "按钮1");
    EXPECT_EQ(tabOrder().back(), "单选框2");
}

TEST(WindowLayout, EveryControlOfTheFormIsInTheTableWithItsKind) {
    MainForm form;
    std::set<std::string_view> names;
    std::size_t bound = 0;
    for (const ControlLayout& c : windowControls()) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_TRUE(names.insert(c.name).second) << "name twice";
        const FormControl control = formControl(form, c.name);
        switch (c.kind) {
            case ControlKind::Label:
            case ControlKind::LineChart:
                EXPECT_TRUE(std::holds_alternative<std::monostate>(control));
                continue;
            case ControlKind::EditBox:
                EXPECT_TRUE(std::holds_alternative<platform::EditBox*>(control));
                EXPECT_EQ(std::get<platform::EditBox*>(control)->text(), c.text);
                break;
            case ControlKind::ComboBox:
                EXPECT_TRUE(std::holds_alternative<platform::ComboBox*>(control));
                EXPECT_EQ(std::get<platform::ComboBox*>(control)->text(), c.text);
                break;
            case ControlKind::Button:
                EXPECT_TRUE(std::holds_alternative<platform::Button*>(control));
                EXPECT_EQ(std::get<platform::Button*>(control)->caption(), c.text);
                break;
            case ControlKind::CheckBox:
                EXPECT_TRUE(std::holds_alternative<platform::CheckBox*>(control));
                break;
            case ControlKind::RadioBox:
                EXPECT_TRUE(std::holds_alternative<platform::RadioBox*>(control));
                break;
            case ControlKind::ShapeBox:
                EXPECT_TRUE(std::holds_alternative<platform::ShapeBox*>(control));
                break;
            case ControlKind::Timer:
                EXPECT_TRUE(std::holds_alternative<platform::Timer*>(control));
                break;
            case ControlKind::SerialPort:
                EXPECT_TRUE(std::holds_alternative<platform::SerialPort*>(control));
                break;
        }
        ++bound;
    }
    EXPECT_EQ(windowControls().size(), 48U);
    EXPECT_EQ(bound, 25U);  // every member control of MainForm
    EXPECT_TRUE(std::holds_alternative<std::monostate>(formControl(form, "不存在")));
}

}  // namespace
}  // namespace pemvora::app

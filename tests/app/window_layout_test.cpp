/*
 * Checks the table of the window's controls and the functions that compute from it or search it.
 * The table is held against itself (names, members, tab stops, bounds) and against a newly built
 * MainForm, whose texts and captions must equal the table's. Lookups are compared by address, so
 * findControl has to return the very row that windowControls() lists, not an equal copy.
 */
#include "app/window_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pemvora::app {
namespace {

TEST(WindowLayout, CentredByIntegerDivisionOfTheOuterSize) {
    // The expected points follow from an outer size of 683 x 622: (1024 - 683) / 2 = 170.5 is cut
    // to 170, and (768 - 622) / 2 = 73.
    EXPECT_EQ(centredPosition(1024, 768), (Point{170, 73}));
    EXPECT_EQ(centredPosition(1920, 1080), (Point{618, 229}));
    EXPECT_EQ(centredPosition(683, 622), (Point{0, 0}));
}

// The result is the larger of the stored height and the text height plus 4: 60 + 4 = 64 beats 63,
// while 59 + 4 = 63 leaves the box as it is.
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
        // The comparison holds both ways: a line chart must start left of the client area, and a
        // control of another kind must not.
        EXPECT_EQ(c.rect.left < 0, c.kind() == ControlKind::LineChart);
    }
    EXPECT_EQ(findControl("曲线图控件1")->rect.left, -5);
}

TEST(WindowLayout, TabOrderVisitsExactlyTheShownTabStops) {
    std::set<std::string_view> inOrder;
    for (const ControlLayout* c : tabOrder()) {
        EXPECT_TRUE(c->shown && c->tabStop) << std::string(c->name);
        EXPECT_TRUE(inOrder.insert(c->name).second) << std::string(c->name) << " twice";
    }
    for (const ControlLayout& c : windowControls()) {
        // With the loop above, this makes the two sets equal: a row marked as a tab stop but
        // missing from the order fails here, and so does a hidden one, since the order may hold
        // only shown controls.
        EXPECT_EQ(c.tabStop, inOrder.count(c.name) == 1) << std::string(c.name);
    }
    EXPECT_EQ(tabOrder().front()->name, "按钮1");
    EXPECT_EQ(tabOrder().back()->name, "单选框2");
}

TEST(WindowLayout, EveryControlOfTheFormIsInTheTableWithItsInitialText) {
    const MainForm form;
    std::set<std::string_view> names;
    std::size_t bound = 0;
    for (const ControlLayout& c : windowControls()) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_TRUE(names.insert(c.name).second) << "name twice";
        EXPECT_EQ(findControl(c.name), &c);
        if (c.kind() == ControlKind::Label) {
            // Labels have no member in MainForm, so they are found by name alone and skip the
            // member checks below.
            EXPECT_TRUE(std::holds_alternative<std::monostate>(c.member));
            continue;
        }
        // If two rows named the same member, the lookup could return only one of them and the
        // other row would fail here.
        EXPECT_EQ(findControl(c.member), &c) << "member twice";
        const auto* edit = std::get_if<platform::EditBox MainForm::*>(&c.member);
        const auto* combo = std::get_if<platform::ComboBox MainForm::*>(&c.member);
        const auto* button = std::get_if<platform::Button MainForm::*>(&c.member);
        if (edit != nullptr) {
            // get_if gives a pointer to the stored member pointer, hence two steps: *edit is the
            // member pointer, and .* applies it to the form.
            EXPECT_EQ((form.*(*edit)).text(), c.text);
        } else if (combo != nullptr) {
            EXPECT_EQ((form.*(*combo)).text(), c.text);
        } else if (button != nullptr) {
            EXPECT_EQ((form.*(*button)).caption(), c.text);
        }
        ++bound;
    }
    // The 48 rows less the 26 bound ones leave 22 labels; a control added to the form or the table
    // changes these counts.
    EXPECT_EQ(windowControls().size(), 48U);
    EXPECT_EQ(bound, 26U);  // every member control of MainForm
    EXPECT_EQ(findControl("不存在"), nullptr);
}

TEST(WindowLayout, KindFollowsTheMember) {
    EXPECT_EQ(findControl(&MainForm::电压显示框)->kind(), ControlKind::EditBox);
    EXPECT_EQ(findControl(&MainForm::串口号)->kind(), ControlKind::ComboBox);
    EXPECT_EQ(findControl(&MainForm::记录数据选择框)->kind(), ControlKind::CheckBox);
    EXPECT_EQ(findControl(&MainForm::单选框1)->kind(), ControlKind::RadioBox);
    EXPECT_EQ(findControl(&MainForm::按钮2)->kind(), ControlKind::Button);
    EXPECT_EQ(findControl(&MainForm::外形框1)->kind(), ControlKind::ShapeBox);
    EXPECT_EQ(findControl(&MainForm::曲线图控件1)->kind(), ControlKind::LineChart);
    EXPECT_EQ(findControl(&MainForm::时钟2)->kind(), ControlKind::Timer);
    EXPECT_EQ(findControl(&MainForm::端口1)->kind(), ControlKind::SerialPort);
    // A label has no member to look up, so this one is found by name.
    EXPECT_EQ(findControl("标签3")->kind(), ControlKind::Label);
}

}  // namespace
}  // namespace pemvora::app

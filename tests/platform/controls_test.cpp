/*
 * Pins down how the platform controls treat a write by the program as opposed to an action by the
 * user. Writing a check or radio box raises no click, while click() changes the state and runs
 * onClick; an edit box takes typed text only if it was built to accept it. The other tests cover
 * when change notices are sent, when a subscription ends, and how timer and port settings are
 * clamped.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/button.h"
#include "platform/check_box.h"
#include "platform/combo_box.h"
#include "platform/edit_box.h"
#include "platform/radio_box.h"
#include "platform/serial_port.h"
#include "platform/timer.h"

namespace pemvora::platform {
namespace {

TEST(EditBox, ReadsBackExactlyWhatWasWritten) {
    EditBox hidden{"", Typing::Accepted};
    hidden.setText("161.7.0.16.1");
    EXPECT_EQ(hidden.text(), "161.7.0.16.1");
    hidden.setText("");
    EXPECT_EQ(hidden.text(), "");
}

TEST(EditBox, OnlyABoxThatAcceptsTypingTakesTheUsersText) {
    EditBox voltage{"0", Typing::Accepted};
    EditBox power{"0"};
    EXPECT_TRUE(voltage.type("12.5"));
    EXPECT_EQ(voltage.text(), "12.5");
    EXPECT_FALSE(power.type("99"));
    EXPECT_EQ(power.text(), "0");
}

TEST(EditBox, APastedLineBreakBecomesASpace) {
    EditBox voltage{"0", Typing::Accepted};
    // Each CR and each LF turns into one space, so "\r\n" leaves two and the final "\n" one.
    EXPECT_TRUE(voltage.type("12.3\r\n4\n"));
    EXPECT_EQ(voltage.text(), "12.3  4 ");
}

TEST(EditBox, EveryWriteNotifies) {
    EditBox box{"0"};
    int notified = 0;
    // The handle has to be kept, since the subscription ends when it is destroyed.
    const auto subscription = box.changed.subscribe([&] { ++notified; });
    // Writing the same text again still notifies, unlike Timer, where an unchanged period raises
    // nothing.
    box.setText("1");
    box.setText("1");
    EXPECT_EQ(notified, 2);
}

TEST(Notifier, SubscriptionEndsWithItsOwnerInEitherOrder) {
    int calls = 0;
    // Declared outside the box's block so that it is still alive when the box and its notifier are
    // destroyed.
    Notifier::Subscription outlives;
    {
        EditBox box;
        {
            const auto scoped = box.changed.subscribe([&] { ++calls; });
            box.setText("a");
        }
        box.setText("b");  // the scoped subscription is gone
        outlives = box.changed.subscribe([&] { ++calls; });
    }
    outlives.reset();  // the box is gone; this must not touch it
    EXPECT_EQ(calls, 1);
}

TEST(ComboBox, TextIsTheSelectedItem) {
    ComboBox baud({"2400", "4800"});
    EXPECT_EQ(baud.text(), "2400");
    baud.select(1);
    EXPECT_EQ(baud.text(), "4800");
    // Index 9 is past the two items, so the selection stays where it was.
    baud.select(9);
    EXPECT_EQ(baud.text(), "4800");
    EXPECT_EQ(ComboBox({}).text(), "");
}

TEST(CheckBox, ClickTogglesAndRaisesWriteDoesNot) {
    CheckBox box;
    int clicks = 0;
    box.onClick = [&] { ++clicks; };
    // 5 is stored as 1, so the click that follows turns the box to 0.
    box.setChecked(5);
    EXPECT_EQ(box.checked(), 1);
    EXPECT_EQ(clicks, 0);
    box.click();
    EXPECT_EQ(box.checked(), 0);
    EXPECT_EQ(clicks, 1);
}

TEST(RadioBox, ClickChecksItAndUnchecksTheOthersBeforeItsEvent) {
    RadioBox first{1};
    RadioBox second{0};
    RadioGroup group;
    group.add(first);
    group.add(second);
    std::vector<int> seen;
    // Records both states at the moment of the event: the handler must already find the other
    // button unchecked.
    second.onClick = [&] { seen = {first.checked(), second.checked()}; };
    second.click();
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
}

TEST(RadioBox, AWriteSetsOnlyThatButtonAndRaisesNothing) {
    RadioBox first{1};
    RadioBox second{0};
    RadioGroup group;
    group.add(first);
    group.add(second);
    int clicks = 0;
    second.onClick = [&] { ++clicks; };
    // Both buttons end up checked, because the group keeps a single choice on clicks only; code
    // that writes one button must clear the others itself.
    second.setChecked(1);
    EXPECT_EQ(first.checked(), 1);
    EXPECT_EQ(second.checked(), 1);
    EXPECT_EQ(clicks, 0);
}

TEST(Timer, PeriodWriteRule) {
    Timer timer{0};
    int restarts = 0;
    const auto subscription = timer.restarted.subscribe([&] { ++restarts; });
    timer.setPeriod(-5);
    EXPECT_EQ(timer.period(), 0);
    EXPECT_EQ(restarts, 0);  // -5 is stored as 0, which it already had
    timer.setPeriod(1000);
    timer.setPeriod(1000);  // the same value does not restart
    EXPECT_EQ(restarts, 1);
    // Going to 500 and then to 0 are both changes, so each counts, and the total goes from 1 to 3.
    timer.setPeriod(500);
    timer.setPeriod(0);
    EXPECT_EQ(restarts, 3);
    EXPECT_EQ(Timer{-1}.period(), 0);
}

TEST(SerialPort, SettingsAreClamped) {
    SerialPort port;
    EXPECT_EQ(port.portNumber(), 5);
    EXPECT_EQ(port.baudRate(), 38400);
    // Port numbers below 1 become 1, and 20 is taken although the default is 5; a negative baud
    // rate becomes 0.
    port.setPortNumber(0);
    EXPECT_EQ(port.portNumber(), 1);
    port.setPortNumber(-7);
    EXPECT_EQ(port.portNumber(), 1);
    port.setPortNumber(20);
    EXPECT_EQ(port.portNumber(), 20);
    port.setBaudRate(-1);
    EXPECT_EQ(port.baudRate(), 0);
    port.setBaudRate(2400);
    EXPECT_EQ(port.baudRate(), 2400);
}

}  // namespace
}  // namespace pemvora::platform

#include <TrayEvents.h>

#include <gtest/gtest.h>

namespace lorvik {
namespace {

struct TrayCase
{
    QSystemTrayIcon::ActivationReason reason;
    TrayHost host;
    TrayAction expected;
};

// The whole table: every kind of event on both kinds of host.
TEST(TrayAction, MapsEachIconEventToItsAction)
{
    using R = QSystemTrayIcon;
    const TrayCase cases[] = {
        // An XEmbed area: only the double click toggles; a single click does nothing.
        {R::DoubleClick, TrayHost::XEmbed, TrayAction::ToggleWindow},
        {R::Context, TrayHost::XEmbed, TrayAction::OpenMenu},
        {R::Trigger, TrayHost::XEmbed, TrayAction::None},
        {R::MiddleClick, TrayHost::XEmbed, TrayAction::None},
        {R::Unknown, TrayHost::XEmbed, TrayAction::None},
        // A host that reports only activations: the activation is the way back to the window.
        {R::Trigger, TrayHost::StatusNotifierItem, TrayAction::ToggleWindow},
        {R::Context, TrayHost::StatusNotifierItem, TrayAction::OpenMenu},
        {R::DoubleClick, TrayHost::StatusNotifierItem, TrayAction::ToggleWindow},
        {R::MiddleClick, TrayHost::StatusNotifierItem, TrayAction::None},
        {R::Unknown, TrayHost::StatusNotifierItem, TrayAction::None},
    };
    for (const TrayCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "reason " << int(c.reason) << ", host " << int(c.host));
        EXPECT_EQ(trayAction(c.reason, c.host), c.expected);
    }
}

} // namespace
} // namespace lorvik

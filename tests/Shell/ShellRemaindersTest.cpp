// Shell pieces nothing opens: the launch overlays, the unfinished bar items
// and the process-wide text holder.
#include <gtest/gtest.h>

#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/Image.h"
#include "Shell/ApplicationGlobal.h"
#include "Shell/NavigationBarItems.h"
#include "Shell/SplashScreens.h"
#include "support/TestSupport.h"

namespace {

using platform::Device;
using platform::Orientation;
using platform::Rect;

// Exercises small shell views and holders directly, without launching the app. The controllers are
// driven by hand, through loading the view, appearance transitions and orientation changes on the
// shared device, after which their subviews, images and frames are read back. Two of the tests
// touch state that outlives them: the shared text holder, which is put back to its default, and
// the current device's orientation.
class ShellRemaindersTest : public kvttest::PlatformTest {};

TEST_F(ShellRemaindersTest, ApplicationGlobalHoldsOneTextAndSaysWhenItGoes) {
    auto& global = ApplicationGlobal::sharedManager();
    EXPECT_EQ(&global, &ApplicationGlobal::sharedManager());
    EXPECT_EQ(global.someProperty(), "Default Property Value");
    global.setSomeProperty("changed");
    EXPECT_EQ(ApplicationGlobal::sharedManager().someProperty(), "changed");
    global.setSomeProperty("Default Property Value");

    // Only the local object below is destroyed during the capture, as the shared one stays alive,
    // so exactly one line is expected. It is compared as a whole, letter for letter.
    platform::ConsoleCapture console;
    { ApplicationGlobal other; }
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Application Gloabl is deallocated"});
}

TEST_F(ShellRemaindersTest, FilterItemIsNeverMadeAndTheMenuButtonReadsMENU) {
    // Asked twice, because a first call could have created the item and left it for the second to
    // return.
    EXPECT_FALSE(FilterBarButtonItem::sharedInstance());
    EXPECT_FALSE(FilterBarButtonItem::sharedInstance());

    MenuButtonView menu(Rect{0, 0, 80, 32});
    ASSERT_TRUE(menu.titleLabel());
    EXPECT_EQ(menu.titleLabel()->text(), "MENU");
    EXPECT_EQ(menu.titleLabel()->font(), platform::Font::boldSystemFont(14));
    EXPECT_EQ(menu.titleLabel()->frame(), (Rect{0, 0, 80, 32}));
    // An assertion that stops the test, since front() on an empty list would be undefined
    // behaviour.
    ASSERT_EQ(menu.subviews().size(), 2u);
    EXPECT_GT(menu.subviews().front()->cornerRadius(), 0) << "rounded";
}

TEST_F(ShellRemaindersTest, SplashControllerLaysItsImageOverTheScreenOnEachAppearance) {
    auto splash = std::make_shared<SplashController>();
    auto image = platform::Image::named("LaunchImage-700-Portrait");
    ASSERT_TRUE(image);
    splash->setSplashScreenImage(image);
    splash->loadViewIfNeeded();
    // Disappearing takes nothing away: the first appearance leaves one image view and the second
    // leaves two. The count therefore equals the number of appearances, and the newest view is at
    // the back.
    for (std::size_t appearance = 1; appearance <= 2; ++appearance) {
        splash->beginAppearanceTransition(true, false);
        splash->endAppearanceTransition();
        ASSERT_EQ(splash->view()->subviews().size(), appearance);
        auto shown = std::dynamic_pointer_cast<platform::ImageView>(splash->view()->subviews().back());
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->image(), image);
        EXPECT_EQ(shown->frame(), (Rect{0, 0, 768, 1024}));
        splash->beginAppearanceTransition(false, false);
        splash->endAppearanceTransition();
    }
}

TEST_F(ShellRemaindersTest, SplashOverlayFollowsTheDevice) {
    auto overlay = std::make_shared<SplashViewController>();
    overlay->loadViewIfNeeded();
    struct Step {
        Orientation orientation;
        const char* image;
        Rect frame;
    };
    // The order of the steps matters. FaceUp comes straight after a landscape step, so a device
    // laid flat has to bring back the portrait picture and frame, 768 by 1024, and not keep the
    // 1024 by 768 of the step before.
    const Step steps[] = {
        {Orientation::Portrait, "LaunchImage-700-Portrait", {0, 0, 768, 1024}},
        {Orientation::LandscapeLeft, "LaunchImage-700-Landscape", {0, 0, 1024, 768}},
        {Orientation::FaceUp, "LaunchImage-700-Portrait", {0, 0, 768, 1024}}, // upright again
        {Orientation::LandscapeRight, "LaunchImage-700-Landscape", {0, 0, 1024, 768}},
        {Orientation::PortraitUpsideDown, "LaunchImage-700-Portrait", {0, 0, 768, 1024}},
    };
    for (const Step& s : steps) {
        // A device that already has the wanted orientation is left alone, so a first step in
        // portrait checks what loading the view alone has set up.
        if (Device::current().orientation() != s.orientation) Device::current().setOrientation(s.orientation);
        ASSERT_TRUE(overlay->imageView()->image()) << s.image;
        EXPECT_EQ(overlay->imageView()->image()->name(), s.image);
        EXPECT_EQ(overlay->imageView()->frame(), s.frame) << s.image;
        EXPECT_EQ(overlay->view()->frame(), s.frame) << s.image;
    }

    // The init screen takes every navigation as it comes.
    InitViewController init;
    platform::WebView web;
    EXPECT_TRUE(init.shouldStartLoadWithRequest(web, platform::URLRequest{}, platform::NavigationType::LinkClicked));
}

} // namespace

#include <gtest/gtest.h>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/View.h"
#include "UITestSupport.h"

using namespace platform;

namespace {

class ViewsTest : public uitest::UITest {};

TEST_F(ViewsTest, TouchesReachOnlyInteractiveShownViews) {
    auto screenView = std::make_shared<View>(Rect{0, 0, 768, 1024});
    auto button = std::make_shared<Button>(Button::Type::Custom, Rect{10, 10, 100, 44});
    screenView->addSubview(button);
    int taps = 0;
    button->addAction(ControlEvent::TouchUpInside, [&](Control&) { ++taps; });
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; });
    screenView->addGestureRecognizer(tap);

    EXPECT_TRUE(button->simulateTap());
    EXPECT_TRUE(tap->simulateTap());
    EXPECT_EQ(taps, 2);

    // The menu is open: the screen's view takes no touches, nor do its subviews.
    screenView->setUserInteractionEnabled(false);
    EXPECT_FALSE(button->simulateTap());
    EXPECT_FALSE(tap->simulateTap());
    screenView->setUserInteractionEnabled(true);
    button->setEnabled(false);
    EXPECT_FALSE(button->simulateTap());
    button->setEnabled(true);
    button->setHidden(true);
    EXPECT_FALSE(button->simulateTap());
    EXPECT_EQ(taps, 2);

    button->setTitle("Close");
    button->setTitle("Closing", ControlState::Selected);
    EXPECT_EQ(button->title(ControlState::Highlighted), "Close") << "falls back to the normal title";
    button->setSelected(true);
    EXPECT_EQ(button->currentTitle(), "Closing");
}

TEST_F(ViewsTest, SubviewsAreOwnedAndResizeWithTheirParent) {
    auto parent = std::make_shared<View>(Rect{0, 0, 768, 1024});
    std::weak_ptr<View> weakChild;
    {
        auto child = std::make_shared<View>(Rect{10, 10, 748, 100});
        child->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleBottomMargin);
        parent->addSubview(child);
        weakChild = child;
    }
    ASSERT_FALSE(weakChild.expired());
    parent->setFrame({0, 0, 1024, 768});
    EXPECT_EQ(weakChild.lock()->frame(), (Rect{10, 10, 1004, 100}));
    weakChild.lock()->removeFromSuperview();
    EXPECT_TRUE(weakChild.expired());
}

TEST_F(ViewsTest, AnimationsApplyAtOnceAndCompleteAfterTheirDuration) {
    auto v = std::make_shared<View>();
    bool done = false;
    View::animate(0.25, [&] { v->setAlpha(0); }, [&](bool) { done = true; });
    EXPECT_EQ(v->alpha(), 0);
    ASSERT_EQ(View::recordedAnimations().size(), 1u);
    EXPECT_EQ(View::recordedAnimations()[0].duration, 0.25);
    EXPECT_FALSE(done);
    loop().advanceBy(0.25);
    EXPECT_TRUE(done);
}

class Digits : public TextFieldDelegate {
public:
    bool shouldChangeCharacters(TextField&, std::size_t, std::size_t, const std::string& s) override {
        return s.empty() || (s[0] >= '0' && s[0] <= '9');
    }
    bool textFieldShouldReturn(TextField& f) override {
        returned = true;
        f.resignFirstResponder();
        return false;
    }
    bool returned = false;
};

TEST_F(ViewsTest, TextFieldsAskTheirDelegatePerKeystroke) {
    auto field = std::make_shared<TextField>(Rect{0, 0, 200, 30});
    auto digits = std::make_shared<Digits>();
    field->setDelegate(digits);
    int changes = 0;
    field->addAction(ControlEvent::EditingChanged, [&](Control&) { ++changes; });
    field->simulateTyping("a1b2");
    EXPECT_EQ(field->text(), "12");
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(field->isFirstResponder());
    field->simulateDeleteBackward();
    EXPECT_EQ(field->text(), "1");
    field->simulateReturn();
    EXPECT_TRUE(digits->returned);
    EXPECT_FALSE(field->isFirstResponder());

    auto toggle = std::make_shared<Switch>();
    bool seen = false;
    toggle->addAction(ControlEvent::ValueChanged, [&](Control& c) { seen = static_cast<Switch&>(c).isOn(); });
    EXPECT_TRUE(toggle->simulateToggle());
    EXPECT_TRUE(seen);
}

// The keyboard comes with the first focused field and goes with the last;
// moving between fields or a refused focus says nothing.
TEST_F(ViewsTest, TheKeyboardIsPostedAsItComesAndGoes) {
    struct Refuses : TextFieldDelegate {
        bool textFieldShouldBeginEditing(TextField&) override { return false; }
    };
    auto refuses = std::make_shared<Refuses>();
    auto root = std::make_shared<View>(Rect{0, 0, 768, 1024});
    auto first = std::make_shared<TextField>(Rect{0, 0, 200, 30});
    auto second = std::make_shared<TextField>(Rect{0, 40, 200, 30});
    auto locked = std::make_shared<TextField>(Rect{0, 80, 200, 30});
    locked->setDelegate(refuses);
    auto note = std::make_shared<TextView>(Rect{0, 120, 200, 60});
    for (const auto& v : std::initializer_list<std::shared_ptr<View>>{first, second, locked, note}) root->addSubview(v);

    NotificationRecorder recorder;
    std::vector<std::string> heard;
    auto steps = [&](const char* what) {
        std::string s = what;
        for (const auto& n : recorder.all()) s += " " + n.name;
        recorder.clear();
        heard.push_back(s);
    };
    EXPECT_FALSE(locked->becomeFirstResponder());
    steps("refused:");
    first->becomeFirstResponder();
    steps("first:");
    second->becomeFirstResponder();
    steps("second:");
    note->becomeFirstResponder();
    steps("note:");
    EXPECT_TRUE(Responder::isKeyboardVisible());
    note->resignFirstResponder();
    steps("resign:");
    EXPECT_FALSE(Responder::isKeyboardVisible());
    second->simulateBeginEditing();
    Responder::reset();
    steps("reset:");
    EXPECT_EQ(heard, (std::vector<std::string>{"refused:", "first: UIKeyboardWillShowNotification", "second:", "note:",
                                               "resign: UIKeyboardWillHideNotification",
                                               "reset: UIKeyboardWillShowNotification"}));

    // A field that goes away while edited takes the keyboard silently.
    second->becomeFirstResponder();
    recorder.clear();
    second->removeFromSuperview();
    second.reset();
    EXPECT_FALSE(Responder::isKeyboardVisible());
    EXPECT_TRUE(recorder.all().empty());
}

} // namespace

/*
 * Checks views from the outside: touch delivery, ownership and resizing, animation timing, text
 * input, and the keyboard's link to the focused field. Tests drive controls through simulated taps
 * and typing, then read back control state, delegate calls and posted notifications. Keyboard
 * focus and the list of recorded animations are reached through static calls, so they are not tied
 * to one view and each test counts on a clean start. Time moves only when a test advances the
 * loop.
 */
#include <gtest/gtest.h>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/ScreenDump.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "UITestSupport.h"

using namespace platform;

namespace {

class ViewsTest : public uitest::UITest {};

TEST_F(ViewsTest, TouchesReachOnlyInteractiveShownViews) {
    auto screenView = std::make_shared<View>(Rect{0, 0, 768, 1024});
    auto button = std::make_shared<Button>(Button::Type::Custom, Rect{10, 10, 100, 44});
    screenView->addSubview(button);
    // Both handlers raise the same counter, so 2 means the button's action and the recognizer each
    // ran once. The final check of 2 then proves that none of the refused taps got through.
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
    // Each obstacle is lifted before the next is set, so every refusal below has a single cause:
    // first a disabled button, then a hidden one.
    screenView->setUserInteractionEnabled(true);
    button->setEnabled(false);
    EXPECT_FALSE(button->simulateTap());
    button->setEnabled(true);
    button->setHidden(true);
    EXPECT_FALSE(button->simulateTap());
    EXPECT_EQ(taps, 2);

    button->setTitle("Close");
    button->setTitle("Closing", ControlState::Selected);
    // No title was set for the highlighted state, so the lookup gives "Close". Selecting the
    // button then switches the current title to "Closing", which has its own entry.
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
    // The parent grows 256 wider, and the flexible width takes all of it: 748 + 256 = 1004. It
    // also gets 256 shorter, which the flexible bottom margin absorbs (914 down to 658), so the
    // origin and the height of 100 stay.
    EXPECT_EQ(weakChild.lock()->frame(), (Rect{10, 10, 1004, 100}));
    // The temporary from lock() keeps the child alive during its own removal and dies at the end
    // of the statement, so the weak pointer has expired by the next line.
    weakChild.lock()->removeFromSuperview();
    EXPECT_TRUE(weakChild.expired());
}

TEST_F(ViewsTest, AnimationsApplyAtOnceAndCompleteAfterTheirDuration) {
    auto v = std::make_shared<View>();
    bool done = false;
    View::animate(0.25, [&] { v->setAlpha(0); }, [&](bool) { done = true; });
    // The model value changes inside the call to animate, with no wait. Only the completion is
    // tied to the duration, so it is still pending until the loop has moved on by the full 0.25.
    EXPECT_EQ(v->alpha(), 0);
    ASSERT_EQ(View::recordedAnimations().size(), 1u);
    EXPECT_EQ(View::recordedAnimations()[0].duration, 0.25);
    EXPECT_FALSE(done);
    loop().advanceBy(0.25);
    EXPECT_TRUE(done);
}

// Accepts a change by looking only at the first character of the inserted text, which is enough
// for typing one key at a time. Longer text starting with a digit would pass whole.
class Digits : public TextFieldDelegate {
public:
    bool shouldChangeCharacters(TextField&, std::size_t, std::size_t, const std::string& s) override {
        // Empty text stands for a deletion and has to be allowed, or the backspace step in the
        // test would be refused.
        return s.empty() || (s[0] >= '0' && s[0] <= '9');
    }
    bool textFieldShouldReturn(TextField& f) override {
        returned = true;
        // Focus is given up here by the delegate itself; the false it returns does not stop that.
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
    // The four keys are asked about one by one: "a" and "b" are refused, "1" and "2" go in.
    // Refused keys raise no EditingChanged, hence two changes and not four.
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
    // The action reads the switch through its argument, so seen turns true only if the new value
    // is already stored when the action fires.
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
    // The list type is spelled out because the elements are pointers to different classes, which
    // have to convert to a common View pointer.
    for (const auto& v : std::initializer_list<std::shared_ptr<View>>{first, second, locked, note}) root->addSubview(v);

    NotificationRecorder recorder;
    std::vector<std::string> heard;
    // Turns everything posted since the last call into one line and clears the recorder, so each
    // line belongs to a single focus change. A label with nothing after it means silence.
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
    // Resetting drops the focus without a hide notification: the "reset:" line holds only the show
    // posted when editing began just before.
    Responder::reset();
    steps("reset:");
    EXPECT_EQ(heard, (std::vector<std::string>{"refused:", "first: UIKeyboardWillShowNotification", "second:", "note:",
                                               "resign: UIKeyboardWillHideNotification",
                                               "reset: UIKeyboardWillShowNotification"}));

    // A field that goes away while edited takes the keyboard silently.
    second->becomeFirstResponder();
    // Discards the show notification from the refocus, so the check below sees only what the
    // field's departure posts.
    recorder.clear();
    second->removeFromSuperview();
    // The root has already let go of the field, so this releases the last strong reference the
    // test knows of. The root was never put in a window, unlike the forms in the next test.
    second.reset();
    EXPECT_FALSE(Responder::isKeyboardVisible());
    EXPECT_TRUE(recorder.all().empty());
}

// A field or text view taken out of its window (its form removed, or moved
// out) stops being edited and the keyboard goes down, even when its delegate
// would refuse to let go; moved within its window it stays edited.
TEST_F(ViewsTest, EditingEndsWhenTheFieldLeavesItsWindow) {
    // Serves as delegate for both kinds of input and logs into one list. Its refusal to end
    // editing would show as "should end"; the expected list holds only "ended", so a forced end
    // must skip the question and still report the result.
    struct Heard : TextFieldDelegate, TextViewDelegate {
        std::vector<std::string> calls;
        bool textFieldShouldEndEditing(TextField&) override {
            calls.push_back("should end");
            return false;
        }
        void textFieldDidEndEditing(TextField&) override { calls.push_back("ended"); }
        void textViewDidEndEditing(TextView&) override { calls.push_back("ended"); }
    };
    using Move = std::function<void(View& form, const std::shared_ptr<View>& edited, Window& other)>;
    const struct {
        const char* what;
        bool textView;
        Move move;
        bool stillEdited;
    } cases[] = {
        {"field's form removed", false, [](View& form, auto&, auto&) { form.removeFromSuperview(); }, false},
        {"text view's form removed", true, [](View& form, auto&, auto&) { form.removeFromSuperview(); }, false},
        {"field moved into a loose view", false, [](auto&, auto& edited, auto&) { std::make_shared<View>()->addSubview(edited); }, false},
        {"field moved to another window", false, [](auto&, auto& edited, Window& other) { other.addSubview(edited); }, false},
        {"field moved within its window", false, [](View& form, auto& edited, auto&) { form.superview()->addSubview(edited); }, true},
        {"field's form brought to the front", false, [](View& form, auto&, auto&) { form.superview()->addSubview(form.shared_from_this()); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto window = std::make_shared<Window>(Rect{0, 0, 768, 1024});
        auto other = std::make_shared<Window>(Rect{0, 0, 768, 1024});
        auto form = std::make_shared<View>(Rect{0, 0, 768, 1024});
        window->addSubview(form);
        // An empty sibling lies above the form, so adding the form again really changes its place
        // in the window.
        window->addSubview(std::make_shared<View>());
        auto heard = std::make_shared<Heard>();
        std::shared_ptr<View> edited;
        if (c.textView) {
            auto text = std::make_shared<TextView>(Rect{0, 0, 200, 60});
            text->setDelegate(heard);
            edited = text;
        } else {
            auto field = std::make_shared<TextField>(Rect{0, 0, 200, 30});
            field->setDelegate(heard);
            // The text is set up front, and typing an empty string later only starts the editing.
            // The text view instead gets its text by typing, so both kinds enter the move focused
            // and holding "typed".
            field->setText("typed");
            edited = field;
        }
        form->addSubview(edited);
        c.textView ? std::static_pointer_cast<TextView>(edited)->simulateTyping("typed")
                   : std::static_pointer_cast<TextField>(edited)->simulateTyping("");
        ASSERT_EQ(Responder::current(), edited.get());
        // Created after the focus is taken, so the keyboard's arrival is not recorded and a hide
        // is the only notification a case may expect.
        NotificationRecorder recorder;

        c.move(*form, edited, *other);

        EXPECT_EQ(Responder::current() == edited.get(), c.stillEdited);
        // The window's text dump has to agree with the responder, so "Keyboard up" appears exactly
        // in the cases that keep the focus.
        EXPECT_EQ(describeWindow(*window).find("Keyboard up") != std::string::npos, c.stillEdited);
        EXPECT_EQ(heard->calls, c.stillEdited ? std::vector<std::string>{} : std::vector<std::string>{"ended"});
        std::vector<std::string> posted;
        for (const auto& n : recorder.all()) posted.push_back(n.name);
        EXPECT_EQ(posted, c.stillEdited ? std::vector<std::string>{} : std::vector<std::string>{kKeyboardWillHideNotification});
        const std::string text = c.textView ? std::static_pointer_cast<TextView>(edited)->text()
                                            : std::static_pointer_cast<TextField>(edited)->text();
        EXPECT_EQ(text, "typed") << "the text stays";
        // Two cases end with the view still edited; clearing the focus keeps that from leaking
        // into the next case.
        Responder::reset();
    }
}

// The field being edited stops as another field or text view starts, and its
// delegate lets go of the one starting: that one is not touched once gone.
TEST_F(ViewsTest, AFieldLetGoOfAsTheLastOneStopsBeingEditedIsNotTouchedAfterwards) {
    // Holds the only strong reference to the view about to take the focus, and drops it from the
    // callback that fires while that view's becomeFirstResponder is still running.
    struct LetsGo : TextFieldDelegate {
        std::shared_ptr<View> next;
        void textFieldDidEndEditing(TextField&) override { next.reset(); }
    };
    for (const bool textView : {false, true}) {
        SCOPED_TRACE(textView ? "text view" : "field");
        auto first = std::make_shared<TextField>(Rect{0, 0, 200, 30});
        auto letsGo = std::make_shared<LetsGo>();
        first->setDelegate(letsGo);
        ASSERT_TRUE(first->becomeFirstResponder());
        std::weak_ptr<View> next;
        if (textView) {
            auto view = std::make_shared<TextView>(Rect{0, 40, 200, 60});
            next = view;
            letsGo->next = view;
            // With the local pointer gone, the delegate is the sole owner in this test, so its
            // callback really releases the view.
            view.reset();
            // The reference is taken before the call, and the pointer behind it is emptied during
            // it. The call still reports true, although nothing is left focused afterwards.
            EXPECT_TRUE(static_cast<TextView&>(*letsGo->next).becomeFirstResponder());
        } else {
            auto field = std::make_shared<TextField>(Rect{0, 40, 200, 30});
            next = field;
            letsGo->next = field;
            field.reset();
            EXPECT_TRUE(static_cast<TextField&>(*letsGo->next).becomeFirstResponder());
        }
        EXPECT_TRUE(next.expired());
        // The first field has stopped and the next one is gone, so the current responder must be
        // null and not a dangling pointer. This also leaves the second round without a focused
        // view at its start.
        EXPECT_EQ(Responder::current(), nullptr) << "one that is gone is edited no more";
    }
}

} // namespace

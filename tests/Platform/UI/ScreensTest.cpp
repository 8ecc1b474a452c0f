/*
 * Checks the order in which containers tell their screens that they load, appear and disappear,
 * and then how payment sheets read and when they can pay. Screens made by screen("A") write lines
 * such as "A.willAppear" into a shared journal, and take() returns those lines and empties it. A
 * test therefore calls take() after its setup to drop the setup's lines, and again after the step
 * it checks. Navigation stacks, tabs, the reveal panel, modal screens and pagers are driven both
 * by code and by simulated taps and drags. The payment tests need no window and work on the sheet
 * and its delegate alone.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/Controls.h"
#include "Platform/UI/PageViewController.h"
#include "Platform/UI/PaymentSheet.h"
#include "Platform/UI/RevealViewController.h"
#include "Platform/UI/TabBarController.h"
#include "UITestSupport.h"

using namespace platform;
using uitest::JournalScreen;

namespace {

class ScreensTest : public uitest::UITest {};

using Journal = std::vector<std::string>;

// Making a screen loads nothing; the first view() does, and a second call gives back the same view
// with no further viewDidLoad. The view also leads back to its screen.
TEST_F(ScreensTest, ViewLoadsLazilyOnce) {
    auto a = screen("A");
    EXPECT_FALSE(a->isViewLoaded());
    EXPECT_TRUE(take().empty());
    auto v = a->view();
    EXPECT_EQ(a->view(), v);
    EXPECT_EQ(v->viewController(), a);
    EXPECT_EQ(take(), Journal{"A.viewDidLoad"});
}

TEST_F(ScreensTest, PushAndPopFollowThePlatformOrderAndThePoppedScreenGoesAway) {
    auto nav = NavigationController::withRoot(screen("A"));
    auto window = show(nav);
    EXPECT_EQ(take(), (Journal{"A.viewDidLoad", "A.willAppear", "A.didAppear"}));

    // The screen is held strongly only inside the block below, so from there on the stack alone
    // keeps B alive and the weak pointer can tell when it lets go.
    std::weak_ptr<ViewController> weakB;
    {
        auto b = screen("B");
        weakB = b;
        nav->pushViewController(b, true);
        EXPECT_EQ(b->navigationController(), nav);
    }
    // B loads before any appearance call. The calls then interleave: both "will" calls come before
    // both "did" calls, and the leaving screen goes first in each pair. Only willAppear records
    // whether the move was animated.
    EXPECT_EQ(take(), (Journal{"B.viewDidLoad", "A.willDisappear", "B.willAppear(animated)", "A.didDisappear",
                               "B.didAppear"}));
    ASSERT_EQ(nav->viewControllers().size(), 2u);

    nav->popViewController(false);
    // B is destroyed last, after the whole exchange, so a screen can still count on being alive in
    // its didDisappear.
    EXPECT_EQ(take(), (Journal{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear", "B.dealloc"}));
    EXPECT_TRUE(weakB.expired());

    // The stack keeps a log of its moves. It stores the class of the screen as text, so the entry
    // still reads correctly after B is gone.
    ASSERT_EQ(nav->events().size(), 2u);
    EXPECT_EQ(nav->events()[0].kind, NavigationEvent::Kind::Push);
    EXPECT_TRUE(nav->events()[0].animated);
    EXPECT_EQ(nav->events()[0].screenClass, "uitest::JournalScreen");
    EXPECT_EQ(nav->events()[1].kind, NavigationEvent::Kind::Pop);
    EXPECT_FALSE(nav->events()[1].animated);
}

TEST_F(ScreensTest, PopToRootDropsTheMiddleWithoutCallbacks) {
    auto nav = NavigationController::withRoot(screen("A"));
    auto window = show(nav);
    nav->pushViewController(screen("B"), false);
    nav->pushViewController(screen("C"), false);
    take();
    // The returned list owns B and C, which is why no dealloc shows up in the journal until it is
    // cleared. B was covered by C and had already disappeared, so it hears nothing; only C and A
    // exchange calls.
    auto popped = nav->popToRootViewController(false);
    EXPECT_EQ(popped.size(), 2u);
    EXPECT_EQ(take(), (Journal{"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"}));
    popped.clear();
    EXPECT_EQ(take(), (Journal{"B.dealloc", "C.dealloc"}));
    EXPECT_EQ(nav->popViewController(true), nullptr) << "the root is never popped";
}

TEST_F(ScreensTest, PushOnAHiddenStackSendsNoAppearance) {
    auto tabs = std::make_shared<TabBarController>();
    auto navA = NavigationController::withRoot(screen("A"));
    auto navB = NavigationController::withRoot(screen("B"));
    tabs->setViewControllers({navA, navB});
    auto window = show(tabs);
    take();
    // The stack's tab is not selected, so C is not even loaded yet. Loading and appearance both
    // wait for the tab to be chosen, and B, which was covered before it was ever seen, never
    // loads.
    navB->pushViewController(screen("C"), false);
    EXPECT_TRUE(take().empty());
    tabs->setSelectedIndex(1);
    EXPECT_EQ(take(), (Journal{"C.viewDidLoad", "A.willDisappear", "C.willAppear", "A.didDisappear", "C.didAppear"}));
}

// Answers each question with the allow flag and writes down both calls in order, so a test can see
// that "did" follows only when "should" agreed.
class TabDelegate : public TabBarControllerDelegate {
public:
    bool allow = true;
    std::vector<std::string> calls;
    bool shouldSelectViewController(TabBarController& tabs, const std::shared_ptr<ViewController>& vc) override {
        calls.push_back("should:" + vc->screenNameForDump());
        return allow;
    }
    void didSelectViewController(TabBarController& tabs, const std::shared_ptr<ViewController>& vc) override {
        calls.push_back("did:" + vc->screenNameForDump());
    }
};

TEST_F(ScreensTest, APersonsTabTapAsksTheDelegateButCodeDoesNot) {
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({screen("A"), screen("B"), screen("C")});
    auto delegate = std::make_shared<TabDelegate>();
    tabs->setDelegate(delegate);
    auto window = show(tabs);

    // A selection made by code moves the tab without a word to the delegate, which could not veto
    // it either.
    tabs->setSelectedIndex(1);
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(tabs->selectedIndex(), 1u);

    // A tap asks first and reports afterwards, and the result says whether it was accepted. When
    // the delegate refuses below, there is no "did" call and the index stays at 2.
    EXPECT_TRUE(tabs->simulateTabTap(2));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should:C", "did:C"}));
    EXPECT_EQ(tabs->selectedIndex(), 2u);

    delegate->calls.clear();
    delegate->allow = false;
    EXPECT_FALSE(tabs->simulateTabTap(0));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should:A"}));
    EXPECT_EQ(tabs->selectedIndex(), 2u);
}

TEST_F(ScreensTest, RetappingAStackTabPopsItToItsRoot) {
    auto nav = NavigationController::withRoot(screen("A"));
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({nav});
    auto window = show(tabs);
    nav->pushViewController(screen("B"), false);
    // Tab 0 is already selected, so the tap changes no tab and takes the stack from two screens
    // down to its root.
    EXPECT_TRUE(tabs->simulateTabTap(0));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(ScreensTest, TabSwitchMovesAppearanceBetweenTabs) {
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({screen("A"), screen("B")});
    auto window = show(tabs);
    take();
    tabs->setSelectedIndex(1);
    EXPECT_EQ(take(), (Journal{"B.viewDidLoad", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    // Asking for the bar before setting the badge makes sure that it exists already, so the new
    // value has to reach an item that has been handed out.
    tabs->tabBar();
    tabs->viewControllers()[1]->tabBarItem()->setBadgeValue("3");
    EXPECT_EQ(tabs->tabBar()->items()[1]->badgeValue(), std::optional<std::string>("3"));
}

// A screen presented over a tab without covering it goes when its tab is
// turned away and comes back with it; one that covers its tab stays.
TEST_F(ScreensTest, AScreenOverATabGoesAndComesBackWithItsTab) {
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({screen("A"), screen("B")});
    auto window = show(tabs);
    auto over = screen("O");
    // This style does not cover the presenter, so A still counts as on screen underneath and
    // leaves and returns together with O.
    over->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    tabs->viewControllers()[0]->presentViewController(over, false);
    take();
    tabs->setSelectedIndex(1);
    EXPECT_EQ(take(), (Journal{"B.viewDidLoad", "A.willDisappear", "O.willDisappear", "B.willAppear", "A.didDisappear",
                               "O.didDisappear", "B.didAppear"}));
    tabs->setSelectedIndex(0);
    EXPECT_EQ(take(), (Journal{"B.willDisappear", "A.willAppear", "O.willAppear", "B.didDisappear", "A.didAppear",
                               "O.didAppear"}));
    // A hears nothing here, since it never disappeared while O was over it.
    over->dismissViewController(false);
    EXPECT_EQ(take(), (Journal{"O.willDisappear", "O.didDisappear"}));

    // With the default style F covers everything. The tabs can then turn both ways beneath it
    // without any screen being told, because none of them is in sight.
    auto full = screen("F");
    tabs->viewControllers()[0]->presentViewController(full, false);
    take();
    tabs->setSelectedIndex(1);
    tabs->setSelectedIndex(0);
    EXPECT_TRUE(take().empty()) << "under a covering screen the tabs turn unseen";
    EXPECT_EQ(full->appearanceState(), AppearanceState::Appeared);
}

// A screen over a tab that presents a screen covering it, itself or from a
// screen in it: the covering screen goes and comes back with the tab, and the
// covered one stays away until the covering one is closed, whether it came
// before the tab was turned away or while it was.
TEST_F(ScreensTest, AScreenCoveredByItsOwnFullScreenScreenStaysAwayWhenItsTabComesBack) {
    auto tabs = std::make_shared<TabBarController>();
    auto a = screen("A");
    tabs->setViewControllers({a, screen("B")});
    auto window = show(tabs);
    // One visit to B and back gets its loading out of the way, so the journals below hold
    // appearance calls only.
    tabs->setSelectedIndex(1);
    tabs->setSelectedIndex(0);
    for (const bool fromInside : {false, true}) {
        SCOPED_TRACE(fromInside ? "presented from the screen in it" : "presented by the screen over the tab");
        auto over = NavigationController::withRoot(screen("O"));
        over->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
        a->presentViewController(over, false);
        // The covering screen is presented either by the stack over the tab or by the screen
        // inside that stack; both must lead to the same journals.
        const std::shared_ptr<ViewController> presenter = fromInside ? over->topViewController() : over;
        auto full = screen("F");
        presenter->presentViewController(full, false);
        take();
        tabs->setSelectedIndex(1);
        // O is missing from this list because F covers it, so it had already disappeared. Only A,
        // which shares the tab, and F, which is in sight, go away.
        EXPECT_EQ(take(), (Journal{"A.willDisappear", "F.willDisappear", "B.willAppear", "A.didDisappear",
                                   "F.didDisappear", "B.didAppear"}));
        tabs->setSelectedIndex(0);
        EXPECT_EQ(take(), (Journal{"B.willDisappear", "A.willAppear", "F.willAppear", "B.didDisappear", "A.didAppear",
                                   "F.didAppear"}));
        // With the tab showing again, closing F uncovers O, and this is when O comes back.
        full->dismissViewController(false);
        EXPECT_EQ(take(), (Journal{"F.willDisappear", "O.willAppear", "F.didDisappear", "O.didAppear"}));

        // Presented while the tab is away: it comes with the tab.
        tabs->setSelectedIndex(1);
        take();
        auto later = screen("L");
        presenter->presentViewController(later, false);
        // L is loaded at once but gets no appearance calls, since the tab it belongs to is turned
        // away.
        EXPECT_EQ(take(), Journal{"L.viewDidLoad"});
        tabs->setSelectedIndex(0);
        EXPECT_EQ(take(), (Journal{"B.willDisappear", "A.willAppear", "L.willAppear", "B.didDisappear", "A.didAppear",
                                   "L.didAppear"}));
        // L arrived while the tab was away and covers O, so O has to stay disappeared when the tab
        // returns; a container that simply brought back what left with the tab would wake it
        // wrongly.
        EXPECT_EQ(over->topViewController()->appearanceState(), AppearanceState::Disappeared);
        // The innermost screen is closed first and then the one over the tab, which leaves A bare
        // for the next round.
        later->dismissViewController(false);
        over->dismissViewController(false);
        take();
    }
}

// Records each move along with the position the front held when "will" was called, so a test can
// tell that the notice came before the move.
class RevealSpy : public RevealViewControllerDelegate {
public:
    std::shared_ptr<RevealViewController> reveal;
    std::vector<std::string> calls;
    void willMoveToPosition(RevealViewController& r, FrontViewPosition p) override {
        // The front still sits where it was when the delegate hears of the move.
        calls.push_back(std::string("will:") + frontViewPositionName(p) + " from " +
                        frontViewPositionName(r.frontViewPosition()));
    }
    void didMoveToPosition(RevealViewController& r, FrontViewPosition p) override {
        calls.push_back(std::string("did:") + frontViewPositionName(p));
    }
};

TEST_F(ScreensTest, RevealToggleTellsTheDelegateBeforeEachMove) {
    auto front = screen("Front");
    auto reveal = std::make_shared<RevealViewController>(nullptr, front);
    reveal->setRightViewController(screen("Menu"));
    reveal->setRightViewRevealWidth(384);
    auto spy = std::make_shared<RevealSpy>();
    reveal->setDelegate(spy);
    auto window = show(reveal);
    take();

    // The right panel opens by sliding the front left by the reveal width, hence x = -384. The
    // menu is loaded on the first opening, and the front gets no appearance calls because part of
    // it stays in view.
    reveal->rightRevealToggle(true);
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::LeftSide);
    EXPECT_EQ(front->view()->frame().x, -384);
    EXPECT_EQ(take(), (Journal{"Menu.viewDidLoad", "Menu.willAppear(animated)", "Menu.didAppear"}));
    reveal->rightRevealToggle(true);
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Left);
    // Two toggles give four calls. Each "will" names the old position as the current one, which
    // shows that the delegate was told before the front moved.
    EXPECT_EQ(spy->calls, (std::vector<std::string>{"will:LeftSide from Left", "did:LeftSide", "will:Left from LeftSide",
                                                     "did:Left"}));
    EXPECT_EQ(take(), (Journal{"Menu.willDisappear", "Menu.didDisappear"}));
    EXPECT_EQ(front->revealViewController(), reveal);
}

TEST_F(ScreensTest, RevealGesturesOpenAndCloseTheRightPanel) {
    auto front = screen("Front");
    auto reveal = std::make_shared<RevealViewController>(nullptr, front);
    reveal->setRightViewController(screen("Menu"));
    reveal->setRightViewRevealWidth(384);
    auto window = show(reveal);
    // The recognizers belong to the reveal controller but are attached by the caller, to the view
    // that is to take the gestures.
    front->view()->addGestureRecognizer(reveal->panGestureRecognizer());
    front->view()->addGestureRecognizer(reveal->tapGestureRecognizer());

    reveal->tapGestureRecognizer()->simulateTap();
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Left) << "a tap on a closed front does nothing";
    // A drag to the right would uncover a rear panel, but the controller was made with a null one,
    // so the front stays where it is.
    reveal->panGestureRecognizer()->simulatePan(Point{100, 0});
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Left) << "no rear panel to drag to";
    // Half of the 384 reveal width is 192. A drag of 150 falls short and snaps back, while the 250
    // below passes it and opens the panel.
    reveal->panGestureRecognizer()->simulatePan(Point{-150, 0});
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Left) << "less than half the width snaps back";
    reveal->panGestureRecognizer()->simulatePan(Point{-250, 0});
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::LeftSide);
    // The same tap that did nothing on a closed front closes an open one.
    reveal->tapGestureRecognizer()->simulateTap();
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Left);
    reveal->revealToggle(true);
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Left) << "no rear panel: the left toggle only closes";
}

// Reads madeBy() in its constructor, so the answer has to be known before the object is finished;
// setting it after construction would be too late for the flag.
class DecodedScreen : public ViewController {
public:
    DecodedScreen() { flag = madeBy() == MadeBy::Code; }
    bool flag = false;
};

TEST_F(ScreensTest, StoryboardScreensKnowHowTheyWereMade) {
    // The factory is the same plain make_shared that is used directly further down, so any
    // difference in madeBy() comes from going through the storyboard.
    Storyboard::registerViewController("PDP", "PDPViewController", [] { return std::make_shared<DecodedScreen>(); });
    auto decoded = Storyboard::instantiateAs<DecodedScreen>("PDP", "PDPViewController");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->madeBy(), ViewController::MadeBy::Storyboard);
    EXPECT_FALSE(decoded->flag);
    EXPECT_EQ(decoded->storyboardIdentifier(), "PDPViewController");
    auto plain = std::make_shared<DecodedScreen>();
    EXPECT_TRUE(plain->flag);
    EXPECT_EQ(plain->madeBy(), ViewController::MadeBy::Code);

    ConsoleCapture console;
    // An identifier nobody registered gives null and one console message naming it.
    EXPECT_EQ(Storyboard::instantiate("PDP", "Nope"), nullptr);
    EXPECT_EQ(console.countContaining("Nope"), 1u);
    // Registrations are shared by the whole process, so they are removed here to keep later tests
    // from finding this one.
    Storyboard::clear();
}

TEST_F(ScreensTest, ModalPresentationCoversAndUncoversTheTree) {
    auto nav = NavigationController::withRoot(screen("A"));
    auto window = show(nav);
    take();
    std::weak_ptr<ViewController> weakM;
    {
        auto m = screen("M");
        weakM = m;
        bool done = false;
        // The completion has run by the time an unanimated presentation returns, so the flag it
        // captures by reference can be checked on the next line.
        nav->topViewController()->presentViewController(m, false, [&] { done = true; });
        EXPECT_TRUE(done);
        EXPECT_EQ(m->presentingViewController(), nav->topViewController());
        EXPECT_EQ(m->view()->window(), window);
    }
    EXPECT_EQ(take(), (Journal{"M.viewDidLoad", "A.willDisappear", "M.willAppear", "A.didDisappear", "M.didAppear"}));
    // The screen on top of everything is the visible one, even though M was presented and never
    // pushed onto the stack.
    EXPECT_EQ(nav->visibleViewController(), weakM.lock());
    // The temporary from lock() keeps M alive through the call. Once it and the presenter have let
    // go M is destroyed, which is why its dealloc ends the journal.
    weakM.lock()->dismissViewController(true);
    EXPECT_EQ(take(), (Journal{"M.willDisappear", "A.willAppear(animated)", "M.didDisappear", "A.didAppear", "M.dealloc"}));
    EXPECT_TRUE(weakM.expired());
}

// Makes its children compact in portrait and regular in landscape: a screen of 768 by 1024 is
// narrower than it is tall and gives Compact, and turned to 1024 by 768 it gives Regular. The
// class is worked out from the device at each call, so nothing here has to be updated when it
// turns.
class PortraitCompactContainer : public ViewController {
public:
    std::optional<TraitCollection> overrideTraitCollectionForChild(const ViewController&) const override {
        Rect f = Device::current().screenBounds();
        return TraitCollection::horizontal(f.width < f.height ? SizeClass::Compact : SizeClass::Regular);
    }
};

TEST_F(ScreensTest, AContainerOverridesItsChildsHorizontalSizeClass) {
    auto nav = NavigationController::withRoot(screen("A"));
    auto container = std::make_shared<PortraitCompactContainer>();
    auto child = screen("Child");
    container->addChildViewController(child);
    child->didMoveToParentViewController(container.get());
    nav->pushViewController(container, false);
    auto window = show(nav);
    // The override reaches only the container's child. The stack around it keeps the regular class
    // of the window.
    EXPECT_EQ(nav->traitCollection().horizontalSizeClass, SizeClass::Regular);
    EXPECT_EQ(child->traitCollection().horizontalSizeClass, SizeClass::Compact);
    // Loads the child's view, and the take() after it clears the setup lines, so that the turn is
    // the only thing left to be recorded.
    child->view();
    take();

    Device::current().setOrientation(Orientation::LandscapeLeft);
    EXPECT_EQ(window->frame().width, 1024);
    EXPECT_EQ(child->traitCollection().horizontalSizeClass, SizeClass::Regular);
    // Just the child is told, because its class is the one that changed from Compact to Regular;
    // for A it was Regular before and after the turn.
    EXPECT_EQ(take(), Journal{"Child.traitsChanged"});
}

// Three pages in a row; the delegate writes down what it is told.
class ThreePages : public PageViewControllerDataSource, public PageViewControllerDelegate {
public:
    std::vector<std::shared_ptr<ViewController>> pages{std::make_shared<ViewController>(), std::make_shared<ViewController>(),
                                                       std::make_shared<ViewController>()};
    // Holds one line per delegate call, so an empty journal means that the pager reported no
    // swipe.
    Journal told;
    std::shared_ptr<ViewController> viewControllerBefore(PageViewController&, ViewController& page) override { return step(page, -1); }
    std::shared_ptr<ViewController> viewControllerAfter(PageViewController&, ViewController& page) override { return step(page, 1); }
    void willTransitionTo(PageViewController&, const std::vector<std::shared_ptr<ViewController>>&) override {
        told.push_back("willTransition");
    }
    void didFinishAnimating(PageViewController&, bool, const std::vector<std::shared_ptr<ViewController>>&, bool completed) override {
        told.push_back(completed ? "completed" : "abandoned");
    }

private:
    // Finds the page by address and gives its neighbour, or null past either end and for a page it
    // does not know. The sum is signed because page 0 with -1 gives -1, which an unsigned index
    // would turn into a huge number; page 2 with +1 gives 3, which is not below the size and gives
    // null as well.
    std::shared_ptr<ViewController> step(ViewController& page, long by) {
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i].get() == &page) {
                const long to = static_cast<long>(i) + by;
                return to >= 0 && to < static_cast<long>(pages.size()) ? pages[static_cast<std::size_t>(to)] : nullptr;
            }
        return nullptr;
    }
};

// A pager made wider or narrower (the device turned) stays on its page and
// tells its delegate of no swipe, on any page; a drag still turns it.
TEST_F(ScreensTest, APagerThatIsResizedIsNotSwiped) {
    struct Case {
        std::size_t page;
        double width;
    };
    // The pager starts 768 wide, so these cases cover growing to 1024 on all three pages and
    // shrinking to 500 on the last two.
    for (const Case c : {Case{0, 1024}, Case{1, 1024}, Case{2, 1024}, Case{2, 500}, Case{1, 500}}) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " made " + std::to_string(static_cast<int>(c.width)) + " wide");
        auto pages = std::make_shared<ThreePages>();
        auto pager = std::make_shared<PageViewController>(PageViewController::TransitionStyle::Scroll,
                                                          PageViewController::NavigationOrientation::Horizontal);
        pager->setDataSource(pages);
        pager->setDelegate(pages);
        pager->setViewControllers({pages->pages[c.page]}, PageViewController::Direction::Forward, false);
        auto scroll = std::dynamic_pointer_cast<ScrollView>(pager->view());
        ASSERT_TRUE(scroll);
        // The first layout settles the pager at its starting width. The second, after the frame
        // has changed, has to move the offset to the new width, and that move must not be taken
        // for a swipe.
        scroll->setFrame({0, 0, 768, 500});
        pager->viewWillLayoutSubviews();
        scroll->setFrame({0, 0, c.width, 500});
        pager->viewWillLayoutSubviews();
        EXPECT_EQ(pages->told, Journal{});
        EXPECT_EQ(pager->viewControllers().front(), pages->pages[c.page]);
        // A page with a neighbour before it rests one width in, because the neighbour lies to its
        // left. Page 0 has none and rests at 0. Page 2 made 500 wide therefore rests at 500.
        EXPECT_EQ(scroll->contentOffset().x, c.page == 0 ? 0 : c.width) << "rests on its page";

        const bool back = c.page > 0;
        // The drag goes back where there is a page before and forward from page 0, where the next
        // page lies one width in. So page 0 turns to 1, 1 to 0 and 2 to 1.
        scroll->simulateScroll({back ? 0 : c.width, 0});
        EXPECT_EQ(pages->told, (Journal{"willTransition", "completed"})) << "a drag is a swipe";
        EXPECT_EQ(pager->viewControllers().front(), pages->pages[back ? c.page - 1 : c.page + 1]);
    }
}

// A person's page swipe is a drag: it turns a pager a page each way, and
// the delegate hears of each turn once.
TEST_F(ScreensTest, APageSwipeTurnsAPager) {
    auto pages = std::make_shared<ThreePages>();
    auto pager = std::make_shared<PageViewController>(PageViewController::TransitionStyle::Scroll,
                                                      PageViewController::NavigationOrientation::Horizontal);
    pager->setDataSource(pages);
    pager->setDelegate(pages);
    pager->setViewControllers({pages->pages[0]}, PageViewController::Direction::Forward, false);
    auto window = show(pager);
    auto scroll = std::dynamic_pointer_cast<ScrollView>(pager->view());
    ASSERT_TRUE(scroll);
    const double width = scroll->bounds().width;
    // Each row gives a direction and the page it must lead to, starting from page 0: forward to 1
    // and 2, then back to 1 and 0. The rows depend on one another, since each swipe starts where
    // the last one ended.
    const struct {
        int direction;
        std::size_t page;
    } swipes[] = {{+1, 1}, {+1, 2}, {-1, 1}, {-1, 0}};
    for (const auto& swipe : swipes) {
        SCOPED_TRACE("to page " + std::to_string(swipe.page));
        // Cleared for each swipe, so the comparison below catches a turn that is reported twice.
        pages->told.clear();
        ASSERT_TRUE(simulatePageSwipe(*scroll, swipe.direction));
        EXPECT_EQ(pager->viewControllers().front().get(), pages->pages[swipe.page].get());
        EXPECT_EQ(pages->told, (Journal{"willTransition", "completed"}));
        // After each turn the pager settles again around its new page, so the offset depends only
        // on whether there is a page before it and does not grow with the page number.
        EXPECT_EQ(scroll->contentOffset().x, swipe.page == 0 ? 0 : width) << "rests on its page";
        EXPECT_FALSE(scroll->isDragging());
    }
    // The swipe reports false when there is nowhere to go.
    EXPECT_FALSE(simulatePageSwipe(*scroll, -1)) << "nothing before the first page";
}

} // namespace

namespace {

// The payment sheet reads as a shopper sees it: "Pay" and the merchant's name
// with the total, then the lines above it, in dollars and cents.
TEST(PaymentSheetDumpTest, AmountsReadAsAShopperReadsThem) {
    using platform::DecimalNumber;
    // Dereferences the parse result directly, so each amount given here has to be a valid decimal.
    auto item = [](const char* label, const char* amount) {
        return platform::PaymentSummaryItem{label, *DecimalNumber::parse(amount)};
    };
    platform::PaymentRequest request;
    request.merchantIdentifier = "merchant.test.kvt.tablet";
    request.currencyCode = "USD";
    // The last item is the total and is read first, after "Pay". The others show the rounding to
    // cents: 0.1 gains a digit, 0.125 rounds up to 0.13, 0.004 drops to 0.00, and 9.995 carries
    // over to 10.00. The negative amount has its sign before the dollar sign, and its thousands
    // are grouped.
    request.paymentSummaryItems = {item("Subtotal", "56.85"), item("Shipping", "0.1"), item("Tax", "0.125"),
                                   item("Discount", "-1234567.5"), item("Gift", "0.004"), item("Fee", "9.995"),
                                   item("KVT", "57.15")};
    auto sheet = std::make_shared<platform::PaymentAuthorizationViewController>(request);
    EXPECT_EQ(sheet->screenNameForDump(),
              "Pay KVT $57.15: [Subtotal $56.85] [Shipping $0.10] [Tax $0.13] [Discount -$1,234,567.50] [Gift $0.00] "
              "[Fee $10.00]");
    // A currency other than USD puts its code after the amount in place of a sign. With an empty
    // label and no lines above the total, only the amount and the colon remain.
    request.currencyCode = "CAD";
    request.paymentSummaryItems = {item("", "1000")};
    EXPECT_EQ(std::make_shared<platform::PaymentAuthorizationViewController>(request)->screenNameForDump(), "Pay 1,000.00 CAD:");
}

// A merchant that answers each shipping pick with the status it is given.
class ShippingAnswers : public platform::PaymentAuthorizationViewControllerDelegate {
public:
    platform::PaymentAuthorizationStatus answer = platform::PaymentAuthorizationStatus::Success;
    std::vector<platform::PaymentSummaryItem> items;
    std::vector<std::string> paidTo; // the shipping city of each payment handed over

    bool paymentAuthorizationDidSelectShippingContact(platform::PaymentAuthorizationViewController&,
                                                      const platform::Contact&,
                                                      platform::ShippingCompletion completion) override {
        // Completes before it returns, so the sheet already has its answer when the simulated pick
        // comes back. The items are passed on refusals too, which lets a test check that they are
        // ignored.
        completion(answer, {}, items);
        return true;
    }
    void paymentAuthorizationDidAuthorizePayment(platform::PaymentAuthorizationViewController&, const platform::Payment& payment,
                                                 platform::AuthorizationCompletion completion) override {
        // Both the contact and its address may be absent; an empty city then stands in, so each
        // payment still leaves one entry.
        paidTo.push_back(payment.shippingContact && payment.shippingContact->postalAddress
                             ? payment.shippingContact->postalAddress->city
                             : "");
        completion(platform::PaymentAuthorizationStatus::Success);
    }
    void paymentAuthorizationDidFinish(platform::PaymentAuthorizationViewController&) override {}
};

// A shipping pick the merchant refuses, whatever the reason, leaves the sheet
// unable to pay until a later pick is accepted; the refused pick's items are
// not shown.
TEST(PaymentSheetTest, ARefusedShippingPickTakesNoPaymentUntilAnAcceptedOne) {
    using platform::PaymentAuthorizationStatus;
    platform::PaymentRequest request;
    request.currencyCode = "USD";
    request.paymentSummaryItems = {{"KVT", *platform::DecimalNumber::parse("10")}};
    auto at = [](const char* city, const char* country) {
        platform::Contact c;
        c.postalAddress = platform::PostalAddress{"1 Main St", city, "", "", country, ""};
        return c;
    };
    auto pay = [&](const platform::Contact& to) {
        platform::Payment p;
        p.shippingContact = to;
        return p;
    };
    // A billing refusal and a general failure count here as well: what blocks payment is that the
    // pick was not accepted, not which status said so.
    for (auto refusal : {PaymentAuthorizationStatus::InvalidShippingPostalAddress, PaymentAuthorizationStatus::InvalidShippingContact,
                         PaymentAuthorizationStatus::InvalidBillingPostalAddress, PaymentAuthorizationStatus::Failure}) {
        SCOPED_TRACE(platform::paymentStatusName(refusal));
        auto merchant = std::make_shared<ShippingAnswers>();
        auto sheet = std::make_shared<platform::PaymentAuthorizationViewController>(request);
        sheet->setDelegate(merchant);
        // A copy of the lines taken before any pick, to compare with after the refusal.
        const auto shown = sheet->summaryItems();

        merchant->answer = refusal;
        // The refused pick offers a total of 99, which must not replace the 10 on the sheet.
        merchant->items = {{"KVT", *platform::DecimalNumber::parse("99")}};
        // True here means that the merchant took the pick and answered, even though the answer is
        // a refusal; lastStatus() holds the answer itself.
        ASSERT_TRUE(sheet->simulateSelectShippingContact(at("Toronto", "Canada")));
        EXPECT_EQ(sheet->lastStatus(), refusal);
        EXPECT_TRUE(sheet->shippingRefused());
        EXPECT_EQ(sheet->summaryItems(), shown);
        // The payment is stopped in the sheet and never reaches the merchant, so paidTo stays
        // empty.
        EXPECT_FALSE(sheet->simulateAuthorize(pay(at("Toronto", "Canada"))));
        EXPECT_TRUE(merchant->paidTo.empty());

        merchant->answer = PaymentAuthorizationStatus::Success;
        merchant->items = {{"KVT", *platform::DecimalNumber::parse("12")}};
        // An accepted pick lifts the refusal and puts the merchant's new total of 12 on the sheet.
        ASSERT_TRUE(sheet->simulateSelectShippingContact(at("New York", "United States")));
        EXPECT_FALSE(sheet->shippingRefused());
        EXPECT_EQ(sheet->summaryItems(), merchant->items);
        // Pays with the contact the sheet kept from the accepted pick, so the city recorded must
        // be New York and the refused Toronto must not appear.
        EXPECT_TRUE(sheet->simulateAuthorize(pay(*sheet->shippingContact())));
        EXPECT_EQ(merchant->paidTo, std::vector<std::string>{"New York"});
    }
}

} // namespace

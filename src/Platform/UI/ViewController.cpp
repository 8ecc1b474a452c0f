/*
 * Runs the life of screens: loads views on demand, nests and presents screens, and sends
 * appearance and trait hooks in order. Owning pointers run down to children and presented screens,
 * while links back up are weak, so a method that may drop a screen's last owner first holds a
 * pointer to it. Appearance goes in two halves, begin then end, from a window or presenter down
 * the tree. Traits are read upwards and their changes pushed downwards. Factories registered by
 * name build screens, with a thread-local mark telling the constructor how.
 */
#include "Platform/UI/ViewController.h"

#include <algorithm>
#include <map>

#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/RevealViewController.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/Window.h"

namespace platform {

namespace {
thread_local ViewController::MadeBy gDecoding = ViewController::MadeBy::Code;
} // namespace

// Scopes nest because the mark found on entry is put back on exit. If a factory instantiates
// another screen before building its own, the outer mark is back in time for its own.
DecodingScope::DecodingScope(ViewController::MadeBy how) : previous_(gDecoding) { gDecoding = how; }
DecodingScope::~DecodingScope() { gDecoding = previous_; }

// ---------------------------------------------------------------------------
// Bar items

bool BarButtonItem::simulateTap() {
    if (!enabled_ || !action_) return false;
    // The copy keeps the callable alive while it runs, even if the action calls setAction or
    // releases this item.
    auto action = action_;
    action();
    return true;
}

// The first source with text wins. System items not listed here fall through, so a bare Add item
// gives "item".
std::string BarButtonItem::describe() const {
    if (!title_.empty()) return title_;
    if (!imageName_.empty()) return imageName_;
    if (image_ && !image_->name().empty()) return image_->name();
    switch (systemItem_) {
    case SystemItem::Search: return "search";
    case SystemItem::Done: return "done";
    case SystemItem::Cancel: return "cancel";
    case SystemItem::FixedSpace: return "space";
    case SystemItem::FlexibleSpace: return "flexible-space";
    default: break;
    }
    if (customView_) return customView_->className();
    return "item";
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) {
    left_.clear();
    if (item) left_.push_back(std::move(item));
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) {
    right_.clear();
    if (item) right_.push_back(std::move(item));
}

// ---------------------------------------------------------------------------
// Screens

ViewController::ViewController() : madeBy_(gDecoding) {
    // Only the outermost screen of a factory counts as decoded; screens its
    // constructor makes are made in code.
    gDecoding = MadeBy::Code;
}

ViewController::~ViewController() {
    for (auto& c : children_) c->parent_.reset();
    if (presented_) presented_->presenting_.reset();
}

std::shared_ptr<View> ViewController::view() {
    // loadingView_ stops recursion when loadView itself calls view(): the inner call returns view_
    // as it stands, null until setView has run. The flag is down again before viewDidLoad, which
    // can use view() normally.
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        loadView();
        if (!view_) setView(std::make_shared<View>(Device::current().screenBounds()));
        loadingView_ = false;
        // The baseline against which propagateTraitChanges measures later changes.
        lastTraits_ = traitCollection();
        viewDidLoad();
    }
    return view_;
}

// The old view is unlinked only if it still points here, as another screen may have taken it.
// Setting null unloads the view, so the next view() call loads one and runs viewDidLoad again.
// weak_from_this is empty until a shared pointer owns the screen, so a call from a constructor
// links nothing.
void ViewController::setView(std::shared_ptr<View> view) {
    if (view_ && view_->viewController_.lock().get() == this) view_->viewController_.reset();
    view_ = std::move(view);
    if (view_) view_->viewController_ = weak_from_this();
}

void ViewController::loadView() {
    auto v = std::make_shared<View>(Device::current().screenBounds());
    v->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    v->setBackgroundColor(Color::white());
    setView(v);
}

void ViewController::setTitle(std::string title) {
    title_ = title;
    navigationItem_.setTitle(title);
    if (tabBarItem_) tabBarItem_->setTitle(title);
}

std::shared_ptr<TabBarItem> ViewController::tabBarItem() {
    if (!tabBarItem_) tabBarItem_ = std::make_shared<TabBarItem>(title_, nullptr);
    return tabBarItem_;
}

// A child of another parent is detached first, so it sits in one children_ list at a time. During
// willMoveToParentViewController it has no parent yet; didMoveToParentViewController is not called
// from here.
void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this) return;
    if (child->parent_.lock().get() == this) return;
    child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void ViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent) return;
    // The parent's list may hold the last owning pointer; without this one, the erase could
    // destroy the screen before its hook runs.
    auto keep = shared_from_this();
    auto& list = parent->children_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    // Overrides are keyed by address, so a leftover entry could apply to a later screen allocated
    // at the same place.
    parent->traitOverrides_.erase(this);
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

// Starts at the parent, so a navigation controller asking for its own gets the one around it, or
// null.
std::shared_ptr<NavigationController> ViewController::navigationController() const {
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
    return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto tab = std::dynamic_pointer_cast<TabBarController>(p)) return tab;
    return nullptr;
}

std::shared_ptr<RevealViewController> ViewController::revealViewController() const {
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto reveal = std::dynamic_pointer_cast<RevealViewController>(p)) return reveal;
    return nullptr;
}

// Climbs parents but not presenters, so a presented screen without a parent is its own root.
std::shared_ptr<ViewController> ViewController::rootAncestor() {
    auto v = shared_from_this();
    while (auto p = v->parent_.lock()) v = p;
    return v;
}

// ---------------------------------------------------------------------------
// Appearance

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    // Repeating a direction already under way or finished sends no hooks. The opposite direction
    // is accepted midway: Appearing can turn straight to Disappearing without an end call.
    if (isAppearing && (appearance_ == AppearanceState::Appeared || appearance_ == AppearanceState::Appearing)) return;
    if (!isAppearing && (appearance_ == AppearanceState::Disappeared || appearance_ == AppearanceState::Disappearing)) return;
    auto keep = shared_from_this();
    appearingAnimated_ = animated;
    if (isAppearing) {
        loadViewIfNeeded();
        appearance_ = AppearanceState::Appearing;
        viewWillAppear(animated);
    } else {
        appearance_ = AppearanceState::Disappearing;
        viewWillDisappear(animated);
    }
    for (auto& child : appearanceChildren()) child->beginAppearanceTransition(isAppearing, animated);
    // A screen presented over this one without covering it goes with it (a
    // tab turned away) and comes back with it; when a screen presented from
    // it covers it in turn, that one goes and comes back instead.
    if (auto top = presentedOnTop()) {
        // While presentViewController hides a covered presenter, the new screen is already linked
        // but still Disappeared, so this test leaves it alone.
        if (!isAppearing && top->appearance_ != AppearanceState::Disappeared)
            top->beginAppearanceTransition(false, animated);
        // The second test asks presented_, not top. A screen covering this one directly must not
        // come up along with it, but a popover lets the call through, even when the screen that
        // then appears is a full-screen one above that popover.
        if (isAppearing && top->appearance_ == AppearanceState::Disappeared && !presented_->coversPresenter())
            top->beginAppearanceTransition(true, animated);
    }
}

void ViewController::endAppearanceTransition() {
    auto keep = shared_from_this();
    const bool appearing = appearance_ == AppearanceState::Appearing;
    if (appearing) {
        appearance_ = AppearanceState::Appeared;
        // Layout runs before viewDidAppear, so that hook sees the laid-out views.
        if (view_) {
            viewWillLayoutSubviews();
            view_->layoutIfNeeded();
            viewDidLayoutSubviews();
        }
        viewDidAppear(appearingAnimated_);
    } else if (appearance_ == AppearanceState::Disappearing) {
        appearance_ = AppearanceState::Disappeared;
        viewDidDisappear(appearingAnimated_);
    } else {
        return;
    }
    for (auto& child : appearanceChildren()) child->endAppearanceTransition();
    // Ends the presented screen only if it moves the same way. When a full-screen screen comes up,
    // this one is Disappearing and that one Appearing, so presentViewController ends it in its own
    // turn.
    if (auto top = presentedOnTop();
        top && top->appearance_ == (appearing ? AppearanceState::Appearing : AppearanceState::Disappearing))
        top->endAppearanceTransition();
}

// If A shows popover B and B presents full-screen C, A gets C. If C then shows popover D, the
// answer is still C, which passes appearance on to D itself.
std::shared_ptr<ViewController> ViewController::presentedOnTop() const {
    if (!presented_ || presented_->coversPresenter()) return presented_;
    // A screen presented full-screen from it, or from a screen in it, covers
    // the whole of it; so on, up the covering screens.
    auto top = presented_;
    for (;;) {
        std::shared_ptr<ViewController> cover;
        std::vector<const ViewController*> tree{top.get()};
        while (!cover && !tree.empty()) {
            const ViewController* vc = tree.back();
            tree.pop_back();
            if (vc->presented_ && vc->presented_->coversPresenter()) cover = vc->presented_;
            for (const auto& child : vc->children_) tree.push_back(child.get());
        }
        if (!cover) return top;
        top = std::move(cover);
    }
}

void ViewController::sendAppearance(bool appearing, bool animated) {
    beginAppearanceTransition(appearing, animated);
    endAppearanceTransition();
}

// ---------------------------------------------------------------------------
// Modal presentation

bool ViewController::coversPresenter() const {
    return modalStyle_ == ModalPresentationStyle::FullScreen || modalStyle_ == ModalPresentationStyle::CurrentContext;
}

PopoverPresentation& ViewController::popoverPresentationController() {
    if (!popoverPresentation_) popoverPresentation_ = std::make_unique<PopoverPresentation>();
    return *popoverPresentation_;
}

// A refused call changes no state and does not run completion. Refusing a screen that has a parent
// or presenter means vc starts as the root of its own tree.
void ViewController::presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                                           std::function<void()> completion) {
    if (!vc || vc.get() == this) return;
    if (presented_) {
        Console::log("Warning: Attempt to present " + vc->className() + " on " + className() +
                     " which is already presenting " + presented_->className());
        return;
    }
    if (vc->presenting_.lock() || vc->parent_.lock()) {
        Console::log("Application tried to present modally an active controller " + vc->className());
        return;
    }
    auto keep = shared_from_this();
    auto root = rootAncestor();
    // If the root has not appeared, vc gets no appearance calls here. One that leaves its
    // presenter showing can be picked up later by the presenter's own beginAppearanceTransition.
    bool onScreen = root->appearance_ == AppearanceState::Appeared;
    presented_ = vc;
    // Must be set before vc->view() below, because loading records the traits and those come
    // through presenting_.
    vc->presenting_ = weak_from_this();

    auto window = root->isViewLoaded() ? root->view()->window() : nullptr;
    auto v = vc->view();
    if (window) {
        Rect wb = window->bounds();
        if (vc->modalStyle_ == ModalPresentationStyle::FormSheet) {
            // The preferred width alone chooses between the preferred size and 540 by 620. In a
            // 1024 by 768 window the default sheet lands at x = (1024 - 540) / 2 = 242 and y =
            // (768 - 620) / 2 = 74. A popover's frame is left as it is.
            Size s = vc->preferredContentSize_.width > 0 ? vc->preferredContentSize_ : Size{540, 620};
            v->setFrame({(wb.width - s.width) / 2, (wb.height - s.height) / 2, s.width, s.height});
        } else if (vc->modalStyle_ != ModalPresentationStyle::Popover) {
            v->setFrame(wb);
        }
        window->addSubview(v);
    }
    if (onScreen) {
        // For a covering screen the hooks interleave: viewWillDisappear, viewWillAppear,
        // viewDidDisappear, viewDidAppear.
        bool covers = vc->coversPresenter();
        if (covers) root->beginAppearanceTransition(false, animated);
        vc->beginAppearanceTransition(true, animated);
        if (covers) root->endAppearanceTransition();
        vc->endAppearanceTransition();
    }
    vc->presentationDidBegin();
    if (completion) completion();
}

void ViewController::dismissPresented(bool animated) {
    auto vc = presented_;
    if (!vc) return;
    // Anything the presented screen presents goes with it.
    if (vc->presented_) vc->dismissPresented(false);
    auto keep = shared_from_this();
    auto root = rootAncestor();
    bool covers = vc->coversPresenter();
    // Read after the nested dismissal, because closing a full-screen screen above vc brings vc
    // back to Appeared, and vc then needs its own disappearance hooks.
    bool onScreen = vc->appearance_ == AppearanceState::Appeared;
    if (onScreen) {
        vc->beginAppearanceTransition(false, animated);
        if (covers) root->beginAppearanceTransition(true, animated);
        vc->endAppearanceTransition();
        if (covers) root->endAppearanceTransition();
    }
    if (vc->isViewLoaded()) vc->view()->removeFromSuperview();
    vc->presenting_.reset();
    // Until here this screen refuses a new presentation, so the appearance hooks above cannot
    // start one on it; presentationDidEnd and the completion can.
    presented_.reset();
    vc->presentationDidEnd();
}

// If A presents B and B presents C, the first call on B closes C and the second closes B. With
// nothing to close, completion is not run.
void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    // The presenter may hold the last owning pointer, and dismissing lets go of it.
    auto keep = shared_from_this();
    if (presented_) {
        dismissPresented(animated);
    } else if (auto presenter = presenting_.lock()) {
        presenter->dismissPresented(animated);
    } else if (auto parent = parent_.lock()) {
        // A child of a presented container asks the container's presenter.
        parent->dismissViewController(animated, std::move(completion));
        return;
    } else {
        return;
    }
    if (completion) completion();
}

// ---------------------------------------------------------------------------
// Traits

TraitCollection ViewController::traitCollection() const {
    if (auto parent = parent_.lock()) {
        TraitCollection t = parent->traitCollection();
        if (auto o = parent->overrideTraitCollectionForChild(*this)) {
            // Unspecified keeps the parent's value: on a tablet, horizontal(Compact) turns Regular
            // by Regular into Compact by Regular.
            if (o->horizontalSizeClass != SizeClass::Unspecified) t.horizontalSizeClass = o->horizontalSizeClass;
            if (o->verticalSizeClass != SizeClass::Unspecified) t.verticalSizeClass = o->verticalSizeClass;
        }
        return t;
    }
    if (auto presenter = presenting_.lock()) return presenter->traitCollection();
    auto& device = Device::current();
    if (device.isTablet()) return {SizeClass::Regular, SizeClass::Regular};
    bool landscape = Device::isLandscape(device.orientation());
    return {SizeClass::Compact, landscape ? SizeClass::Compact : SizeClass::Regular};
}

std::optional<TraitCollection> ViewController::overrideTraitCollectionForChild(const ViewController& child) const {
    auto it = traitOverrides_.find(&child);
    if (it == traitOverrides_.end()) return std::nullopt;
    return it->second;
}

// An override may be set before the child is added: it waits in the map and counts once the
// child's traits are read. A current child is told at once.
void ViewController::setOverrideTraitCollection(std::optional<TraitCollection> traits, const ViewController* child) {
    if (!child) return;
    if (traits)
        traitOverrides_[child] = *traits;
    else
        traitOverrides_.erase(child);
    for (auto& c : children_)
        if (c.get() == child) c->propagateTraitChanges();
}

void ViewController::propagateTraitChanges() {
    auto keep = shared_from_this();
    if (isViewLoaded()) {
        TraitCollection now = traitCollection();
        if (lastTraits_ && *lastTraits_ != now) {
            TraitCollection previous = *lastTraits_;
            // Stored before the hook, so a nested propagateTraitChanges call finds nothing new and
            // does not repeat it.
            lastTraits_ = now;
            traitCollectionDidChange(previous);
        } else {
            // lastTraits_ may still be empty when the view came from setView without a load; the
            // first pass then just records.
            lastTraits_ = now;
        }
    }
    // A copy, so hooks may add or remove children during the loop.
    auto children = children_;
    for (auto& c : children) c->propagateTraitChanges();
    if (presented_) presented_->propagateTraitChanges();
}

std::string ViewController::className() const { return demangledClassName(typeid(*this)); }

// ---------------------------------------------------------------------------
// Storyboards and nibs

namespace {
struct Registry {
    std::map<std::pair<std::string, std::string>, Storyboard::Factory> storyboards;
    std::map<std::string, Nib::Factory> nibs;
    std::map<std::string, Nib::ViewFactory> viewNibs;
};
// Built on the first call, so static initialisers elsewhere can register factories in whatever
// order they run.
Registry& registry() {
    static Registry r;
    return r;
}
} // namespace

void Storyboard::registerViewController(const std::string& storyboard, const std::string& identifier, Factory factory) {
    registry().storyboards[{storyboard, identifier}] = std::move(factory);
}

bool Storyboard::has(const std::string& storyboard, const std::string& identifier) {
    return registry().storyboards.count({storyboard, identifier}) > 0;
}

std::shared_ptr<ViewController> Storyboard::instantiate(const std::string& storyboard, const std::string& identifier) {
    auto it = registry().storyboards.find({storyboard, identifier});
    if (it == registry().storyboards.end()) {
        Console::log("Storyboard (" + storyboard + ") doesn't contain a view controller with identifier '" + identifier + "'");
        return nullptr;
    }
    std::shared_ptr<ViewController> vc;
    {
        // The scope closes before awakeFromNib, so screens which that hook makes directly do not
        // take this mark.
        DecodingScope scope(ViewController::MadeBy::Storyboard);
        // A copy, since the factory may replace or clear its own entry while it runs.
        auto factory = it->second;
        vc = factory();
    }
    if (!vc) return nullptr;
    vc->storyboardName_ = storyboard;
    vc->storyboardIdentifier_ = identifier;
    vc->awakeFromNib();
    return vc;
}

void Storyboard::clear() { registry().storyboards.clear(); }

void Nib::registerViewController(const std::string& nibName, Factory factory) {
    registry().nibs[nibName] = std::move(factory);
}

std::shared_ptr<ViewController> Nib::instantiate(const std::string& nibName) {
    auto it = registry().nibs.find(nibName);
    if (it == registry().nibs.end()) {
        Console::log("Could not load NIB in bundle with name '" + nibName + "'");
        return nullptr;
    }
    std::shared_ptr<ViewController> vc;
    {
        DecodingScope scope(ViewController::MadeBy::Nib);
        auto factory = it->second;
        vc = factory();
    }
    if (!vc) return nullptr;
    vc->nibName_ = nibName;
    vc->awakeFromNib();
    return vc;
}

void Nib::registerView(const std::string& nibName, ViewFactory factory) {
    registry().viewNibs[nibName] = std::move(factory);
}

bool Nib::has(const std::string& nibName) { return registry().nibs.count(nibName) != 0; }

bool Nib::hasView(const std::string& nibName) { return registry().viewNibs.count(nibName) != 0; }

// Opens no DecodingScope, so screens made by a view factory get no nib mark from here.
std::shared_ptr<View> Nib::loadView(const std::string& nibName) {
    auto it = registry().viewNibs.find(nibName);
    if (it == registry().viewNibs.end()) {
        Console::log("Could not load NIB in bundle with name '" + nibName + "'");
        return nullptr;
    }
    auto factory = it->second;
    return factory();
}


void Nib::clear() {
    registry().nibs.clear();
    registry().viewNibs.clear();
}

// ---------------------------------------------------------------------------
// Window

Window::Window(Rect frame) : View(frame) { setBackgroundColor(std::nullopt); }
Window::Window() : Window(Device::current().screenBounds()) {}

void Window::setRootViewController(const std::shared_ptr<ViewController>& root) {
    if (root == root_) return;
    auto old = root_;
    if (visible_ && old) old->beginAppearanceTransition(false, false);
    if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
    root_ = root;
    if (root_) {
        auto v = root_->view();
        v->setFrame(bounds());
        v->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        // Index 0 puts the root's view ahead of the window's other subviews, such as those of
        // presented screens.
        insertSubview(v, 0);
    }
    // Here the old screen finishes before the new one begins, unlike in presentViewController. The
    // new view may load between the old screen's two hooks.
    if (visible_ && old) old->endAppearanceTransition();
    if (visible_ && root_) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

void Window::resizeToScreen() {
    // The frame changes first, so traitCollectionDidChange hooks find the window at its new size.
    setFrame(Device::current().screenBounds());
    if (root_) root_->propagateTraitChanges();
}

} // namespace platform

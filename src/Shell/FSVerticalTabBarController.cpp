/*
 * Shows one of several screens beside a column of text tabs and swaps the screen when a tab is
 * chosen. The list of screens and the column's items run in parallel, so a row number is also an
 * index into the screens. A tap passes through willSelectRow, where the delegate may refuse it,
 * and didSelectRow into setSelectedIndex, which does the whole swap; a choice made in code reaches
 * setSelectedIndex without asking the delegate.
 */
#include "Shell/FSVerticalTabBarController.h"

#include <algorithm>

#include "Foundation/UIColor+HexString.h"
#include "Foundation/UIKitCategories.h"
#include "Platform/Core/Device.h"

using platform::Color;
using platform::IndexPath;

namespace {

Color columnBackground() { return Color::rgba(245 / 255.0, 245 / 255.0, 245 / 255.0); }

} // namespace

// ---- FSVerticalTabBarButton ------------------------------------------------------

FSVerticalTabBarButton::FSVerticalTabBarButton(std::string reuseIdentifier, double width)
    : TableViewCell(Style::Default, std::move(reuseIdentifier)) {
    auto label = textLabel();
    label->setBackgroundColor(Color::clear());
    label->setTextColor(UIColor::colorWithHexString("#333333"));
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setFont(Avalon::avalonBookFontWithSize(13));
    label->setHighlightedTextColor(Color::white());
    auto selected = std::make_shared<platform::View>(platform::Rect{0, 0, width, FSVerticalTabBar::kRowHeight});
    selected->setBackgroundColor(UIColor::colorWithHexString("#00a3e0"));
    setSelectedBackgroundView(selected);
}

// The title is lit when the row is selected or pressed, so both setters combine the new flag with
// the other state. When setHighlighted(false) arrives on a selected row, the title stays white
// because isSelected() still holds.
void FSVerticalTabBarButton::setSelected(bool selected, bool animated) {
    TableViewCell::setSelected(selected, animated);
    textLabel()->setHighlighted(selected || isHighlighted());
}

void FSVerticalTabBarButton::setHighlighted(bool highlighted, bool animated) {
    TableViewCell::setHighlighted(highlighted, animated);
    textLabel()->setHighlighted(highlighted || isSelected());
}

// ---- FSVerticalTabBar ------------------------------------------------------------

FSVerticalTabBar::FSVerticalTabBar(platform::Rect frame) : TableView(frame, Style::Plain) {}

// A factory is needed because the bar registers itself as data source through a weak_ptr, and no
// shared_ptr owns it while its constructor runs. A bar built with the public constructor alone
// gets none of this setup.
std::shared_ptr<FSVerticalTabBar> FSVerticalTabBar::make(platform::Rect frame) {
    auto bar = std::make_shared<FSVerticalTabBar>(frame);
    bar->setDataSource(std::weak_ptr<platform::TableViewDataSource>(bar));
    bar->setRowHeight(kRowHeight);
    bar->setSeparatorStyle(SeparatorStyle::SingleLine);
    bar->setSeparatorColor(Color::rgba(185 / 255.0, 185 / 255.0, 185 / 255.0));
    bar->setSeparatorInset({});
    bar->setTableFooterView(std::make_shared<platform::View>());
    bar->setBackgroundColor(columnBackground());
    // The bar keeps this lambda, so it holds the bar weakly; a shared_ptr here would make the bar
    // own itself and never be freed. The width is read when a cell is made, so new cells follow a
    // frame set after make.
    bar->registerCell(FSVerticalTabBarButton::kReuseIdentifier, [weak = std::weak_ptr<FSVerticalTabBar>(bar)] {
        auto self = weak.lock();
        return std::make_shared<FSVerticalTabBarButton>(FSVerticalTabBarButton::kReuseIdentifier,
                                                        self ? self->frame().width : 0);
    });
    return bar;
}

void FSVerticalTabBar::setItems(std::vector<std::shared_ptr<platform::TabBarItem>> items) {
    items_ = std::move(items);
    reloadData();
}

void FSVerticalTabBar::setSelectionIndicatorImage(std::shared_ptr<platform::Image> image) {
    selectionIndicatorImage_ = std::move(image);
    reloadData();
}

void FSVerticalTabBar::setSelectedImageTintColor(std::optional<Color> color) {
    selectedImageTintColor_ = color;
    reloadData();
}

void FSVerticalTabBar::setBackgroundGradientColors(std::vector<Color> colors) {
    if (colors == backgroundGradientColors_) return;
    backgroundGradientColors_ = std::move(colors);
    // The headless views draw no gradient: a plain background view under a clear column.
    if (!backgroundView()) setBackgroundView(std::make_shared<platform::View>(bounds()));
    setBackgroundColor(Color::clear());
}

void FSVerticalTabBar::setBackgroundImage(std::shared_ptr<platform::Image> image) {
    backgroundImage_ = image;
    auto background = std::make_shared<platform::ImageView>(image);
    background->setFrame(bounds());
    setBackgroundView(background);
    setBackgroundColor(Color::clear());
}

void FSVerticalTabBar::setSelectedItem(const std::shared_ptr<platform::TabBarItem>& item) {
    // Items are matched by pointer, so an equal title in another object does not count, and an
    // item listed twice selects its first row.
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    selectRow(IndexPath::forRow(static_cast<long>(it - items_.begin()), 0), true, platform::ScrollPosition::Bottom);
}

std::shared_ptr<platform::TabBarItem> FSVerticalTabBar::selectedItem() const {
    auto selected = indexPathForSelectedRow();
    if (!selected || selected->row < 0 || static_cast<std::size_t>(selected->row) >= items_.size()) return nullptr;
    return items_[static_cast<std::size_t>(selected->row)];
}

void FSVerticalTabBar::layoutSubviews() {
    TableView::layoutSubviews();
    // Scrolling is on only when the rows do not fit: at a height of 480, eight rows take 8 * 56 =
    // 448 and stay fixed, nine take 504 and scroll.
    setScrollEnabled(rowHeight() * static_cast<double>(items_.size()) > frame().height);
}

long FSVerticalTabBar::numberOfRows(platform::TableView&, long) { return static_cast<long>(items_.size()); }

std::shared_ptr<platform::TableViewCell> FSVerticalTabBar::cellForRow(platform::TableView& table, const IndexPath& ip) {
    auto cell = table.dequeueReusableCell(FSVerticalTabBarButton::kReuseIdentifier, ip);
    if (!cell) cell = std::make_shared<FSVerticalTabBarButton>(FSVerticalTabBarButton::kReuseIdentifier, frame().width);
    if (static_cast<std::size_t>(ip.row) < items_.size()) cell->textLabel()->setText(items_[static_cast<std::size_t>(ip.row)]->title());
    cell->setBackgroundColor(Color::clear());
    return cell;
}

// ---- FSVerticalTabBarController ------------------------------------------------------

FSVerticalTabBarController::FSVerticalTabBarController() { performInitialization(); }

void FSVerticalTabBarController::performInitialization() {
    tabBarWidth_ = 110.0;
    // The field already starts as kNotFound, so this returns through the same-tab branch with no
    // delegate to tell. A real switch could not run during construction, since shared_from_this
    // throws before a shared_ptr owns the object.
    setSelectedIndex(kNotFound);
}

// setViewControllers may ask for the column before loadView runs, so it is made here and loadView
// only places and attaches it. The frame given is provisional.
std::shared_ptr<FSVerticalTabBar> FSVerticalTabBarController::tabBar() {
    if (!tabBar_) {
        tabBar_ = FSVerticalTabBar::make({0, 50, 100, 100});
        tabBar_->setAutoresizingMask(platform::Autoresizing::FlexibleRightMargin | platform::Autoresizing::FlexibleHeight);
        tabBar_->setBackgroundColor(columnBackground());
        tabBar_->setDelegate(self<platform::TableViewDelegate>());
    }
    return tabBar_;
}

void FSVerticalTabBarController::setViewControllers(std::vector<std::shared_ptr<platform::ViewController>> controllers) {
    viewControllers_ = std::move(controllers);
    std::vector<std::shared_ptr<platform::TabBarItem>> items;
    for (const auto& controller : viewControllers_) items.push_back(controller->tabBarItem());
    tabBar()->setItems(std::move(items));
    // Without the reset, a controller already at tab 0 would take the next call for a repeat of
    // the same tab and not show the new list's first screen.
    selectedIndex_ = kNotFound;
    if (!viewControllers_.empty()) setSelectedIndex(0);
}

void FSVerticalTabBarController::setViewControllers(std::vector<std::shared_ptr<platform::ViewController>> controllers,
                                                    bool) {
    setViewControllers(std::move(controllers));
}

std::shared_ptr<platform::ViewController> FSVerticalTabBarController::selectedViewController() const {
    // kNotFound is the largest size_t, so it fails the range test and gives null.
    return selectedIndex_ < viewControllers_.size() ? viewControllers_[selectedIndex_] : nullptr;
}

void FSVerticalTabBarController::setSelectedViewController(const std::shared_ptr<platform::ViewController>& controller) {
    auto it = std::find(viewControllers_.begin(), viewControllers_.end(), controller);
    if (it != viewControllers_.end()) setSelectedIndex(static_cast<std::size_t>(it - viewControllers_.begin()));
}

platform::Rect FSVerticalTabBarController::contentFrame() {
    // Asking isViewLoaded first keeps this from loading the view; until then the screen bounds
    // serve, the size loadView gives the container. With a height of 480 the content starts at 62
    // + 1 = 63 and is 417 high, ending at the bottom edge.
    const platform::Rect bounds = isViewLoaded() ? view()->bounds() : platform::Device::current().screenBounds();
    return {tabBarWidth_ + 1, kHeaderHeight + 1, bounds.width - tabBarWidth_, bounds.height - kHeaderHeight - 1};
}

void FSVerticalTabBarController::setSelectedIndex(std::size_t index) {
    if (index == selectedIndex_) {
        if (auto d = delegate()) d->didSelectSameTab(*this, index);
        return;
    }
    if (index >= viewControllers_.size()) return;
    // A delegate callback may drop the last outside reference to this controller, so it holds
    // itself until the method ends.
    auto keep = shared_from_this();
    auto next = viewControllers_[index];
    auto previous = selectedViewController();
    // Read once, so that each begin call below has its matching end even if the state changes
    // during the switch. Off screen, no appearance calls are sent.
    const bool onScreen = isOnScreen();
    addChildViewController(next);
    if (previous && onScreen) previous->beginAppearanceTransition(false, false);
    if (onScreen) next->beginAppearanceTransition(true, false);
    auto content = next->view();
    content->setFrame(contentFrame());
    content->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    view()->addSubview(content);
    if (previous) {
        if (previous->isViewLoaded()) previous->view()->removeFromSuperview();
        previous->removeFromParentViewController();
        if (onScreen) previous->endAppearanceTransition();
    }
    // Stored only now because selectedViewController() above had to find the old screen, and
    // before the delegate is told, so that selectedIndex() already gives the new tab inside
    // didSelectViewController.
    selectedIndex_ = index;
    if (tabBar()->items().size() > index) tabBar()->setSelectedItem(tabBar()->items()[index]);
    if (onScreen) next->endAppearanceTransition();
    if (auto d = delegate()) d->didSelectViewController(*this, next);
}

void FSVerticalTabBarController::loadView() {
    const platform::Rect bounds = platform::Device::current().screenBounds();
    auto container = std::make_shared<platform::View>(bounds);
    container->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    container->setAutoresizesSubviews(true);
    container->setBackgroundColor(Color::white());
    headerView_ = MenuHeaderView::make({0, 0, bounds.width, kHeaderHeight});
    headerView_->setDelegate(self<MenuHeaderViewDelegate>());
    container->addSubview(headerView_);
    auto column = tabBar();
    column->setFrame({0, kHeaderHeight + 1, tabBarWidth_, bounds.height});
    container->addSubview(column);
    setView(container);
    container->setBackgroundColor(UIColor::colorWithHexString("#dddddd"));
}

// A refusal returns the path of the row selected now in place of the tapped one; with no row
// selected it is empty. Without a delegate the tapped path passes unchanged.
std::optional<IndexPath> FSVerticalTabBarController::willSelectRow(platform::TableView& table, const IndexPath& ip) {
    if (auto d = delegate()) {
        if (ip.row >= 0 && static_cast<std::size_t>(ip.row) < viewControllers_.size() &&
            !d->shouldSelectViewController(*this, viewControllers_[static_cast<std::size_t>(ip.row)]))
            return table.indexPathForSelectedRow();
    }
    return ip;
}

// A row equal to the shown tab ends in didSelectSameTab instead of a second switch.
void FSVerticalTabBarController::didSelectRow(platform::TableView&, const IndexPath& ip) {
    if (ip.row >= 0) setSelectedIndex(static_cast<std::size_t>(ip.row));
}

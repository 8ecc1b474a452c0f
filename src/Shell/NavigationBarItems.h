#pragma once

#include <memory>
#include <string>

#include "Platform/UI/RevealViewController.h"
#include "Platform/UI/ViewController.h"

class BaseViewController;

// The shared buttons of every screen's navigation bar. Each is one object
// that moves from screen to screen, except the inbox button.

// Toggles the side menu of the reveal container it was last given.
class HamburgerBarButtonItem : public platform::BarButtonItem {
public:
    static std::shared_ptr<HamburgerBarButtonItem> sharedInstance();
    void setTarget(const std::shared_ptr<platform::RevealViewController>& reveal) { target_ = reveal; }
    std::shared_ptr<platform::RevealViewController> target() const { return target_.lock(); }

private:
    std::weak_ptr<platform::RevealViewController> target_;
};

// Opens the search screen of the screen whose bar was built last.
class SearchBarButtonItem : public platform::BarButtonItem {
public:
    static std::shared_ptr<SearchBarButtonItem> sharedInstance();
    SearchBarButtonItem() : BarButtonItem(SystemItem::Search) {}
    void setTarget(const std::shared_ptr<BaseViewController>& screen) { target_ = screen; }
    std::shared_ptr<BaseViewController> target() const { return target_.lock(); }

private:
    std::weak_ptr<BaseViewController> target_;
};

// The logo on each tab's root screen: back to the home page.
class LogoBarButtonItem : public platform::BarButtonItem {
public:
    static std::shared_ptr<LogoBarButtonItem> sharedInstance();
    static void logoButtonTapped();
};

// The inbox button with the unread count as its badge; a new one for every bar.
class InboxBarButtonItem : public platform::BarButtonItem {
public:
    static std::shared_ptr<InboxBarButtonItem> sharedInstance();
    static void inboxButtonTapped();

    const std::string& badgeValue() const { return badgeValue_; }
    std::string describe() const override;

private:
    std::string badgeValue_;
};

// A filter button that was never finished: it builds its 30 x 30 bordered
// button and hands back none.
class FilterBarButtonItem : public platform::BarButtonItem {
public:
    static std::shared_ptr<FilterBarButtonItem> sharedInstance();
};

// A "MENU" button look: a rounded box with the word in bold.
class MenuButtonView : public platform::View {
public:
    explicit MenuButtonView(platform::Rect frame);
    std::shared_ptr<platform::Label> titleLabel() const { return title_; }
    std::string className() const override { return "MenuButtonView"; }

private:
    std::shared_ptr<platform::Label> title_;
};

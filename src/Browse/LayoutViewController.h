#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/NotificationCenter.h"
#include "Shell/RootViewController.h"

class KVTPageLayout;

// One page the server composes from widgets: the SHOP tab's home page (made
// with plain init, fetches "Home" itself) or a page the navigation facade has
// already fetched.
class LayoutViewController : public RootViewController {
public:
    // The home page: sends its home-page tag unless a deep link is being
    // opened, and clears the deep-link flag.
    LayoutViewController();
    LayoutViewController(std::shared_ptr<KVTPageLayout> model, std::optional<std::string> link, bool isSearch);
    static std::shared_ptr<LayoutViewController> initWithModel(std::shared_ptr<KVTPageLayout> model,
                                                               const std::optional<std::string>& link);
    ~LayoutViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void drawLayout();
    void callHomePageLayout();
    void callPageLayoutWithTerm(const std::string& term);
    // A reachability change, a return to the foreground or a SHOP tab tap.
    void networkChanged();
    // The home tag 2.0 s later.
    void throwHomePageTag(const std::string& url);
    static void throwHomeTag(const std::string& url);
    void coremetrics();

    std::shared_ptr<KVTPageLayout> pageLayout() const { return pageLayout_; }
    const std::optional<std::string>& nav() const { return nav_; }
    bool isDrawing() const { return isDrawing_; }
    bool isShowingError() const { return isShowingError_; }

private:
    void drawView(std::shared_ptr<KVTPageLayout> model);
    bool hasCells() const;

    std::shared_ptr<KVTPageLayout> pageLayout_;
    std::optional<std::string> nav_;
    bool isDrawing_ = false;
    bool isShowingError_ = false;
};

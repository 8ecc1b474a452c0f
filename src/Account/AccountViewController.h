#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/IndexPath.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableView.h"
#include "Shell/RootViewController.h"

// One row of the ACCOUNT tab's menu.
struct AccountRow {
    std::string title;
    std::string type;
    std::string link;
    std::string wapLink;
    bool operator==(const AccountRow&) const = default;
};

// The ACCOUNT tab on the tablet: the account menu on the left (the server's
// "Account" rows with "Sign In" while signed out and "Security Settings" on a
// device with Touch ID), the chosen row's screen alone in the right pane.
class AccountViewController : public RootViewController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate {
public:
    AccountViewController();
    ~AccountViewController() override;

    static platform::Rect kFrameP();
    static platform::Rect kFrameL();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    long numberOfRows(platform::TableView&, long section) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 44; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath& ip) override;

    void signOutButtonPressed();
    void showifSignedIn(const std::string& link, const platform::IndexPath& ip);
    void respondToDeviceOrientationDidChangeNotification();
    bool checkForSignIn() override;
    bool closeWebView() override;
    void updateLoginStatus();
    void addSecurityOption();
    void updateSelected();
    void refreshTableView();
    void updateTableView();

    // What the menu and pane hold (for the dump and the tests).
    const std::vector<AccountRow>& mTableData() const { return mTableData_; }
    std::shared_ptr<platform::TableView> mTableView() const { return mTableView_; }
    std::shared_ptr<platform::Button> mSignOutButton() const { return mSignOutButton_; }
    std::shared_ptr<platform::NavigationController> mNavigationController() const { return mNavigationController_; }
    std::shared_ptr<platform::ViewController> paneScreen() const;
    const std::optional<platform::IndexPath>& selectedIndex() const { return selectedIndex_; }

    // The rows for the "Account" submenu entries: signed out, "Sign In" first.
    static std::vector<AccountRow> buildRows(const platform::Value& subMenu, bool signedIn);
    static AccountRow signInRow();
    static AccountRow securityRow();
    // The unread alerts the "m.AlertCount" cookie holds (0 without one).
    static long alertCount();

private:
    void show(const std::shared_ptr<platform::ViewController>& screen, bool hideBarButtons = true);
    void showWebPage(const std::string& url);
    void selectRow(long row, bool animated);
    bool hasSecurityRow() const;

    bool mIsPortrait_ = true;
    std::shared_ptr<platform::TableView> mTableView_;
    std::shared_ptr<platform::Button> mSignOutButton_;
    std::shared_ptr<platform::View> mAccountMenuView_;
    std::shared_ptr<platform::View> mAccountDetailView_;
    std::vector<AccountRow> mTableData_;
    bool rowsBuilt_ = false;
    std::shared_ptr<platform::NavigationController> mNavigationController_;
    std::optional<platform::IndexPath> selectedIndex_;
};

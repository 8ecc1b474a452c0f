#pragma once

#include <memory>
#include <string>

#include "Shell/RootViewController.h"

// The account module's sign-in screen. Its source link says where the
// shopper was going: "" (nowhere), "Checkout", "ChangeEmail",
// "ChangePassword" or an account page.
class KVTLogInViewController : public RootViewController {
public:
    static std::shared_ptr<KVTLogInViewController> initWithSourceLink(const std::string& sourceLink);

    const std::string& sourceLink() const { return sourceLink_; }
    void setSourceLink(std::string link) { sourceLink_ = std::move(link); }

    std::string screenNameForDump() const override { return "source \"" + sourceLink_ + "\""; }

private:
    std::string sourceLink_;
};

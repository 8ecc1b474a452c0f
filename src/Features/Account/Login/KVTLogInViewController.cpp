#include "Features/Account/Login/KVTLogInViewController.h"

std::shared_ptr<KVTLogInViewController> KVTLogInViewController::initWithSourceLink(const std::string& sourceLink) {
    auto screen = std::make_shared<KVTLogInViewController>();
    screen->sourceLink_ = sourceLink;
    return screen;
}

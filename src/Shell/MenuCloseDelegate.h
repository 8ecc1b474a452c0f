#pragma once

// How a side-menu table asks the side menu to close.
class MenuCloseDelegate {
public:
    virtual ~MenuCloseDelegate() = default;
    virtual void hideMenu() {}
};

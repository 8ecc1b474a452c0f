#pragma once

#include "Platform/UI/ViewController.h"

// The side menu: the right-hand panel of the reveal container.
class MenuViewController : public platform::ViewController {
public:
    MenuViewController() = default;
};

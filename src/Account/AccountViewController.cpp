#include "Account/AccountViewController.h"

AccountViewController::AccountViewController() = default;

#include "Browse/SearchHistoryViewController.h"

void SearchHistoryViewController::close() {
    if (auto presenter = presentingViewController()) presenter->dismissViewController(false);
}

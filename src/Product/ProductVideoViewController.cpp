#include "Product/ProductVideoViewController.h"

std::shared_ptr<ProductVideoViewController> ProductVideoViewController::instantiateFromStoryboard() {
    if (!platform::Storyboard::has("ProductVideo", "ProductVideoViewController"))
        platform::Storyboard::registerViewController("ProductVideo", "ProductVideoViewController",
                                                     [] { return std::make_shared<ProductVideoViewController>(); });
    return platform::Storyboard::instantiateAs<ProductVideoViewController>("ProductVideo", "ProductVideoViewController");
}

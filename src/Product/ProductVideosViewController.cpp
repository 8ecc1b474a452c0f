#include "Product/ProductVideosViewController.h"

std::shared_ptr<ProductVideosViewController> ProductVideosViewController::instantiateFromStoryboard() {
    if (!platform::Storyboard::has("ProductVideos", "ProductVideosViewController"))
        platform::Storyboard::registerViewController("ProductVideos", "ProductVideosViewController",
                                                     [] { return std::make_shared<ProductVideosViewController>(); });
    return platform::Storyboard::instantiateAs<ProductVideosViewController>("ProductVideos",
                                                                             "ProductVideosViewController");
}

#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Model/KVTProducts.h"
#include "Platform/UI/View.h"

// One product tile of the carousels; it carries the product it shows so a
// tap on it knows what to open.
class ProductCardView : public platform::View, public platform::GestureRecognizerDelegate {
public:
    // Cards are tagged from here on, by their index in the strip.
    static constexpr long kTagBase = 4096;

    using platform::View::View;
    const std::optional<std::string>& webPID() const { return webPID_; }
    void setWebPID(std::optional<std::string> id) { webPID_ = std::move(id); }
    const std::optional<std::string>& flagName() const { return flagName_; }
    void setFlagName(std::optional<std::string> name) { flagName_ = std::move(name); }
    const std::shared_ptr<KVTProducts>& dict() const { return dict_; }
    void setDict(std::shared_ptr<KVTProducts> product) { dict_ = std::move(product); }
    std::string className() const override { return "ProductCardView"; }

private:
    std::optional<std::string> webPID_;
    std::optional<std::string> flagName_;
    std::shared_ptr<KVTProducts> dict_;
};

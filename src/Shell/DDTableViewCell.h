#pragma once

#include <memory>

#include "Platform/UI/TableView.h"
#include "Shell/DDCategory.h"

// One row of a side menu: the label, a marker bar for rows of the opened
// path and a see-all label that every row keeps hidden.
class DDTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "Cell";
    static constexpr double kRowHeight = 44.0;

    explicit DDTableViewCell(std::string reuseIdentifier = kReuseIdentifier);

    // Shows the row in the plain look: black book type on white.
    void setContent(const std::shared_ptr<DDCategory>& row);

    std::shared_ptr<DDCategory> category() const { return category_; }
    std::shared_ptr<platform::Label> title() const { return title_; }
    std::shared_ptr<platform::View> blueBarView() const { return blueBarView_; }
    std::shared_ptr<platform::Label> seeallLabel() const { return seeallLabel_; }

private:
    std::shared_ptr<DDCategory> category_;
    std::shared_ptr<platform::Label> title_;
    std::shared_ptr<platform::View> blueBarView_;
    std::shared_ptr<platform::Label> seeallLabel_;
};

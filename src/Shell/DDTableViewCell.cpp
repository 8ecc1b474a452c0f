/*
 * Builds the subviews of a menu row once, at fixed positions, then refills them for each category.
 * Because setContent resets text, font, colours and both hidden flags, a reused cell carries
 * nothing over from its earlier row.
 */
#include "Shell/DDTableViewCell.h"

#include "Foundation/UIColor+HexString.h"
#include "Foundation/UIKitCategories.h"

DDTableViewCell::DDTableViewCell(std::string reuseIdentifier)
    : TableViewCell(Style::Default, std::move(reuseIdentifier)) {
    auto content = contentView();
    content->setFrame({0, 0, 320, kRowHeight});
    blueBarView_ = std::make_shared<platform::View>(platform::Rect{0, 0, 4, kRowHeight});
    blueBarView_->setBackgroundColor(UIColor::KVTBlueColor());
    blueBarView_->setHidden(true);
    title_ = std::make_shared<platform::Label>(platform::Rect{15, 0, 240, kRowHeight});
    // Starts at x 255, where the title ends (15 + 240), and stops at 315 of the 320 wide row.
    seeallLabel_ = std::make_shared<platform::Label>(platform::Rect{255, 0, 60, kRowHeight});
    seeallLabel_->setText("See All");
    seeallLabel_->setHidden(true);
    content->addSubview(blueBarView_);
    content->addSubview(title_);
    content->addSubview(seeallLabel_);
}

void DDTableViewCell::setContent(const std::shared_ptr<DDCategory>& row) {
    category_ = row;
    // A null row or one without a display name gives an empty label.
    title_->setText(row && row->displayName ? *row->displayName : std::string());
    title_->setTextColor(platform::Color::black());
    title_->setFont(Avalon::avalonBookFontWithSize(16));
    seeallLabel_->setHidden(true);
    blueBarView_->setHidden(true);
    contentView()->setBackgroundColor(platform::Color::white());
}

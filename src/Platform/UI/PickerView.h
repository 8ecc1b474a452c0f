#pragma once

#include <memory>
#include <string>

#include "Platform/UI/View.h"

namespace platform {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual long numberOfComponents(PickerView&) { return 1; }
    virtual long numberOfRows(PickerView&, long component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::string titleForRow(PickerView&, long row, long component) { return {}; }
    virtual void didSelectRow(PickerView&, long row, long component) {}
};

// A wheel of rows (one component is what the app uses).
class PickerView : public View {
public:
    using View::View;
    void setDataSource(std::weak_ptr<PickerViewDataSource> d) { dataSource_ = std::move(d); }
    void setDelegate(std::weak_ptr<PickerViewDelegate> d) { delegate_ = std::move(d); }
    bool showsSelectionIndicator() const { return indicator_; }
    void setShowsSelectionIndicator(bool s) { indicator_ = s; }
    long numberOfComponents();
    long numberOfRows(long component = 0);
    std::string titleForRow(long row, long component = 0);
    // From code: no delegate call.
    void selectRow(long row, long component = 0, bool animated = false) { selected_ = row; }
    long selectedRow(long component = 0) const { return selected_; }
    // A person turns the wheel to the row: the delegate hears of it.
    bool simulateSelectRow(long row, long component = 0);
    std::string className() const override { return "PickerView"; }

private:
    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    bool indicator_ = false;
    long selected_ = 0;
};

} // namespace platform

#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "Platform/UI/Controls.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"

// Lays the account screens' views out in one column, top to bottom, the way
// their layout files stack them; hidden views keep their place.
namespace kvtviews {

class Column {
public:
    explicit Column(platform::View& root, double top = 80);

    std::shared_ptr<platform::Label> label(const std::string& text);
    // Tags let the return key move to the next field.
    std::shared_ptr<platform::TextField> textField(const std::string& placeholder, long tag, bool secure,
                                                   platform::KeyboardType keyboard = platform::KeyboardType::Default);
    std::shared_ptr<platform::Button> button(const std::string& title, std::function<void()> action);
    // A switch with its caption; the caption is the label beside it.
    std::shared_ptr<platform::Switch> switchRow(const std::string& caption, std::function<void()> action,
                                                std::shared_ptr<platform::Label>* captionOut = nullptr);
    // Three strength bars side by side.
    std::array<std::shared_ptr<platform::View>, 3> bars();
    // A progress bar across the column.
    std::shared_ptr<platform::ProgressView> progressBar();
    void space(double height) { y_ += height; }
    // Where the next view would go: the height of what is laid out so far.
    double bottom() const { return y_; }

private:
    platform::View& root_;
    double y_;
    double width_;
};

// A control action that reaches the screen only while it exists.
template <typename Screen>
std::function<void()> action(Screen& screen, void (Screen::*method)()) {
    std::weak_ptr<Screen> weak = screen.template weakSelf<Screen>();
    return [weak, method] {
        if (auto s = weak.lock()) ((*s).*method)();
    };
}

// The return key: the field tagged one higher in the same superview takes
// the focus, else the keyboard closes. Nothing is inserted.
bool moveToNextField(platform::TextField& field);

} // namespace kvtviews

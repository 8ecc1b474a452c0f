/*
 * Gives UI tests a fixture and a screen whose lifecycle callbacks can be checked as one ordered
 * list of strings. The fixture makes a fresh journal for each test and hands it to the screens it
 * builds, which append entries such as "home.didAppear". A test acts on the screens, then drains
 * the journal and compares. The journal exists only once SetUp has run, so screens have to be
 * built after that.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/UIState.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

namespace uitest {

// A screen that writes every callback into a shared journal.
class JournalScreen : public platform::ViewController {
public:
    JournalScreen(std::string name, std::shared_ptr<std::vector<std::string>> journal)
        : name_(std::move(name)), journal_(std::move(journal)) {}
    ~JournalScreen() override { note("dealloc"); }
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool animated) override { note(animated ? "willAppear(animated)" : "willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    void traitCollectionDidChange(const platform::TraitCollection&) override { note("traitsChanged"); }
    std::string screenNameForDump() const override { return name_; }
    const std::string& name() const { return name_; }

private:
    void note(const std::string& what) {
        // A screen built with a null journal records nothing. Shared ownership keeps the list
        // alive for the "dealloc" entry, even when a screen outlives the fixture.
        if (journal_) journal_->push_back(name_ + "." + what);
    }
    std::string name_;
    std::shared_ptr<std::vector<std::string>> journal_;
};

// Fixture: the platform test base plus a clean UI state.
class UITest : public kvttest::PlatformTest {
protected:
    void SetUp() override {
        kvttest::PlatformTest::SetUp();
        platform::resetUIState();
        journal = std::make_shared<std::vector<std::string>>();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the UI state goes while the platform base is still up.
        platform::resetUIState();
        kvttest::PlatformTest::TearDown();
    }
    std::shared_ptr<JournalScreen> screen(const std::string& name) {
        return std::make_shared<JournalScreen>(name, journal);
    }
    // A visible window around the given root.
    std::shared_ptr<platform::Window> show(const std::shared_ptr<platform::ViewController>& root) {
        auto window = std::make_shared<platform::Window>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        return window;
    }
    std::vector<std::string> take() {
        // Copies and then empties the same vector rather than replacing it, because living screens
        // hold a pointer to it. Each call returns only the entries since the last one.
        auto out = *journal;
        journal->clear();
        return out;
    }
    std::shared_ptr<std::vector<std::string>> journal;
};

} // namespace uitest

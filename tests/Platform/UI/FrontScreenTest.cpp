/*
 * Checks how the screen in front is read as a list of items and how a tap on one of those items
 * reaches the right view. Small view controllers lay out views at fixed frames, the reading
 * functions list what is visible, matchItems picks items by their text, and tap() acts on one.
 * Callbacks add words to a taps list, which is cleared between cases and then shows who got the
 * touch. describeScreen gives the content as an indented text dump with control characters
 * escaped. Tests show a screen in a window before asking for the front one, while readView and
 * touchEmptySpace are given a bare view.
 */
#include <gtest/gtest.h>

#include "Platform/UI/Alerts.h"
#include "Platform/UI/CollectionView.h"
#include "Platform/UI/Controls.h"
#include "Platform/UI/FrontScreen.h"
#include "Platform/UI/PickerView.h"
#include "Platform/UI/ScreenDump.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/TableView.h"
#include "UITestSupport.h"

using namespace platform;

namespace {

// A screen with one of each thing a person reads or touches, and some hidden.
class ShopScreen : public ViewController,
                   public TableViewDataSource,
                   public TableViewDelegate,
                   public CollectionViewDataSource,
                   public CollectionViewDelegate {
public:
    // One log for the controls, recognizers and selection callbacks of this screen, so a touch
    // that reached two of them shows up as two entries.
    std::vector<std::string> taps;

    std::string className() const override { return "ShopScreen"; }
    // The order and frames used here decide the expected reading order in the tests, so moving or
    // adding a view means changing those lists too. The callbacks capture a plain this, so the
    // screen has to outlive any tap on its views.
    void viewDidLoad() override {
        auto label = std::make_shared<Label>(Rect{0, 0, 300, 20});
        label->setText("Shop by brand");
        view()->addSubview(label);
        auto add = std::make_shared<Button>(Button::Type::System, Rect{0, 20, 100, 30});
        add->setTitle("Add to Bag");
        add->addAction(ControlEvent::TouchUpInside, [this](Control&) { taps.push_back("add"); });
        view()->addSubview(add);
        // A clear, larger tap area over the button: nothing a person sees.
        auto area = std::make_shared<Button>(Button::Type::Custom, Rect{0, 15, 120, 40});
        // Added after the button, it lies on top and spans y 15 to 55 around the button's 20 to
        // 50. It has no title and must give no line of its own, and a tap on Add to Bag must still
        // log add.
        area->setBackgroundColor(Color::clear());
        view()->addSubview(area);
        auto hidden = std::make_shared<Button>(Button::Type::System, Rect{0, 50, 100, 30});
        hidden->setTitle("Secret");
        hidden->setHidden(true);
        view()->addSubview(hidden);
        // The label inside is not hidden itself. Just its parent is, so leaving it out means
        // looking at the ancestors as well as the view.
        auto shelf = std::make_shared<View>(Rect{0, 80, 300, 30});
        shelf->setHidden(true);
        auto inside = std::make_shared<Label>(Rect{0, 0, 300, 30});
        inside->setText("Under a hidden shelf");
        shelf->addSubview(inside);
        view()->addSubview(shelf);

        table = std::make_shared<TableView>(Rect{0, 120, 600, 300});
        // shared_from_this gives a pointer to a base class, and the cast crosses from there to the
        // data source interface. It works only while a shared_ptr owns the screen, which is why
        // the tests create it with make_shared.
        table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(shared_from_this()));
        table->setDelegate(std::dynamic_pointer_cast<TableViewDelegate>(shared_from_this()));
        view()->addSubview(table);

        auto layout = std::make_shared<CollectionViewFlowLayout>();
        layout->itemSize = {100, 100};
        grid = std::make_shared<CollectionView>(Rect{0, 430, 600, 120}, layout);
        grid->registerCell("card", [] { return std::make_shared<CollectionViewCell>(Rect{0, 0, 100, 100}); });
        grid->setDataSource(std::dynamic_pointer_cast<CollectionViewDataSource>(shared_from_this()));
        grid->setDelegate(std::dynamic_pointer_cast<CollectionViewDelegate>(shared_from_this()));
        view()->addSubview(grid);

        field = std::make_shared<TextField>(Rect{0, 560, 300, 30});
        field->setPlaceholder("Search");
        view()->addSubview(field);
        auto sort = std::make_shared<SegmentedControl>(std::vector<std::string>{"Price", "Newest"}, Rect{0, 600, 200, 30});
        // Starting at 0 makes a tap on Newest a change to 1, logged as "sort 1", and lets the dump
        // mark Price as selected.
        sort->setSelectedSegmentIndex(0);
        // The cast down to SegmentedControl holds because this callback is added to no other
        // control.
        sort->addAction(ControlEvent::ValueChanged, [this](Control& c) {
            taps.push_back("sort " + std::to_string(static_cast<SegmentedControl&>(c).selectedSegmentIndex()));
        });
        view()->addSubview(sort);

        // A card tapped as a whole, inside a panel that only listens for taps around its button.
        auto panel = std::make_shared<View>(Rect{0, 640, 600, 120});
        panel->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { taps.push_back("panel"); }));
        // Added before the card and so read before it, although it lies at x 500 and the card at x
        // 0 on the same height.
        auto close = std::make_shared<Button>(Button::Type::System, Rect{500, 0, 100, 30});
        close->setTitle("Close");
        close->addAction(ControlEvent::TouchUpInside, [this](Control&) { taps.push_back("close"); });
        panel->addSubview(close);
        auto card = std::make_shared<View>(Rect{0, 0, 200, 100});
        card->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { taps.push_back("card"); }));
        // The two labels make up one item, "Gift card | $25.00". They share a frame, so their
        // order in the text comes from the order in which they are added.
        for (const char* text : {"Gift card", "$25.00"}) {
            auto label = std::make_shared<Label>(Rect{0, 0, 200, 20});
            label->setText(text);
            card->addSubview(label);
        }
        panel->addSubview(card);
        view()->addSubview(panel);
    }

    using CollectionViewDataSource::numberOfSections;
    // Declaring this version would hide the collection view's function of the same name. The using
    // line above keeps that one visible.
    long numberOfSections(TableView&) override { return 2; }
    long numberOfRows(TableView&, long section) override { return 2; }
    std::optional<std::string> titleForHeader(TableView&, long section) override {
        return section == 0 ? "Tops" : "Shoes";
    }
    // One title for each section in order, so S stands for section 1 and a tap on it must scroll
    // to row 0 there.
    std::vector<std::string> sectionIndexTitles(TableView&) override { return {"T", "S"}; }
    std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath& ip) override {
        auto cell = std::make_shared<TableViewCell>(TableViewCell::Style::Subtitle);
        // Indexed by section, then row. The empty name belongs to the divider in section 1.
        static const char* names[2][2] = {{"Linen shirt", "Hidden tee"}, {"Canvas shoe", ""}};
        cell->textLabel()->setText(names[ip.section][ip.row]);
        // The last row is a divider: nothing to read or touch.
        if (ip.section == 0 || ip.row == 0) cell->detailTextLabel()->setText(ip.section == 0 ? "$29.99" : "$49.00");
        // Hidden tee has a name and a price like its neighbours, so hiding the cell is the one
        // thing that keeps it out of the reading.
        cell->setHidden(ip.section == 0 && ip.row == 1);
        return cell;
    }
    // The index path's description gives entries such as "row {0, 0}", which the tests compare as
    // text.
    void didSelectRow(TableView&, const IndexPath& ip) override { taps.push_back("row " + ip.description()); }

    long numberOfItems(CollectionView&, long) override { return 2; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, const IndexPath& ip) override {
        auto cell = cv.dequeueReusableCell("card", ip);
        auto name = std::make_shared<Label>(Rect{0, 0, 100, 20});
        name->setText(ip.row == 0 ? "Silk scarf" : "Wool scarf");
        cell->contentView()->addSubview(name);
        return cell;
    }
    void didSelectItem(CollectionView&, const IndexPath& ip) override { taps.push_back("item " + ip.description()); }

    // Public so that tests can look at the table's scroll records and compare the focused field.
    std::shared_ptr<TableView> table;
    std::shared_ptr<CollectionView> grid;
    std::shared_ptr<TextField> field;
};

class FrontScreenTest : public uitest::UITest {
protected:
    // Joins kind and text with a space, as in "row Linen shirt | $29.99", so one comparison covers
    // what was read, its kind and its place in the order.
    std::vector<std::string> lines(const std::vector<ScreenItem>& items) {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(std::string(kindName(item.kind)) + " " + item.text);
        return out;
    }
};

TEST_F(FrontScreenTest, ReadsWhatIsShownInReadingOrderAndNothingHidden) {
    auto shop = std::make_shared<ShopScreen>();
    auto window = show(NavigationController::withRoot(shop));
    // A row's two texts are joined with a bar, and each segment and each index title is an item of
    // its own. The index comes after the table's rows and before the grid. Left out are the clear
    // button, Secret, the label on the hidden shelf, Hidden tee and the divider row.
    EXPECT_EQ(lines(readScreen(*shop)),
              (std::vector<std::string>{"text Shop by brand", "button Add to Bag", "section Tops",
                                        "row Linen shirt | $29.99", "section Shoes", "row Canvas shoe | $49.00",
                                        "index T", "index S", "cell Silk scarf", "cell Wool scarf", "field Search", "segment Price",
                                        "segment Newest", "button Close", "card Gift card | $25.00"}));
}

TEST_F(FrontScreenTest, TapsTheMatchingControlOfTheFrontScreen) {
    auto root = screen("Home");
    auto nav = NavigationController::withRoot(root);
    nav->tabBarItem()->setTitle("SHOP");
    auto other = NavigationController::withRoot(screen("Watch"));
    other->tabBarItem()->setTitle("WATCH");
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({nav, other});
    auto window = show(tabs);
    auto shop = std::make_shared<ShopScreen>();
    int logoTaps = 0;
    // The title is empty and the button shows an image, so the accessibility label is the text it
    // is read and matched by.
    auto logo = std::make_shared<BarButtonItem>("", BarButtonItem::Style::Plain, [&] { ++logoTaps; });
    logo->setImageName("nav_logo.png");
    logo->setAccessibilityLabel("logo");
    shop->navigationItem().setRightBarButtonItem(logo);
    nav->pushViewController(shop, false);

    auto items = frontItems();
    // A back button is there because the shop is pushed on top of Home. Bar items come first and
    // the tabs last, with the screen's own content in between.
    EXPECT_EQ(lines(items).front(), "bar back");
    EXPECT_EQ(lines(items)[1], "bar logo");
    EXPECT_EQ(lines(items).back(), "tab WATCH");

    // The flag named whole is also false when nothing matches, and a null tapped means that there
    // is no item to tap.
    const struct {
        const char* text;
        std::size_t matches;
        bool whole;          // the whole text of what matched
        const char* tapped;  // what the first match did
    } cases[] = {
        {"add to bag", 1, true, "add"},           // whole text, any case
        {"linen", 1, false, "row {0, 0}"},        // a part of a row's text
        {"scarf", 2, false, "item {0, 0}"},       // several (the driver asks which)
        {"Wool  scarf", 1, true, "item {0, 1}"},  // spaces do not count
        {"Newest", 1, true, "sort 1"},
        {"gift card", 1, false, "card"},          // a card, by its labels
        {"close", 1, true, "close"},              // a button inside a panel that listens for taps
        {"Secret", 0, false, nullptr},            // hidden
        {"Hidden tee", 0, false, nullptr},        // a hidden row
        {"Under a hidden shelf", 0, false, nullptr},
        {"hirt", 0, false, nullptr},              // a part names whole words only
        {"an", 0, false, nullptr},
        {"shoe | $49.00", 1, false, "row {1, 0}"},
    };
    // The screen is read afresh for each case. "gift card" is a partial match because the item's
    // text goes on with the price, while "shoe | $49.00" starts at a word inside the row and runs
    // across the bar.
    for (const auto& c : cases) {
        shop->taps.clear();
        // Starts as the opposite of the expected answer, so the check below passes only if
        // matchItems writes the flag, including when it finds nothing.
        bool whole = !c.whole;
        auto found = matchItems(frontItems(), c.text, &whole);
        // An ASSERT, because found[0] is used further down and a wrong count would make that index
        // invalid.
        ASSERT_EQ(found.size(), c.matches) << c.text;
        EXPECT_EQ(whole, c.whole) << c.text;
        if (!c.tapped) continue;
        EXPECT_TRUE(found[0].tap()) << c.text;
        // Exactly one entry: a tap on Close or on the card must not set off the panel's recognizer
        // as well.
        ASSERT_EQ(shop->taps.size(), 1u) << c.text;
        EXPECT_EQ(shop->taps[0], c.tapped);
    }

    // The section index, by its title.
    auto index = matchItems(frontItems(), "index S");
    // The search text may begin with the kind, here "index", which picks out the title S among the
    // other items.
    ASSERT_EQ(index.size(), 1u);
    EXPECT_TRUE(index[0].tap());
    // A size of 1 also means that none of the taps in the loop above left a scroll record.
    ASSERT_EQ(shop->table->scrollRecords().size(), 1u);
    EXPECT_EQ(shop->table->scrollRecords()[0].indexPath, (IndexPath{1, 0}));

    ASSERT_EQ(matchItems(frontItems(), "logo").size(), 1u);
    matchItems(frontItems(), "logo")[0].tap();
    EXPECT_EQ(logoTaps, 1);
    // The field is empty, so it is found by its placeholder.
    ASSERT_EQ(matchItems(frontItems(), "search").size(), 1u);
    EXPECT_TRUE(matchItems(frontItems(), "search")[0].tap());
    EXPECT_EQ(focusedField(), shop->field) << "a tapped field is the one typed into";

    // An alert in front is all a person can touch.
    auto alert = std::make_shared<AlertView>("Sold out", "", std::weak_ptr<AlertViewDelegate>(), "OK");
    alert->show();
    // The bars, the tabs, the shop and even the alert's own title drop out of the list. Tapping OK
    // then closes the alert and brings them back, which the tap on back below relies on.
    EXPECT_EQ(lines(frontItems()), std::vector<std::string>{"alert button OK"});
    matchItems(frontItems(), "ok")[0].tap();
    EXPECT_FALSE(alert->isVisible());

    matchItems(frontItems(), "back")[0].tap();
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_EQ(frontScreen(), root);
}

TEST_F(FrontScreenTest, TheDumpListsContentOfTheScreenOnShowWithTextsEscaped) {
    auto shop = std::make_shared<ShopScreen>();
    auto window = show(NavigationController::withRoot(shop));
    auto odd = std::make_shared<Label>(Rect{0, 700, 300, 20});
    const char raw[] = "Tab\there\nnew line \"quoted\" \0after NUL\x01";
    // The length is given because the text has a NUL in the middle, where a string built from the
    // bare pointer would end. Subtracting 1 leaves off the NUL that closes the literal.
    odd->setText(std::string(raw, sizeof raw - 1));
    shop->view()->addSubview(odd);
    // Four bytes, S, h, NUL and p, so the title must appear in the dump as Sh\0p and not be cut to
    // Sh.
    shop->setTitle(std::string("Sh\0p", 4));
    std::string text = describeScreen();
    EXPECT_NE(text.find("1. ShopScreen \"Sh\\0p\"\n"), std::string::npos) << text;
    // Searching for the lines as one block checks the six space indent and the order as well as
    // the words.
    EXPECT_NE(text.find("      text \"Shop by brand\"\n"
                        "      button \"Add to Bag\"\n"
                        "      section \"Tops\"\n"
                        "      row \"Linen shirt | $29.99\"\n"),
              std::string::npos)
        << text;
    // In the dump the index titles share one line, unlike readScreen, which gives an item for
    // each.
    EXPECT_NE(text.find("      index \"T\" \"S\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("segment \"Price\" [selected]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("text \"Tab\\there\\nnew line \\\"quoted\\\" \\0after NUL\\x01\"\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Secret"), std::string::npos);
}

// Rows whose insides listen for taps, as product lists built from plain views do.
class ListenerScreen : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::string> taps;
    std::shared_ptr<TableView> table;

    void viewDidLoad() override {
        table = std::make_shared<TableView>(Rect{0, 0, 600, 500});
        // Rows are as high as the product view inside them, so it fills the row and no strip is
        // left where a touch would miss it.
        table->setRowHeight(100);
        table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(shared_from_this()));
        table->setDelegate(std::dynamic_pointer_cast<TableViewDelegate>(shared_from_this()));
        view()->addSubview(table);
    }
    long numberOfRows(TableView&, long) override { return 4; }
    std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath& ip) override {
        static const char* names[] = {"Opal ring", "Pearl ring", "Ruby ring", "Jade ring"};
        auto cell = std::make_shared<TableViewCell>();
        auto content = cell->contentView();
        // Puts a recognizer on a view that logs the given name. With cancels left true the row
        // below is not selected, and with false both happen. The name is captured by value because
        // the callback runs long after this call has returned.
        auto listen = [this](const std::shared_ptr<View>& v, std::string name, bool cancels = true) {
            auto tap = std::make_shared<TapGestureRecognizer>([this, name](GestureRecognizer&) { taps.push_back(name); });
            tap->setCancelsTouchesInView(cancels);
            v->addGestureRecognizer(tap);
        };
        auto product = std::make_shared<View>(Rect{0, 0, 600, 100});
        // The label's middle is at 300, 50, which is also the middle of the 600 by 100 row. The
        // corner view, 40 by 40 at the origin, does not reach that point, but the button of the
        // last row, from 250, 30 to 350, 70, covers it.
        auto name = std::make_shared<Label>(Rect{200, 40, 200, 20});
        name->setText(names[ip.row]);
        product->addSubview(name);
        content->addSubview(product);
        if (ip.row == 0) listen(product, "product");              // the view under the finger opens it
        if (ip.row == 1) listen(product, "product seen", false); // and lets the row have the touch too
        if (ip.row == 2) {                                      // a listener out of the finger's way
            auto corner = std::make_shared<View>(Rect{0, 0, 40, 40});
            listen(corner, "corner");
            product->addSubview(corner);
        }
        if (ip.row == 3) { // a button under the finger wins over its listening parent
            listen(product, "product");
            // It has no title, so the row is still found by its label, Jade ring.
            auto more = std::make_shared<Button>(Button::Type::Custom, Rect{250, 30, 100, 40});
            more->addAction(ControlEvent::TouchUpInside, [this](Control&) { taps.push_back("button"); });
            product->addSubview(more);
        }
        return cell;
    }
    void didSelectRow(TableView&, const IndexPath& ip) override { taps.push_back("row " + std::to_string(ip.row)); }
};

TEST_F(FrontScreenTest, ATapLandsOnTheDeepestViewUnderTheFinger) {
    auto list = std::make_shared<ListenerScreen>();
    auto window = show(NavigationController::withRoot(list));
    // Each list gives the full log in order: for Pearl ring the recognizer reports first and the
    // row's selection follows.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"Opal ring", {"product"}},
        {"Pearl ring", {"product seen", "row 1"}},
        {"Ruby ring", {"row 2"}},
        {"Jade ring", {"button"}},
    };
    for (const auto& [text, taps] : cases) {
        list->taps.clear();
        auto found = matchItems(frontItems(), text);
        ASSERT_EQ(found.size(), 1u) << text;
        EXPECT_TRUE(found[0].tap()) << text;
        EXPECT_EQ(list->taps, taps) << text;
    }
    // Checks the state of the cell as well as the log: no selection may be left on the first row.
    EXPECT_FALSE(list->table->cellForRow(IndexPath::forRow(0, 0))->isSelected()) << "the product view took the touch";

    // Nothing under the finger takes touches: the element is refused.
    list->taps.clear();
    // The rows are still read, so matching finds Opal ring as before. It is the tap that returns
    // false.
    list->table->setUserInteractionEnabled(false);
    EXPECT_FALSE(matchItems(frontItems(), "Opal ring")[0].tap());
    EXPECT_TRUE(list->taps.empty());
}

// A heading over no rows, as a list's last link heading: read where it lies
// once scrolled into sight, not before.
class HeadingsScreen : public ViewController, public TableViewDataSource {
public:
    std::shared_ptr<TableView> table;
    void viewDidLoad() override {
        // At 160 high the table is too short for its two sections of three rows, so the last
        // heading starts out of sight.
        table = std::make_shared<TableView>(Rect{0, 0, 600, 160});
        table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(shared_from_this()));
        view()->addSubview(table);
    }
    long numberOfSections(TableView&) override { return 3; }
    // Section 2 has a title but no rows, so its heading cannot be found by going through rows.
    long numberOfRows(TableView&, long section) override { return section == 2 ? 0 : 3; }
    std::optional<std::string> titleForHeader(TableView&, long section) override {
        return std::string(section == 0 ? "Departments" : section == 1 ? "Popular" : "Brands >");
    }
    std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath& ip) override {
        auto cell = std::make_shared<TableViewCell>(TableViewCell::Style::Default, "row");
        cell->textLabel()->setText((ip.section == 0 ? "Department " : "Link ") + std::to_string(ip.row + 1));
        return cell;
    }
};

TEST_F(FrontScreenTest, AHeadingOverNoRowsIsReadWhereItLies) {
    auto list = std::make_shared<HeadingsScreen>();
    auto window = show(NavigationController::withRoot(list));
    std::string top = describeScreen();
    EXPECT_NE(top.find("section \"Departments\""), std::string::npos) << top;
    EXPECT_EQ(top.find("Brands"), std::string::npos) << "below the rows in sight\n" << top;
    // Content height less visible height is the furthest offset down, which puts the end of the
    // content at the bottom edge of the table.
    list->table->simulateScroll({0, list->table->contentSize().height - list->table->bounds().height});
    std::string end = describeScreen();
    // The heading must come straight after the last row of the section before it. At this offset
    // the first heading has left at the top and is no longer read.
    EXPECT_NE(end.find("row \"Link 3\"\n      section \"Brands >\"\n"), std::string::npos) << end;
    EXPECT_EQ(end.find("Departments"), std::string::npos) << end;
}

// A password meter reads as its fraction and tint; the keyboard closes the dump.
TEST_F(FrontScreenTest, MetersAndTheKeyboardAreInTheDump) {
    auto form = screen("Form");
    auto window = show(form);
    auto field = std::make_shared<TextField>(Rect{0, 0, 200, 30});
    auto meter = std::make_shared<ProgressView>(Rect{0, 40, 200, 2});
    form->view()->addSubview(field);
    form->view()->addSubview(meter);
    // Progress is read as a value from 0 to 1, so 7 gives 1 and -1 gives 0. Some tints are read by
    // name and others as hex: 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153, or 33, 66 and 99.
    // Without a tint the line ends after the number, which the newline in the expected text
    // checks.
    const struct {
        double progress;
        std::optional<Color> tint;
        const char* line;
    } cases[] = {
        {0, std::nullopt, "progress 0\n"},
        {0.25, Color::rgba(1, 0.5, 0), "progress 0.25 orange\n"},
        {7, Color::rgba(0, 1, 1), "progress 1 cyan\n"},
        {-1, Color::rgba(0.2, 0.4, 0.6), "progress 0 #336699\n"},
    };
    for (const auto& c : cases) {
        meter->setProgress(c.progress);
        meter->setProgressTintColor(c.tint);
        EXPECT_NE(describeScreen().find(c.line), std::string::npos) << describeScreen();
    }
    EXPECT_EQ(describeScreen().find("Keyboard up"), std::string::npos);
    field->simulateBeginEditing();
    const std::string text = describeScreen();
    // "Keyboard up" and its newline are 12 characters, so this checks that they are the very end
    // of the dump.
    EXPECT_EQ(text.substr(text.size() - 12), "Keyboard up\n") << text;
}

// A tap on the empty space beside a form's fields reaches the view's own
// recognizer, never a control, a text or a card.
TEST_F(FrontScreenTest, ATapOnEmptySpaceMissesEverythingOnIt) {
    auto root = std::make_shared<View>(Rect{0, 0, 300, 100});
    std::vector<std::string> taps;
    auto full = std::make_shared<Button>(Button::Type::Custom, Rect{0, 0, 300, 100});
    full->addAction(ControlEvent::TouchUpInside, [&](Control&) { taps.push_back("button"); });
    root->addSubview(full);
    root->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { taps.push_back("root"); }));
    // The root listens for taps, yet the call must fail because the button covers all 300 by 100
    // of it.
    EXPECT_FALSE(touchEmptySpace(root)) << "no spot is free";

    // The button now takes y 50 to 100. The label covers 0 to 20 and the card 20 to 50, so the
    // three together still leave no gap.
    full->setFrame({0, 50, 300, 50});
    auto label = std::make_shared<Label>(Rect{0, 0, 300, 20});
    label->setText("Title");
    root->addSubview(label);
    auto card = std::make_shared<View>(Rect{0, 20, 300, 30});
    card->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { taps.push_back("card"); }));
    root->addSubview(card);
    EXPECT_FALSE(touchEmptySpace(root));
    EXPECT_TRUE(taps.empty());

    // Halving the card's width frees the patch from x 150 to 300 and y 20 to 50. The touch must
    // land there and log root alone.
    card->setFrame({0, 20, 150, 30});
    EXPECT_TRUE(touchEmptySpace(root));
    EXPECT_EQ(taps, std::vector<std::string>{"root"});
}

class DayWheel : public PickerViewDataSource, public PickerViewDelegate {
public:
    std::vector<long> chosen;
    long numberOfRows(PickerView&, long) override { return 3; }
    std::string titleForRow(PickerView&, long row, long) override {
        static const char* days[] = {"May 1, 2026", "May 2, 2026 (Today)", "May 3, 2026"};
        return days[row];
    }
    void didSelectRow(PickerView&, long row, long) override { chosen.push_back(row); }
};

// A picker's rows are read, the chosen one marked, and each can be turned to.
TEST_F(FrontScreenTest, APickersRowsAreReadAndTurnedTo) {
    auto wheel = std::make_shared<DayWheel>();
    auto root = std::make_shared<View>(Rect{0, 0, 250, 252});
    auto picker = std::make_shared<PickerView>(Rect{0, 0, 250, 252});
    picker->setDataSource(wheel);
    picker->setDelegate(wheel);
    // Turning the picker from code must not tell the delegate, since the log at the end is
    // expected to hold 2 and no 1.
    picker->selectRow(1);
    root->addSubview(picker);
    auto items = readView(root);
    EXPECT_EQ(lines(items), (std::vector<std::string>{"row May 1, 2026", "row May 2, 2026 (Today)", "row May 3, 2026"}));
    // Guards the index below, since a failed EXPECT on the list above would let the test run on.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[1].selected);
    auto found = matchItems(items, "May 3, 2026");
    ASSERT_EQ(found.size(), 1u);
    // The item was read before the tap and still acts on the picker. One tap both tells the
    // delegate and moves the selection to row 2.
    EXPECT_TRUE(found[0].tap());
    EXPECT_EQ(wheel->chosen, std::vector<long>{2});
    EXPECT_EQ(picker->selectedRow(), 2);
}

TEST(EscapeText, ControlCharactersBecomeEscapes) {
    // The case with a NUL gives its length of 3, or the string would end after the a. A backslash
    // is doubled, so a written escape can be told from a real one. Byte 7f is escaped, while the
    // higher bytes of UTF-8 stay as they are.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {std::string("a\0b", 3), "a\\0b"},
        {"\x1b[2J", "\\x1b[2J"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xc3\xa9", "caf\xc3\xa9"}, // UTF-8 passes through
        {"\x7f", "\\x7f"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(escapeText(in), out);
}

} // namespace

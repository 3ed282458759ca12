// The list box and the drop-down list of the list pages: rows sorted or inserted in place
// with their values, bad indices refused, notifications only for the user's own changes,
// the top row, redraw off and on, and rows drawn at their tab stops.
#include "platform/widgets/Dialog.h"
#include "platform/widgets/DialogUnits.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/ResourceTables.h"
#include "tests/support/GuiPixels.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace helmora::test;

namespace {

// Delivers posted events (paints included) for about `ms` milliseconds.
void Pump(int ms = 30)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (timer.elapsed() < ms);
}

template <class List>
std::vector<std::string> Texts(const List& list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetCount(); ++i)
        texts.push_back(list.GetText(i));
    return texts;
}

template <class List>
std::vector<std::uint64_t> Values(const List& list)
{
    std::vector<std::uint64_t> values;
    for (int i = 0; i < list.GetCount(); ++i)
        values.push_back(list.GetItemData(i));
    return values;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Paints of the widget while its updates are on: Qt may still paint a child whose updates
    // are off when it repaints the window around it late, on a loaded machine; only the
    // paints the widget itself let through count here.
    int enabledPaints = 0;
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->updatesEnabled())
                ++enabledPaints;
        }
        return false;
    }
};

// The rows of both controls, sorted and not, as one table: each row's value is 100 plus
// the order it was added in, so that a value shows where its row went.
template <class List>
void CheckRows(const char* control)
{
    struct Case {
        const char* name;
        bool sorted;
        std::vector<std::string> texts;
        std::vector<std::uint64_t> values;
    };
    const Case cases[] = {
        {"sorted", true, {"->b", "A", "a", "b", "c"}, {101, 102, 103, 100, 104}},
        {"unsorted", false, {"b", "->b", "A", "a", "c"}, {100, 101, 102, 103, 104}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(control) + " " + c.name);
        List list(nullptr, c.sorted);
        std::uint64_t value = 100;
        for (const char* text : {"b", "->b", "A", "a", "c"}) {
            const int at = list.AddString(text);
            ASSERT_GE(at, 0);
            EXPECT_EQ(list.GetText(at), text);
            EXPECT_EQ(list.SetItemData(at, value++), 0);
        }
        EXPECT_EQ(Texts(list), c.texts);
        EXPECT_EQ(Values(list), c.values);

        // An insertion at an index stays there, sorted or not (a row replaced in place),
        // and -1 appends.
        EXPECT_EQ(list.InsertString(1, "zz"), 1);
        list.SetItemData(1, 7);
        EXPECT_EQ(list.InsertString(-1, "0"), 6);
        list.SetItemData(6, 8);
        std::vector<std::string> texts = c.texts;
        texts.insert(texts.begin() + 1, "zz");
        texts.push_back("0");
        std::vector<std::uint64_t> values = c.values;
        values.insert(values.begin() + 1, 7);
        values.push_back(8);
        EXPECT_EQ(Texts(list), texts);
        EXPECT_EQ(Values(list), values);
        // A row added later finds its sorted place among the others by binary search.
        if (c.sorted) {
            EXPECT_EQ(list.AddString("B"), 5);  // after "->b" "zz" "A" "a" "b"
            list.DeleteString(5);
        }

        // Deleting moves the later rows up with their values.
        EXPECT_EQ(list.DeleteString(0), 6);
        texts.erase(texts.begin());
        values.erase(values.begin());
        EXPECT_EQ(Texts(list), texts);
        EXPECT_EQ(Values(list), values);

        // Bad indices are refused and change nothing.
        ASSERT_EQ(list.SetCurSel(2), 2);
        for (int bad : {-2, 6, 7, 1000}) {
            SCOPED_TRACE(bad);
            EXPECT_EQ(list.DeleteString(bad), -1);
            EXPECT_EQ(list.GetText(bad), "");
            EXPECT_EQ(list.SetItemData(bad, 1), -1);
            EXPECT_EQ(list.GetItemData(bad), List::kBadItemData);
            EXPECT_EQ(list.SetCurSel(bad), -1);
            if (bad != 6) {  // 6 is one past the end: a valid insertion
                EXPECT_EQ(list.InsertString(bad, "x"), -1);
            }
        }
        EXPECT_EQ(list.DeleteString(-1), -1);
        EXPECT_EQ(list.GetText(-1), "");
        EXPECT_EQ(Texts(list), texts);
        EXPECT_EQ(Values(list), values);
        EXPECT_EQ(list.GetCurSel(), 2);

        list.ResetContent();
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(list.GetCurSel(), -1);
    }
}

} // namespace

TEST(ListControls, RowsAreSortedOrInsertedInPlaceAndKeepTheirValues)
{
    CheckRows<pf::ListBox>("list box");
    CheckRows<pf::DropDownList>("drop-down list");
}

TEST(ListControls, DialogsPagesAndListsShareOneSortOrder)
{
    EXPECT_LT(pf::CompareListText("->Harbour", "Anchorage"), 0);
    EXPECT_EQ(pf::CompareListText("harbour", "HARBOUR"), 0);
    EXPECT_GT(pf::CompareListText("b", "A"), 0);

    const std::vector<std::string> names = {"Mooring", "->Harbour", "anchorage", "Buoy 12", "ANCHORAGE", "buoy 12"};
    const std::vector<std::string> expected = {"->Harbour", "anchorage", "ANCHORAGE", "Buoy 12", "buoy 12", "Mooring"};
    pf::ListBox sortedList(nullptr, true);
    for (const std::string& name : names)
        sortedList.AddString(name);
    EXPECT_EQ(Texts(sortedList), expected);

    // A dialog's plain sorted combo box of the table agrees.
    pf::Dialog locate(220);
    ASSERT_TRUE(locate.IsValid());
    for (const std::string& name : names)
        locate.AddString(1427, name);
    auto* combo = locate.ItemAs<QComboBox>(1427);
    ASSERT_NE(combo, nullptr);
    std::vector<std::string> dialogOrder;
    for (int i = 0; i < combo->count(); ++i)
        dialogOrder.push_back(combo->itemText(i).toStdString());
    EXPECT_EQ(dialogOrder, expected);

    // The dialog's accessor reaches a list box made for one of its controls.
    auto* list = new pf::ListBox(&locate, true);
    list->setObjectName("4242");
    auto* dropDown = new pf::DropDownList(&locate, false);
    dropDown->setObjectName("4243");
    for (const char* name : {"b", "A", "c"}) {
        locate.AddString(4242, name);
        locate.AddString(4243, name);
    }
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(Texts(*dropDown), (std::vector<std::string>{"b", "A", "c"}));
    dropDown->SetCurSel(1);
    EXPECT_EQ(locate.GetItemText(4243), "A");
}

TEST(ListControls, TheFactoryMakesTheListsOfATable)
{
    const auto factory = pf::WindowsListFactory();
    QWidget host;
    struct Case {
        const char* name;
        pf::res::DialogControl::Kind kind;
        bool sorted;
        bool multiple;
        const char* expected;  // "list", "drop", or null for the builder's own control
    };
    const Case cases[] = {
        {"sorted list", pf::res::DialogControl::Kind::ListBox, true, false, "list"},
        {"plain list", pf::res::DialogControl::Kind::ListBox, false, false, "list"},
        {"multiple-selection list", pf::res::DialogControl::Kind::ListBox, false, true, nullptr},
        {"sorted combo", pf::res::DialogControl::Kind::ComboBox, true, false, "drop"},
        {"plain combo", pf::res::DialogControl::Kind::ComboBox, false, false, "drop"},
        {"edit", pf::res::DialogControl::Kind::Edit, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::res::DialogControl control;
        control.kind = c.kind;
        control.sorted = c.sorted;
        control.multipleSelection = c.multiple;
        std::unique_ptr<QWidget> made(factory(control, &host));
        if (!c.expected) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->parentWidget(), &host);
        if (std::string(c.expected) == "list") {
            auto* list = qobject_cast<pf::ListBox*>(made.get());
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->IsSorted(), c.sorted);
            EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
        } else {
            auto* drop = qobject_cast<pf::DropDownList*>(made.get());
            ASSERT_NE(drop, nullptr);
            EXPECT_EQ(drop->IsSorted(), c.sorted);
            EXPECT_FALSE(drop->isEditable());
        }
    }
}

class ListBoxShown : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 400);
        m_list = new pf::ListBox(m_window.get());
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(13);
        m_list->setFont(font);
        m_list->setGeometry(10, 10, 300, 200);
        m_window->show();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void Fill(int rows, int first = 0)
    {
        for (int i = first; i < first + rows; ++i) {
            const int at = m_list->AddString("Row " + std::to_string(i));
            m_list->SetItemData(at, std::uint64_t(i));
        }
    }
    // A list exactly `rows` rows high.
    void ShowRows(int rows)
    {
        const int rowHeight = m_list->sizeHintForRow(0);
        ASSERT_GT(rowHeight, 0);
        const int frame = m_list->height() - m_list->viewport()->height();
        m_list->resize(m_list->width(), rows * rowHeight + frame);
        Pump();
        ASSERT_EQ(m_list->viewport()->height(), rows * rowHeight);
    }
    QPoint RowCentre(int row) const { return m_list->visualItemRect(m_list->item(row)).center(); }

    std::unique_ptr<QWidget> m_window;
    pf::ListBox* m_list = nullptr;
};

TEST_F(ListBoxShown, OnlyTheUsersSelectionsAreNotified)
{
    Fill(6);
    Pump();
    QSignalSpy changes(m_list, &pf::ListBox::selChange);
    QSignalSpy doubles(m_list, &pf::ListBox::dblClk);

    // The program's own changes: none.
    EXPECT_EQ(m_list->SetCurSel(2), 2);
    EXPECT_EQ(m_list->SetCurSel(-1), -1);
    EXPECT_EQ(m_list->GetCurSel(), -1);
    m_list->SetCurSel(3);
    m_list->ResetContent();
    Fill(6);
    m_list->SetCurSel(3);
    EXPECT_EQ(m_list->DeleteString(3), 5);
    EXPECT_EQ(m_list->GetCurSel(), -1);  // no neighbour is selected in its place
    m_list->SetCurSel(1);
    EXPECT_EQ(m_list->DeleteString(0), 4);
    EXPECT_EQ(m_list->GetCurSel(), 0);  // the selected row moved up with the others
    Pump();
    EXPECT_EQ(changes.count(), 0);

    // The user's: a click, an arrow key, a double click.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, RowCentre(2));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(m_list->GetCurSel(), 2);
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, RowCentre(2));
    EXPECT_EQ(changes.count(), 1) << "a click on the selected row changes nothing";
    m_list->setFocus();
    QTest::keyClick(m_list, Qt::Key_Down);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(m_list->GetCurSel(), 3);
    QTest::keyClick(m_list, Qt::Key_Up);
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(m_list->GetCurSel(), 2);

    changes.clear();
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, RowCentre(1));
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles.front().front().toInt(), 1);
    EXPECT_EQ(m_list->GetCurSel(), 1);
    EXPECT_LE(changes.count(), 1);
    // Below the last row: no row, no double click.
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, QPoint(5, m_list->viewport()->height() - 2));
    EXPECT_EQ(doubles.count(), 1);
}

TEST_F(ListBoxShown, TheTopRowStaysAsSetAndComesBackAfterARefill)
{
    Fill(50);
    ShowRows(10);
    EXPECT_EQ(m_list->GetTopIndex(), 0);
    EXPECT_EQ(m_list->SetTopIndex(20), 0);
    EXPECT_EQ(m_list->GetTopIndex(), 20);
    Pump();
    const QImage shown = Grab(m_list->viewport());

    // The same picture as a list whose own first row is "Row 20".
    pf::ListBox reference(m_window.get());
    reference.setFont(m_list->font());
    reference.setGeometry(m_list->geometry());
    reference.show();
    for (int i = 20; i < 70; ++i)
        reference.AddString("Row " + std::to_string(i));
    Pump();
    ASSERT_EQ(reference.viewport()->size(), m_list->viewport()->size());
    const int rowHeight = m_list->sizeHintForRow(0);
    const QRect firstRow(0, 0, shown.width(), rowHeight);
    EXPECT_EQ(shown.copy(firstRow), Grab(reference.viewport()).copy(firstRow));
    reference.SetTopIndex(1);  // "Row 21" first: the comparison tells rows apart
    Pump();
    EXPECT_NE(shown.copy(firstRow), Grab(reference.viewport()).copy(firstRow));
    reference.hide();

    // A refill that remembers the top row shows the same rows again.
    const int top = m_list->GetTopIndex();
    m_list->SetRedraw(false);
    m_list->ResetContent();
    EXPECT_EQ(m_list->GetTopIndex(), 0);
    Fill(50);
    m_list->SetTopIndex(top);
    m_list->SetRedraw(true);
    Pump();
    EXPECT_EQ(m_list->GetTopIndex(), 20);
    EXPECT_EQ(Grab(m_list->viewport()), shown);

    // Near the end the list scrolls as far as it can: the last ten rows.
    m_list->SetTopIndex(45);
    EXPECT_EQ(m_list->GetTopIndex(), 40);
    // Selecting a row out of view brings it into view; one in view scrolls nothing.
    m_list->SetTopIndex(0);
    m_list->SetCurSel(5);
    EXPECT_EQ(m_list->GetTopIndex(), 0);
    m_list->SetCurSel(30);
    EXPECT_LE(m_list->GetTopIndex(), 30);
    EXPECT_GT(m_list->GetTopIndex(), 20);
}

TEST_F(ListBoxShown, WithRedrawOffNothingPaintsAndSwitchingItOnPaintsOnce)
{
    Fill(5);
    PaintCounter counter;
    m_list->viewport()->installEventFilter(&counter);
    // The paints of the rows just added come first, however late a loaded machine delivers
    // them: counted from a list that has stopped painting.
    QElapsedTimer settling;
    settling.start();
    for (int seen = -1; seen != counter.paints && settling.elapsed() < 3000;) {
        seen = counter.paints;
        Pump(100);
    }
    counter.paints = counter.enabledPaints = 0;
    // Switched off while its window is off too, it stays off when the window comes back.
    m_window->setUpdatesEnabled(false);
    m_list->SetRedraw(false);
    m_window->setUpdatesEnabled(true);
    for (int i = 0; i < 500; ++i)
        m_list->AddString("Added " + std::to_string(i));
    m_list->SetCurSel(250);
    m_list->SetTopIndex(200);
    m_list->DeleteString(3);
    m_list->InsertString(3, "Again");
    Pump(100);
    EXPECT_FALSE(m_list->viewport()->updatesEnabled());
    EXPECT_EQ(counter.enabledPaints, 0);
    counter.paints = 0;
    m_list->SetRedraw(true);
    Pump(100);
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(m_list->GetTopIndex(), 200);
    m_list->viewport()->removeEventFilter(&counter);
}

namespace {

// The columns where dark (text) pixels begin, in the rows strip of an image: each run of
// dark columns starts one entry.
std::vector<int> DarkRunStarts(const QImage& image, const QRect& strip)
{
    std::vector<int> starts;
    bool inRun = false;
    for (int x = strip.left(); x <= strip.right(); ++x) {
        bool dark = false;
        for (int y = strip.top(); y <= strip.bottom() && !dark; ++y)
            dark = qGray(image.pixel(x, y)) < 128;
        if (dark && !inRun)
            starts.push_back(x);
        inRun = dark;
    }
    return starts;
}

} // namespace

TEST_F(ListBoxShown, FieldsAreDrawnAtTheirTabStops)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(13);
    font.setStyleStrategy(QFont::NoAntialias);
    if (QFontInfo(font).family() != QStringLiteral("Liberation Sans"))
        GTEST_SKIP() << "Liberation Sans is not installed (fonts-liberation2)";
    m_list->setFont(font);
    m_window->resize(560, 200);
    m_list->setGeometry(10, 10, 540, 120);
    m_list->SetTabStops({100, 130, 170, 205, 237});

    const QFontMetrics metrics(font);
    const int cx = pf::BaseUnitsOf(font).cx;
    auto stop = [cx](int du) { return pf::MulDiv(du, cx, 4); };
    // A second field too wide for its column: the smallest run of W reaching past 170.
    QString wide;
    while (stop(100) + metrics.horizontalAdvance(wide) <= stop(170))
        wide += QLatin1Char('W');
    ASSERT_LT(stop(100) + metrics.horizontalAdvance(wide), stop(205));

    m_list->AddString("A\tB\tC\tD\tE\tF\tG");
    m_list->AddString(("A\t" + wide + "\tC").toStdString());
    m_list->AddString("A\tB");
    m_list->SetTabStops({100, 130, 170, 205, 237});
    Pump();
    const QImage image = Grab(m_list->viewport());

    struct Case {
        const char* name;
        int row;
        std::vector<std::pair<QChar, int>> letters;  // a letter and its field's pixel offset
    };
    const int afterF = stop(237) + metrics.horizontalAdvance(QLatin1Char('F')) + metrics.horizontalAdvance(QLatin1Char(' '));
    const Case cases[] = {
        {"each field at its stop, past the last one blank",
         0,
         {{'A', 0}, {'B', stop(100)}, {'C', stop(130)}, {'D', stop(170)}, {'E', stop(205)}, {'F', stop(237)},
          {'G', afterF}}},
        {"a field past its column pushes the next to the following stop", 1, {{'A', 0}, {'C', stop(205)}}},
        {"a single tab", 2, {{'A', 0}, {'B', stop(100)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect rowRect = m_list->visualItemRect(m_list->item(c.row));
        std::vector<int> starts = DarkRunStarts(image, rowRect);
        if (c.row == 1) {  // the W's run together into one or more runs: keep the first and last
            ASSERT_GE(starts.size(), 3u);
            starts = {starts.front(), starts.back()};
        }
        ASSERT_EQ(starts.size(), c.letters.size());
        // The text origin, from the first letter.
        const int origin = starts[0] - metrics.leftBearing(c.letters[0].first);
        for (std::size_t i = 1; i < c.letters.size(); ++i) {
            SCOPED_TRACE(QString(c.letters[i].first).toStdString());
            const int expected = origin + c.letters[i].second + metrics.leftBearing(c.letters[i].first);
            EXPECT_NEAR(starts[i], expected, 1);
        }
    }
}

TEST(ListControls, ADialogBuiltWithTheFactoryHoldsTheListsAndFillsThemSorted)
{
    // Dialog 220 (Locate) has a sorted combo box, 1427: built with the factory it is a
    // drop-down list, and the dialog's AddString reaches it in the one sort order.
    pf::Dialog locate(220, nullptr, pf::WindowsListFactory());
    ASSERT_TRUE(locate.IsValid());
    auto* dropDown = locate.ItemAs<pf::DropDownList>(1427);
    ASSERT_NE(dropDown, nullptr);
    EXPECT_TRUE(dropDown->IsSorted());
    for (const char* name : {"Mooring", "->Harbour", "anchorage"})
        locate.AddString(1427, name);
    EXPECT_EQ(Texts(*dropDown), (std::vector<std::string>{"->Harbour", "anchorage", "Mooring"}));
    dropDown->SetCurSel(2);
    EXPECT_EQ(locate.GetItemText(1427), "Mooring");
}

TEST(DropDownLists, OnlyTheUsersChoiceIsNotified)
{
    QWidget window;
    window.resize(300, 300);
    pf::DropDownList list(&window, true);
    list.setGeometry(10, 10, 200, 24);
    for (const char* name : {"Route B", "->Route A", "Route C"})
        list.AddString(name);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changes(&list, &pf::DropDownList::selChange);

    EXPECT_EQ(list.SetCurSel(1), 1);
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(list.SetCurSel(-1), -1);
    EXPECT_EQ(list.GetCurSel(), -1);
    list.SetCurSel(2);
    list.DeleteString(2);
    EXPECT_EQ(list.GetCurSel(), -1);
    list.ResetContent();
    for (const char* name : {"Route B", "->Route A", "Route C"})
        list.AddString(name);
    list.SetCurSel(0);
    Pump();
    EXPECT_EQ(changes.count(), 0);

    // The user picks "Route C" from the popup.
    list.showPopup();
    Pump();
    QAbstractItemView* view = list.view();
    ASSERT_TRUE(view->isVisible());
    const QPoint at = view->visualRect(view->model()->index(2, 0)).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    Pump();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(list.GetText(list.GetCurSel()), "Route C");
    // And with a key on the closed list.
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(list.GetCurSel(), 1);
}

TEST(ListBoxes, TheTopRowSetBeforeTheListIsFirstShownHolds)
{
    QWidget window;
    window.resize(400, 400);
    pf::ListBox list(&window);
    for (int i = 0; i < 50; ++i)
        list.AddString("Row " + std::to_string(i));
    list.setGeometry(10, 10, 300, 10 * list.sizeHintForRow(0) + 2 * list.frameWidth());
    list.SetCurSel(25);
    list.SetTopIndex(20);
    EXPECT_EQ(list.GetTopIndex(), 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Pump();
    EXPECT_EQ(list.GetTopIndex(), 20);
    EXPECT_EQ(list.indexAt(QPoint(2, 2)).row(), 20);
}

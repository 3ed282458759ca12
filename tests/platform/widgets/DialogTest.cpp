// Dialogs from their resource tables (dialog units, controls by id, Enter, Escape, Help),
// the common dialogs, the help window and context-help mode.
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/CommonDialogs.h"
#include "platform/widgets/ContextHelp.h"
#include "platform/widgets/Dialog.h"
#include "platform/widgets/Help.h"
#include "platform/widgets/ToolBar.h"
#include "platform/widgets/UpDown.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/GuiModalDriver.h"
#include "tests/support/TestEnv.h"

#include <fstream>

#include <gtest/gtest-spi.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>
#include <QToolButton>

using namespace helmora::test;

namespace {

// Windows' own formulas, written out here: the average width of the dialog font's 52
// letters, rounded as the dialog manager does, and each edge scaled on its own.
QRect ExpectedPixels(const QFont& font, int x, int y, int cx, int cy)
{
    const QFontMetrics m(font);
    const int avg = (m.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    const int h = m.height();
    auto muldiv = [](int a, int b, int c) { return int((double(a) * b) / c + 0.5); };
    const int left = muldiv(x, avg, 4), top = muldiv(y, h, 8);
    return QRect(left, top, muldiv(x + cx, avg, 4) - left, muldiv(y + cy, h, 8) - top);
}

// The one dialog of a table written in the test (an empty one when it does not parse).
pf::res::DialogTable ParseOne(const char* text)
{
    pf::res::ParseResult parsed;
    pf::res::ParseDialogs(text, "test.txt", parsed);
    EXPECT_TRUE(parsed.errors.empty());
    EXPECT_EQ(parsed.dialogs.size(), 1u);
    return parsed.dialogs.empty() ? pf::res::DialogTable{} : parsed.dialogs[0];
}

} // namespace

class Dialogs : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        pf::Help::SetMessageSink([this](const std::string& caption, const std::string& text) {
            m_helpMessages.push_back(caption + ": " + text);
        });
    }
    void TearDown() override
    {
        pf::Help::Close();
        pf::Help::SetOwner(nullptr);
        pf::Help::SetPages({}, {});
        pf::Help::SetMessageSink(nullptr);
        GuiFixture::TearDown();
    }
    std::vector<std::string> m_helpMessages;
};

TEST_F(Dialogs, ControlsStandWhereTheirDialogUnitsPutThemUnderTheApplicationFont)
{
    pf::Dialog tips(170);
    ASSERT_TRUE(tips.IsValid());
    EXPECT_EQ(tips.objectName(), QStringLiteral("170"));
    EXPECT_EQ(tips.windowTitle(), QStringLiteral("Helmora Tips"));
    EXPECT_EQ(tips.font(), QApplication::font());
    EXPECT_EQ(tips.size(), ExpectedPixels(QApplication::font(), 0, 0, 206, 173).size());
    // The check box at (7, 132, 100, 10), the edit at (7, 30, 185, 95).
    EXPECT_EQ(tips.Item(1158)->geometry(), ExpectedPixels(QApplication::font(), 7, 132, 100, 10));
    EXPECT_EQ(tips.Item(1157)->geometry(), ExpectedPixels(QApplication::font(), 7, 30, 185, 95));
    const pf::DialogBaseUnits app = pf::BaseUnitsOf(QApplication::font());
    EXPECT_EQ(pf::MapDialogRect(7, 7, 50, 14, app), ExpectedPixels(QApplication::font(), 7, 7, 50, 14));
    // A bigger font, bigger pixels.
    QFont big = QApplication::font();
    big.setPointSize(big.pointSize() * 2);
    const pf::DialogBaseUnits units = pf::BaseUnitsOf(big);
    EXPECT_EQ(pf::MapDialogRect(7, 7, 50, 14, units), ExpectedPixels(big, 7, 7, 50, 14));
    EXPECT_EQ(pf::MulDiv(7, 6, 4), 11);   // 10.5 rounds away from zero
    EXPECT_EQ(pf::MulDiv(-7, 6, 4), -11);
}

TEST_F(Dialogs, ControlsAreFoundByIdWithTheStylesTheirTableGives)
{
    pf::Dialog locate(220);
    EXPECT_NE(locate.ItemAs<QCheckBox>(1423), nullptr);
    EXPECT_NE(locate.ItemAs<QLineEdit>(1399), nullptr);
    EXPECT_NE(locate.ItemAs<QComboBox>(1427), nullptr);
    auto* go = locate.ItemAs<QPushButton>(1);
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->isDefault());
    EXPECT_EQ(locate.GetItemText(1), "&Go To");
    EXPECT_EQ(locate.Item(9999), nullptr);
    // Radios of one group exclude each other.
    locate.CheckItem(1424, true);
    locate.ItemAs<QRadioButton>(1426)->click();
    EXPECT_FALSE(locate.IsChecked(1424));
    EXPECT_TRUE(locate.IsChecked(1426));
    // A sorted list takes its strings in order, whatever order they come in.
    for (const char* name : {"Mooring", "anchorage", "Buoy 12"})
        locate.AddString(1427, name);
    auto* marks = locate.ItemAs<QComboBox>(1427);
    EXPECT_EQ(marks->itemText(0), QStringLiteral("anchorage"));
    EXPECT_EQ(marks->itemText(1), QStringLiteral("Buoy 12"));
    EXPECT_EQ(marks->itemText(2), QStringLiteral("Mooring"));
    pf::Dialog tips(170);
    EXPECT_TRUE(tips.ItemAs<QPlainTextEdit>(1157)->isReadOnly());
    pf::Dialog select(276);
    EXPECT_EQ(select.ItemAs<QListWidget>(1837)->selectionMode(), QAbstractItemView::SingleSelection);
    // Lists of one toggling click each, and of Shift and Ctrl selection.
    pf::Dialog lists(ParseOne("dialog 9001 \"Lists\" 100 100\n"
                              "  listbox 10 \"\" 0 0 50 20 multiselect\n"
                              "  listbox 11 \"\" 0 30 50 20 extended\n"
                              "end\n"),
                     nullptr);
    EXPECT_EQ(lists.ItemAs<QListWidget>(10)->selectionMode(), QAbstractItemView::MultiSelection);
    EXPECT_EQ(lists.ItemAs<QListWidget>(11)->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(Dialogs, AMultilineCheckBoxBreaksItsTextIntoLinesThatFitItsWidth)
{
    pf::Dialog dialog(
        ParseOne("dialog 9002 \"Checks\" 200 100\n"
                 "  check 10 \"Automatically select the most appropriate &chart (no prompting).\" 7 7 100 30 multiline\n"
                 "  check 11 \"Short &one.\" 7 40 100 10 multiline\n"
                 "  check 12 \"Automatically select the most appropriate chart (no prompting).\" 7 55 100 10\n"
                 "  radio 13 \"A radio button whose text runs on past its width\" 7 70 80 20 multiline\n"
                 "end\n"),
        nullptr);
    struct Case {
        int id;
        int lines; // at least
        bool broken;
    };
    for (const Case c : {Case{10, 2, true}, Case{11, 1, false}, Case{12, 1, false}, Case{13, 2, true}}) {
        SCOPED_TRACE(c.id);
        auto* button = dialog.ItemAs<QAbstractButton>(c.id);
        ASSERT_NE(button, nullptr);
        const QStringList lines = button->text().split(QLatin1Char('\n'));
        EXPECT_GE(lines.size(), c.lines);
        EXPECT_EQ(lines.size() > 1, c.broken);
        // The program reads the text as the table gives it.
        EXPECT_EQ(QString::fromStdString(dialog.GetItemText(c.id)), lines.join(QLatin1Char(' ')));
        if (!c.broken)
            continue;
        const QFontMetrics metrics(button->font());
        for (const QString& line : lines)
            EXPECT_LT(metrics.horizontalAdvance(QString(line).remove(QLatin1Char('&'))), button->width())
                << line.toStdString();
        // Each line keeps the room of the text beside the indicator.
        EXPECT_LE(button->sizeHint().width(), button->width());
    }
    // A new text is broken again; the program still reads it whole.
    dialog.SetItemText(11, "Prompt for &name of new routes, boundaries and R/B lines.");
    EXPECT_TRUE(dialog.ItemAs<QAbstractButton>(11)->text().contains(QLatin1Char('\n')));
    EXPECT_EQ(dialog.GetItemText(11), "Prompt for &name of new routes, boundaries and R/B lines.");
}

TEST_F(Dialogs, ASpinStepsTheEditBeforeItWithinItsRangeAndLeavesItFreeForTyping)
{
    pf::res::ParseResult parsed;
    pf::res::ParseDialogs("dialog 9 \"\" 100 40\n"
                          "  edit 10 \"\" 5 5 30 12\n"
                          "  label 11 \"x\" 5 20 30 8\n"
                          "  spin 12 \"\" 35 5 10 12\n"
                          "end\n",
                          "t.txt", parsed);
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    ASSERT_EQ(parsed.dialogs.size(), 1u);
    EXPECT_EQ(parsed.dialogs[0].controls[2].kind, pf::res::DialogControl::Kind::Spin);
    pf::Dialog dialog(parsed.dialogs[0], nullptr);
    auto* spin = dialog.ItemAs<pf::UpDown>(12);
    auto* edit = dialog.ItemAs<QLineEdit>(10);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->Buddy(), edit) << "the edit before it, past the label";
    spin->SetRange(5, 0);
    EXPECT_EQ(spin->Lower(), 0);
    EXPECT_EQ(spin->Upper(), 5);
    struct Case {
        const char* text;
        int direction;
        const char* after;
    };
    const Case cases[] = {{"4", +1, "5"}, {"5", +1, "5"}, {"0", -1, "0"}, {" 3 ", -1, "2"},
                          {"12", -1, "5"}, {"-4", +1, "0"}, {"abc", +1, "0"}, {"abc", -1, "5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        edit->setText(QString::fromUtf8(c.text));
        spin->Step(c.direction);
        EXPECT_EQ(edit->text().toStdString(), c.after);
    }
    // The arrow keys in the edit step it; typing is the edit's own.
    edit->setText(QStringLiteral("2"));
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), QStringLiteral("3"));
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    edit->setText(QString());
    QTest::keyClicks(edit, "99");
    EXPECT_EQ(edit->text(), QStringLiteral("99"));
    spin->UpButton()->click();
    EXPECT_EQ(edit->text(), QStringLiteral("5"));
}

TEST_F(Dialogs, TheModalRunReturnsTheEndCodeOfEnterEscapeAndTheButtons)
{
    struct Case {
        const char* name;
        std::function<void(ModalDriver::Script&)> act;
        int code;
    };
    const Case cases[] = {
        {"OK", [](ModalDriver::Script& s) { s.Press(1); }, pf::kIdOk},
        {"Cancel", [](ModalDriver::Script& s) { s.Press(2); }, pf::kIdCancel},
        {"Enter", [](ModalDriver::Script& s) { s.Do([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }); }, pf::kIdOk},
        {"Escape", [](ModalDriver::Script& s) { s.Do([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }); }, pf::kIdCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::Dialog dialog(174, &Frame());
        ModalDriver driver;
        c.act(driver.Expect("174").Check(1182));
        EXPECT_EQ(dialog.DoModal(), c.code);
        EXPECT_TRUE(driver.Verify());
        EXPECT_TRUE(dialog.IsChecked(1182));
    }
}

TEST_F(Dialogs, TheDriverTypesChecksAndPressesAndFailsOnTheWrongDialog)
{
    struct Locate : pf::Dialog {
        Locate() : pf::Dialog(220) {}
        std::string latitude;
        bool autoSelect = false;
        void OnOK() override
        {
            latitude = GetItemText(1399);
            autoSelect = IsChecked(1423);
            pf::Dialog::OnOK();
        }
    };
    Locate locate;
    ModalDriver driver;
    driver.Expect("220").Type(1399, "12 15.000 N").Check(1423).Press(1);
    EXPECT_EQ(locate.DoModal(), pf::kIdOk);
    EXPECT_EQ(locate.latitude, "12 15.000 N");
    EXPECT_TRUE(locate.autoSelect);

    // Another dialog than the expected one is a failure, and is closed instead of hanging.
    pf::Dialog other(174);
    ModalDriver wrong;
    wrong.Expect("220").Press(1);
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        EXPECT_EQ(other.DoModal(), pf::kIdCancel);
        ModalDriver never;
        never.Expect("238");
        never.Verify();
    }
    ASSERT_EQ(failures.size(), 2);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("expected modal window \"220\", got \"174\""),
              std::string::npos);
    EXPECT_NE(std::string(failures.GetTestPartResult(1).message()).find("never opened"), std::string::npos);
}

TEST_F(Dialogs, HelpOpensTheAnchorOfItsContextOrTheContents)
{
    struct Case {
        const char* name;
        std::function<bool()> open;
        std::string fragment;  // "" for the top of the page
    };
    const Case cases[] = {
        {"a command's context", [] { return pf::Help::ShowContext(0x10000 + 32849); }, "ctx-18051"},
        {"a dialog's context", [] { return pf::Help::ShowContext(0x20000 + 220); }, "ctx-200dc"},
        {"a property page's context", [] { return pf::Help::ShowContext(0x200B8); }, "ctx-200b8"},
        {"a context without a topic", [] { return pf::Help::ShowContext(0x2FFFF); }, ""},
        {"the contents", [] { return pf::Help::ShowContents(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.open());
        QTextBrowser* window = pf::Help::Window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->source().fragment().toStdString(), c.fragment);
        EXPECT_EQ(window->source().path(), QStringLiteral("/res/help/helmora.html"));
        EXPECT_TRUE(window->toPlainText().contains(QStringLiteral("Helmora Help")));
    }
    EXPECT_TRUE(m_helpMessages.empty());
    ASSERT_TRUE(pf::Help::ShowQuickStart());
    EXPECT_TRUE(pf::Help::Window()->toPlainText().contains(QStringLiteral("QuickStart")));
}

// The help window belongs to its owner (the main window) once one is set, also when it was
// first opened without one: a window of the owner's, which the window system keeps above it.
TEST_F(Dialogs, TheHelpWindowBelongsToItsOwner)
{
    ASSERT_TRUE(pf::Help::ShowContents());
    ASSERT_NE(pf::Help::Window(), nullptr);
    EXPECT_EQ(pf::Help::Window()->parentWidget(), nullptr);
    QWidget main;
    main.show();
    pf::Help::SetOwner(&main);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(pf::Help::ShowQuickStart());
        QTextBrowser* window = pf::Help::Window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->parentWidget(), &main);
        EXPECT_TRUE(window->isWindow());
        // The window system stacks it over its owner (a transient) and it stays modeless.
        EXPECT_EQ(window->windowType(), Qt::Dialog);
        EXPECT_FALSE(window->isModal());
        ASSERT_NE(window->windowHandle(), nullptr);
        EXPECT_EQ(window->windowHandle()->transientParent(), main.windowHandle());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->toPlainText().contains(QStringLiteral("QuickStart")));
        pf::Help::Close();
        Pump();
    }
}

TEST_F(Dialogs, AMissingHelpPageGivesAClearMessage)
{
    const std::string missing = (TestDir() / "no-such-help.html").string();
    pf::Help::SetPages(missing, missing);
    EXPECT_FALSE(pf::Help::ShowContext(0x10000 + 32849));
    EXPECT_FALSE(pf::Help::ShowQuickStart());
    ASSERT_EQ(m_helpMessages.size(), 2u);
    EXPECT_EQ(m_helpMessages[0], "Help Not Available: The help page " + missing +
                                     " could not be found. Helmora's help is not installed.");
    // A page of one's own, with one anchor.
    const std::string page = (TestDir() / "page.html").string();
    std::ofstream(page) << "<html><body><a name=\"ctx-18051\"></a>Open</body></html>";
    pf::Help::SetPages(page, page);
    ASSERT_TRUE(pf::Help::ShowContext(0x10000 + 32849));
    EXPECT_EQ(pf::Help::Window()->source(), QUrl::fromLocalFile(QString::fromStdString(page)).resolved(QUrl("#ctx-18051")));
}

TEST_F(Dialogs, AHelpButtonAndF1OpenTheDialogsContext)
{
    pf::Dialog dialog(174);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_F1);
    ASSERT_NE(pf::Help::Window(), nullptr);
    EXPECT_EQ(pf::Help::Window()->source().fragment(), QStringLiteral("ctx-200ae"));
    dialog.SetHelpContext(131202);  // Open Chart's own context
    QTest::keyClick(&dialog, Qt::Key_F1);
    EXPECT_EQ(pf::Help::Window()->source().fragment(), QStringLiteral("ctx-20082"));
}

TEST_F(Dialogs, ContextHelpModeOpensTheContextOfWhatTheNextClickHits)
{
    pf::ToolBar* bar = Frame().CreateToolBar("System", 100, 59392, false);
    ASSERT_NE(bar, nullptr);
    QWidget* printButton = bar->widgetForAction(Frame().Router().Action(57607));
    ASSERT_NE(printButton, nullptr);
    Frame().Router().UpdateAll();
    m_app.commands[57669] = [] {};
    ASSERT_TRUE(Frame().Router().Execute(57669));  // Shift+F1: the frame enters the mode
    EXPECT_TRUE(pf::ContextHelp::IsActive());
    QTest::mouseClick(printButton, Qt::LeftButton);
    EXPECT_FALSE(pf::ContextHelp::IsActive());
    ASSERT_NE(pf::Help::Window(), nullptr);
    EXPECT_EQ(pf::Help::Window()->source().fragment(), QStringLiteral("ctx-1e107")) << "0x10000 + 57607";

    // A view answers with its window's context; a dialog with its own.
    StandInView* view = OpenChart("A");
    pf::ContextHelp::Enter();
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(pf::Help::Window()->source().fragment(), QStringLiteral("ctx-20081"));
    pf::Dialog dialog(220);
    dialog.show();
    pf::ContextHelp::Enter();
    QTest::mouseClick(dialog.Item(1399), Qt::LeftButton);
    EXPECT_EQ(pf::Help::Window()->source().fragment(), QStringLiteral("ctx-200dc"));
    // Escape leaves the mode without help.
    pf::ContextHelp::Enter();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(pf::ContextHelp::IsActive());

    // A menu item: its command's context.
    QMenu* file = Frame().Submenu(129, "file");
    QAction* open = nullptr;
    for (QAction* a : file->actions())
        if (a->data().toUInt() == 32849)
            open = a;
    ASSERT_NE(open, nullptr);
    file->popup(QPoint(10, 10));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(file));
    pf::ContextHelp::Enter();
    const QPoint at = file->actionGeometry(open).center();
    QTest::mouseClick(file, Qt::LeftButton, {}, at);
    EXPECT_EQ(pf::Help::Window()->source().fragment(), QStringLiteral("ctx-18051"));
    EXPECT_FALSE(file->isVisible());
}

TEST_F(Dialogs, TheFileDialogIsQtsOwnAndDrivable)
{
    std::ofstream(TestDir() / "tool.sh") << "#!/bin/sh\n";
    pf::OpenFileOptions options;
    options.title = "Could Not Execute Program";
    options.filter = "Programs (*.sh) |*.sh|All Files (*.*)|*||";
    options.initialPath = (TestDir() / "tool.sh").string();
    EXPECT_EQ(pf::ToQtFilter(options.filter), "Programs (*.sh) (*.sh);;All Files (*.*) (*)");
    EXPECT_EQ(pf::ToQtFilter("Executable Files (*.exe) |*.exe||"), "Executable Files (*.exe) (*.exe)");
    ModalDriver driver;
    driver.Expect("FileDialog").Do([](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Could Not Execute Program"));
        static_cast<QDialog*>(dialog)->accept();
    });
    const auto chosen = pf::GetOpenFileName(&Frame(), options);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (TestDir() / "tool.sh").string());
    driver.Expect("FileDialog").Close();
    EXPECT_FALSE(pf::GetOpenFileName(&Frame(), options).has_value());
}

TEST_F(Dialogs, TheColourDialogSharesTheSixteenCustomColours)
{
    for (pf::COLORREF c : g_customColors)
        EXPECT_EQ(c, pf::RGB(255, 255, 255)) << "the custom colours start white";
    std::array<pf::COLORREF, 16> custom = g_customColors;
    custom[3] = pf::RGB(10, 20, 30);
    ModalDriver driver;
    driver.Expect("ColorDialog").Do([](QWidget* w) {
        auto* dialog = qobject_cast<QColorDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(QColorDialog::customColor(3), QColor(10, 20, 30)) << "set in before the dialog shows";
        EXPECT_EQ(dialog->currentColor(), QColor(200, 0, 0));
        QColorDialog::setCustomColor(5, QColor(1, 2, 3));  // the user adds one
        dialog->setCurrentColor(QColor(0, 128, 255));
        dialog->accept();
    });
    const auto chosen = pf::ChooseColor(&Frame(), pf::RGB(200, 0, 0), custom);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, pf::RGB(0, 128, 255));
    EXPECT_EQ(custom[5], pf::RGB(1, 2, 3)) << "read back after";
    EXPECT_EQ(custom[3], pf::RGB(10, 20, 30));
}

TEST_F(Dialogs, TheDirectoryChooserGivesAnExistingDirectoryWithItsTitle)
{
    const std::string start = TestDir().string();
    std::filesystem::create_directories(TestDir() / "charts");
    ModalDriver driver;
    driver.Expect("DirectoryDialog").Do([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select Directory"));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        dialog->selectFile(QString::fromStdString((TestDir() / "charts").string()));
        static_cast<QDialog*>(dialog)->accept();
    });
    const auto chosen = pf::ChooseDirectory(&Frame(), "Select Directory", start);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (TestDir() / "charts").string());
}

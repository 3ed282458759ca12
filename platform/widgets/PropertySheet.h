#pragma once
// Property sheets and their pages.
//
// A page is built from a dialog table; its caption is its tab's text. Its window (a widget
// holding the table's controls) is made, and OnInitDialog run, the first time the page is
// shown after AddPage; RemovePage destroys that window, so the next one starts again from
// the table. HasWindow() tells whether the window exists: a page does nothing to its
// controls before.
//
// A sheet comes in two forms. Embedded: a child widget of its host, tabs only (the floating
// property frame, the PlanBook). Modal: a dialog with the tabs and, at the bottom right, OK
// (1), Cancel (2), Apply (12321) and Help (57670); DoModal() returns the end code. The tab
// area has one size: the largest table among the pages added or reserved (ReserveSize), so
// the sheet keeps its outer size when its pages change. F1 anywhere in a sheet calls
// OnHelp with the active index. Ctrl+Tab and Ctrl+Page Down show the next page, Ctrl+Shift+Tab
// and Ctrl+Page Up the one before (wrapping). GUI thread only.
#include "platform/widgets/DialogBuilder.h"
#include "platform/widgets/DialogUnits.h"
#include "platform/widgets/ResourceTables.h"

#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>
#include <QPointer>

class QPushButton;
class QStackedWidget;
class QTabBar;

namespace pf {

class PropertySheet;

class PropertyPage : public QObject {
    Q_OBJECT
public:
    // From the dialog resource `resourceId`; `factory` may make the widgets of some
    // controls (see DialogBuilder.h).
    explicit PropertyPage(std::uint32_t resourceId, ControlFactory factory = {});
    // From a table of its own (pages made in code, tests).
    explicit PropertyPage(const res::DialogTable& table, ControlFactory factory = {});
    ~PropertyPage() override;

    std::uint32_t ResourceId() const { return m_table.id; }
    const res::DialogTable& Table() const { return m_table; }
    std::string Caption() const { return m_table.caption; }
    // The size of its table in pixels of `units`.
    QSize TemplateSize(DialogBaseUnits units) const;

    // The sheet it was added to, or null.
    PropertySheet* Sheet() const { return m_sheet; }
    bool HasWindow() const { return m_window != nullptr; }
    // The page's window (null while it has none).
    QWidget* Window() const { return m_window; }

    QWidget* Item(int id) const { return Items().Item(id); }
    template <class T>
    T* ItemAs(int id) const
    {
        return qobject_cast<T*>(Item(id));
    }
    std::string GetItemText(int id) const { return Items().GetItemText(id); }
    void SetItemText(int id, const std::string& text) { Items().SetItemText(id, text); }
    bool IsChecked(int id) const { return Items().IsChecked(id); }
    void CheckItem(int id, bool checked) { Items().CheckItem(id, checked); }
    int AddString(int id, const std::string& text) { return Items().AddString(id, text); }
    DialogItems Items() const { return DialogItems(m_window); }

    // Marks the page changed (a modal sheet enables Apply while some page is).
    void SetModified(bool modified = true);
    bool IsModified() const { return m_modified; }

protected:
    // After the window's controls are built; the return value is MFC's (true: the focus
    // is left to the sheet).
    virtual bool OnInitDialog();
    // When the page becomes (true) and stops being (false) the visible page of its sheet.
    virtual void OnShowWindow(bool shown);
    // A button, check box or radio button of the page was clicked.
    virtual void OnCommand(int id);
    // OK and Apply of a modal sheet, for a page with a window: stores what it shows; false
    // keeps the sheet open.
    virtual bool OnApply();
    // Cancel of a modal sheet, for a page with a window.
    virtual void OnCancel();

private:
    friend class PropertySheet;
    void CreateWindow(QWidget* container, DialogBaseUnits units);
    void DestroyWindow();

    res::DialogTable m_table;
    ControlFactory m_factory;
    PropertySheet* m_sheet = nullptr;
    QPointer<QWidget> m_window;
    bool m_modified = false;
};

class PropertySheet : public QDialog {
    Q_OBJECT
public:
    enum class Form { Embedded, Modal };

    // Button ids of the modal form.
    static constexpr int kIdApply = 12321;
    static constexpr int kIdHelp = 57670;

    // Embedded: a child of `parent` (give one). Modal: a dialog over `parent`.
    PropertySheet(Form form, const std::string& caption, QWidget* parent = nullptr, int startPage = 0);
    ~PropertySheet() override;

    Form GetForm() const { return m_form; }
    void SetCaption(const std::string& caption);

    // Pages are not owned: their owner keeps them alive while they are added (a page
    // destroyed first removes itself).
    void AddPage(PropertyPage* page);
    void RemovePage(PropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return int(m_pages.size()); }
    PropertyPage* GetPage(int index) const;
    int GetPageIndex(const PropertyPage* page) const;
    int GetActiveIndex() const { return m_active; }
    PropertyPage* GetActivePage() const { return GetPage(m_active); }
    // Before DoModal: the page the modal run starts on.
    bool SetActivePage(int index);
    bool SetActivePage(PropertyPage* page);
    // Makes room for a page's table before it is added, so that the sheet is not resized
    // when it is. Only grows.
    void ReserveSize(const PropertyPage& page);
    void ReserveSize(QSize pagePixels);
    // The page area's size in pixels.
    QSize PageAreaSize() const { return m_pageArea; }
    // Painting off and on around a change of the page set.
    void SetRedraw(bool redraw);

    // Modal form: runs the sheet on the starting page; returns the end code.
    int DoModal();
    void EndDialog(int code);
    // OK reads "Close" and Cancel is disabled; EnableCancel enables it again.
    void CancelToClose();
    void EnableCancel(bool enable = true);
    // The buttons of the modal form (null in the embedded one).
    QPushButton* Button(int id) const;

    // Called by pages.
    void PageModifiedChanged();

protected:
    // The modal buttons. OK: OnApply, then it ends with 1 when that succeeded. Apply: every
    // page with a window stores (OnApply), and the modified marks are cleared.
    virtual void OnOK();
    virtual void OnCancel();
    virtual bool OnApply();
    // Help (the button or F1 anywhere in the sheet), with the active page's index: the
    // owner maps it to a help context. By default the page's dialog context.
    virtual void OnHelp(int activeIndex);

    void reject() override;
    void accept() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Clicked(int id);
    // The next (1) or the previous (-1) page, round the ends, its first control focused.
    void StepPage(int step);
    void Activate(int index);
    void ShowActive();
    void LayOut();
    bool IsOpen() const;
    void DestroyWindows();
    static void FocusFirstControl(QWidget* window);

    Form m_form;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_help = nullptr;
    std::vector<PropertyPage*> m_pages;
    std::vector<QWidget*> m_containers;  // per page: the stack's widget its window lives in
    DialogBaseUnits m_units;
    QSize m_pageArea;
    int m_active = -1;
    int m_startPage = 0;
    bool m_running = false;    // the modal loop runs
    bool m_switching = false;  // inside a change of the active page
};

} // namespace pf

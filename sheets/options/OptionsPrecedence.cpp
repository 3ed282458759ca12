/*
 * Keeps the device order as text rows in a list widget and edits it there. OnInitDialog clamps the
 * boat's entries and makes a row of each; Add, Edit, Delete and the arrows then work on the rows
 * alone, and Rows hands their texts out from top to bottom. DeviceRowText writes a row and
 * ParseDeviceRow reads it back, so the two must stay in step. One device dialog is made with the
 * page and used again by both Add and Edit. The buttons that need a row are switched on and off as
 * the list gains its first row or loses its last.
 */
#include "sheets/options/OptionsPrecedence.h"

#include "model/core/ErrorReport.h"
#include "model/core/MessageBox.h"
#include "model/nmea/DevicePrecedence.h"
#include "model/vessel/NavVesselBase.h"
#include "sheets/options/DeviceEntryDlg.h"
#include "sheets/options/OptionsSheet.h"

#include <QListWidget>
#include <QPainter>

#include <algorithm>
#include <new>

namespace {

constexpr const char* kSetupFailed = "A system error occured while attempting to setup the precedence list.";
constexpr const char* kAddFailed = "A system error occured while attempting to add the device.";
constexpr const char* kEditFailed = "A system error occured while attempting to edit the current selection.";
constexpr int kMaxShownPort = 32;
constexpr int kMaxShownTimeoutS = 600;

// Builds the two arrows and the list itself and answers null for any other control id.
// OnInitDialog casts the arrows to CBitmapButton, so it fails if they are made as another class.
pf::ControlFactory ArrowFactory()
{
    return [](const pf::res::DialogControl& control, QWidget* parent) -> QWidget* {
        if (control.id == CPPOptionsPrecedence::kIdUp || control.id == CPPOptionsPrecedence::kIdDown)
            return new CBitmapButton(parent);
        if (control.id == CPPOptionsPrecedence::kIdList)
            return new QListWidget(parent);
        return nullptr;
    };
}

// The talker and port a row names, to find the same device again.
bool SameDevice(const std::string& a, const std::string& b)
{
    // The time-out takes no part in the match: "GP : COM1 : Time Out 10" and "GP : COM1 : Time Out
    // 30" are one device. Two "-" rows match by port, since both parse to an empty talker.
    const DeviceRow ra = ParseDeviceRow(a), rb = ParseDeviceRow(b);
    return ra.talker == rb.talker && ra.port == rb.port;
}

} // namespace

// --- the arrow buttons ------------------------------------------------------------------------

CBitmapButton::CBitmapButton(QWidget* parent) : QAbstractButton(parent)
{
    // Focus by Tab and by click, which lets the focused picture appear.
    setFocusPolicy(Qt::StrongFocus);
}

bool CBitmapButton::LoadBitmaps(const std::string& name)
{
    // The order here is the index paintEvent uses: 0 up, 1 pressed, 2 focused, 3 disabled. Change
    // both together.
    static constexpr const char* kSuffixes[4] = {"U", "D", "F", "X"};
    for (int i = 0; i < 4; ++i) {
        // "IDB_UPARROW" with "U" gives ":/res/bitmaps/IDB_UPARROWU.png".
        m_pictures[std::size_t(i)] = QPixmap(QStringLiteral(":/res/bitmaps/%1%2.png")
                                                 .arg(QString::fromStdString(name), QLatin1String(kSuffixes[i])));
        if (m_pictures[std::size_t(i)].isNull())
            return false;
    }
    setText(QString());
    resize(m_pictures[0].size());
    return true;
}

QSize CBitmapButton::sizeHint() const
{
    // 24 by 24 serves until the first picture is loaded.
    return m_pictures[0].isNull() ? QSize(24, 24) : m_pictures[0].size();
}

void CBitmapButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    std::size_t which = 0;
    // The order of the tests decides when states overlap: disabled wins over pressed, and pressed
    // over focused.
    if (!isEnabled())
        which = 3;
    else if (isDown())
        which = 1;
    else if (hasFocus())
        which = 2;
    painter.drawPixmap(0, 0, m_pictures[which]);
}

// --- the page ---------------------------------------------------------------------------------

CPPOptionsPrecedence::CPPOptionsPrecedence() : pf::PropertyPage(kResourceId, ArrowFactory())
{
    // If memory runs out the page lives on without its dialog, so OnAdd and OnEdit test the
    // pointer before they use it.
    try {
        m_pDeviceDialog = std::make_unique<CDeviceEntryDlg>();
    } catch (const std::bad_alloc&) {
        ReportError(SYSERR_NOT_ENOUGH_MEMORY, ERROR_KIND_FATAL, "");
        return;
    }
    // Starting values for the first Add. OnAdd does not set the talker, port or time-out again.
    m_pDeviceDialog->m_bEdit = false;
    m_pDeviceDialog->m_talker = "GP";
    m_pDeviceDialog->m_port = 1;
    m_pDeviceDialog->m_timeOut = 10;
}

// Defined here, where CDeviceEntryDlg is a complete type, because the unique_ptr must be able to
// delete it.
CPPOptionsPrecedence::~CPPOptionsPrecedence() = default;

QListWidget* CPPOptionsPrecedence::List() const
{
    return ItemAs<QListWidget>(kIdList);
}

std::vector<std::string> CPPOptionsPrecedence::Rows() const
{
    std::vector<std::string> rows;
    if (QListWidget* list = List())
        for (int i = 0; i < list->count(); ++i)
            rows.push_back(list->item(i)->text().toStdString());
    return rows;
}

bool CPPOptionsPrecedence::OnInitDialog()
{
    auto* up = qobject_cast<CBitmapButton*>(Item(kIdUp));
    auto* down = qobject_cast<CBitmapButton*>(Item(kIdDown));
    // A missing arrow or a missing picture stops the set-up before the list is touched.
    if (!up || !down || !up->LoadBitmaps("IDB_UPARROW") || !down->LoadBitmaps("IDB_DOWNARROW"))
        return false;
    QListWidget* list = List();
    if (!list)
        return false;
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    // A port above 32 becomes 32 and a time-out above 600 becomes 600 in the boat's entry
    // itself; the rows are the entries' texts (the list's only storage until Apply).
    std::vector<CDevicePrecedence> devices;
    // The entries are copied out after clamping, so the rows agree with what the boat now holds:
    // port 40 with time-out 900 shows as COM32 and 600.
    if (CNavVesselBase* boat = OptionsBoat()) {
        boat->EditDevicePrecedence([&devices](std::vector<CDevicePrecedence>& entries) {
            for (CDevicePrecedence& device : entries) {
                device.m_port = std::min(device.m_port, kMaxShownPort);
                device.m_timeout = std::min(device.m_timeout, kMaxShownTimeoutS);
            }
            devices = entries;
        });
    }
    // With no boat or no entries the list stays empty, and Add is the one list button left
    // enabled.
    if (devices.empty()) {
        EnableRowButtons(false);
        return true;
    }
    try {
        for (const CDevicePrecedence& device : devices) {
            // A device of any talker gets an empty string here, which DeviceRowText writes as "-".
            const std::string talker = device.AnyTalker() ? std::string() : std::string(device.m_talker, 2);
            list->addItem(QString::fromStdString(DeviceRowText(talker, device.m_port, device.m_timeout)));
        }
    } catch (const std::bad_alloc&) {
        FormattedMessageBox("Error", MB_OK | MB_ICONERROR, "%s", kSetupFailed);
        return false;
    }
    // Selecting the first row gives the row buttons something to act on at once.
    list->setCurrentRow(0);
    return true;
}

void CPPOptionsPrecedence::EnableRowButtons(bool enable)
{
    // Add is not among these, as it must work on an empty list.
    for (int id : {kIdEdit, kIdDelete, kIdUp, kIdDown})
        if (QWidget* w = Item(id))
            w->setEnabled(enable);
}

void CPPOptionsPrecedence::Changed()
{
    OptionsPageChanged(*this, true);
}

void CPPOptionsPrecedence::OnCommand(int id)
{
    switch (id) {
    case kIdAdd: OnAdd(); break;
    case kIdEdit: OnEdit(); break;
    case kIdDelete: OnDelete(); break;
    case kIdUp: OnMoveUp(); break;
    case kIdDown: OnMoveDown(); break;
    default: break;
    }
}

void CPPOptionsPrecedence::OnAdd()
{
    QListWidget* list = List();
    if (!list || !m_pDeviceDialog)
        return;
    CDeviceEntryDlg& dialog = *m_pDeviceDialog;
    dialog.m_bEdit = false;
    dialog.m_caption = "Add Device";
    if (dialog.DoModal() != IDOK)
        return;
    try {
        const std::string row = DeviceRowText(dialog.m_talker, dialog.m_port, dialog.m_timeOut);
        // The search stops at the first row that names the same device.
        int found = -1;
        for (int i = 0; i < list->count() && found < 0; ++i)
            if (SameDevice(list->item(i)->text().toStdString(), row))
                found = i;
        if (found < 0) {
            list->addItem(QString::fromStdString(row));
            list->setCurrentRow(list->count() - 1);
        } else {
            const std::string old = list->item(found)->text().toStdString();
            // Same talker and port but another time-out: the user chooses. Yes rewrites the old
            // row where it stands, so the device keeps its place in the order.
            if (old != row) {
                const std::string text = "This device has already been added.\n\tNew selection = " + row +
                                         "\n\tOld selection = " + old +
                                         "\nPress <Yes> to use the new Time Out period or <No> "
                                         "to use the old Time Out period";
                if (FormattedMessageBox("Duplicate Entry", MB_YESNO | MB_ICONQUESTION, "%s", text.c_str()) == IDYES) {
                    list->item(found)->setText(QString::fromStdString(row));
                    list->setCurrentRow(found);
                }
            } else {
                FormattedMessageBox("Duplicate Entry", MB_OK | MB_ICONINFORMATION, "%s",
                                    "This device has already been added.");
            }
        }
    } catch (const std::bad_alloc&) {
        FormattedMessageBox("Error", MB_OK | MB_ICONERROR, "%s", kAddFailed);
        return;
    }
    Changed();
    // A count of one means that the list may just have been empty; enabling the buttons a second
    // time does no harm.
    if (list->count() == 1)
        EnableRowButtons(true);
}

void CPPOptionsPrecedence::OnEdit()
{
    QListWidget* list = List();
    if (!list || !m_pDeviceDialog || list->currentRow() < 0)
        return;
    const int row = list->currentRow();
    CDeviceEntryDlg& dialog = *m_pDeviceDialog;
    try {
        dialog.m_bEdit = true;
        dialog.m_caption = "Edit Device";
        const std::string text = list->item(row)->text().toStdString();
        // ParseDeviceRow would turn an empty row into any talker, so the dialog's usual "GP" start
        // is set by hand.
        if (text.empty()) {
            dialog.m_talker = "GP";
            dialog.m_port = 1;
            dialog.m_timeOut = 10;
        } else {
            const DeviceRow parsed = ParseDeviceRow(text);
            dialog.m_talker = parsed.talker;
            dialog.m_port = parsed.port;
            dialog.m_timeOut = parsed.timeoutS;
        }
        if (dialog.DoModal() != IDOK)
            return;
        // The text is replaced in place, so an edit does not alter the device's rank.
        list->item(row)->setText(QString::fromStdString(DeviceRowText(dialog.m_talker, dialog.m_port, dialog.m_timeOut)));
        list->setCurrentRow(row);
    } catch (const std::bad_alloc&) {
        FormattedMessageBox("Error", MB_OK | MB_ICONERROR, "%s", kEditFailed);
        return;
    }
    Changed();
}

void CPPOptionsPrecedence::OnDelete()
{
    QListWidget* list = List();
    if (!list || list->currentRow() < 0)
        return;
    const int row = list->currentRow();
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete list->takeItem(row);
    // The row that moves up into the gap is selected, or the new last one: deleting row 2 of three
    // selects row 1.
    if (list->count() > 0)
        list->setCurrentRow(std::min(row, list->count() - 1));
    Changed();
    if (list->count() == 0)
        EnableRowButtons(false);
}

void CPPOptionsPrecedence::OnMoveUp()
{
    QListWidget* list = List();
    if (!list)
        return;
    const int row = list->currentRow();
    if (row <= 0)
        return;
    // The item goes back into the list, which owns it again. With A, B, C and row 2 selected, C is
    // taken and put in at 1, giving A, C, B.
    QListWidgetItem* item = list->takeItem(row);
    list->insertItem(row - 1, item);
    list->setCurrentRow(row - 1);
    Changed();
}

void CPPOptionsPrecedence::OnMoveDown()
{
    QListWidget* list = List();
    if (!list)
        return;
    const int row = list->currentRow();
    // No selection gives -1, and the last row has nowhere to go.
    if (row < 0 || row >= list->count() - 1)
        return;
    // Once the item is out, its lower neighbour stands at `row`, so `row + 1` is the place just
    // after it: A, B, C with row 0 selected becomes B, A, C.
    QListWidgetItem* item = list->takeItem(row);
    list->insertItem(row + 1, item);
    list->setCurrentRow(row + 1);
    Changed();
}

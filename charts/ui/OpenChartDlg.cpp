/*
 * Lets the user pick an installed chart, by position or from the full list, and returns the choice
 * with its display options. FillChartList fills the list from the chart manager's records and
 * stores each record's address in its row; SelectedRecord turns the current row back into a
 * record. A change of selection goes through OnSelChange, which sets the frame check, the preview
 * and the technical data together. OnOK copies the controls into members, and RunOpenChartDialog
 * builds its result from those after the dialog has closed. InstallOpenChartDialog makes this the
 * chart manager's open dialog.
 */
#include "charts/ui/OpenChartDlg.h"

#include "charts/core/ChartBase.h"
#include "charts/manager/InstalledChartEmpty.h"
#include "charts/manager/InstalledChartMaptech.h"
#include "charts/manager/InstalledChartNOAARaster.h"
#include "charts/ui/CreatingQuickViewDlg.h"
#include "model/core/AppSettings.h"
#include "model/core/MessageBox.h"
#include "platform/core/Text.h"
#include "platform/gui/Dc.h"
#include "platform/widgets/ChildFrame.h"
#include "platform/widgets/CommandIds.h"
#include "platform/widgets/DocTemplate.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentList.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/View.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace {

pf::COLORREF ColorOf(const QColor& c)
{
    return pf::RGB(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}

bool IsGrid(const CInstalledChart* record)
{
    return record && record->IsKindOf<CInstalledChartEmpty>();
}

// The text of one coordinate of a position, empty while that coordinate is undefined.
std::string CoordinateText(const LatLon& position, bool latitude)
{
    // The other coordinate is filled with 0.0 so that the one wanted can be formatted while its
    // partner is still undefined.
    if (latitude)
        return position.latitude == LATLON_UNDEFINED ? std::string() : LatLon{position.latitude, 0.0}.FormatLatitude();
    return position.longitude == LATLON_UNDEFINED ? std::string() : LatLon{0.0, position.longitude}.FormatLongitude();
}

// The last component of a path ('/' or '\' before it).
std::string LastComponent(const std::string& path)
{
    // Both separators count, so "C:\charts\a.KAP" gives "a.KAP" on a system that uses '/' too. A
    // path without a separator is returned whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The preview area: the dialog paints it.
class PreviewWidget : public QWidget {
public:
    PreviewWidget(QWidget* frame, std::function<void(QWidget&)> paint) : QWidget(frame), m_paint(std::move(paint))
    {
        setObjectName(QStringLiteral("previewArea"));
        // Qt does not clear the background of an opaque widget, so the paint function has to cover
        // the whole area; PaintPreview does so with its buffer.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override { m_paint(*this); }

private:
    std::function<void(QWidget&)> m_paint;
};

} // namespace

// Builds a text of CRLF lines with tabs before the values. The kind of record decides which
// sections appear; a record that is neither NOAA nor Maptech falls through to the short form at
// the end.
std::string OpenChartTechnicalData(const CInstalledChart& record)
{
    std::string t;
    if (const auto* noaa = dynamic_cast<const CInstalledChartNOAARaster*>(&record)) {
        t += "Chart Path";
        t += "\r\n\t" + noaa->m_chartPath;
        t += "\r\n\r\nTechnical Data";
        t += "\r\n\tSource Scale:\t1:" + pf::Format("%i", int(noaa->m_scale));
        t += "\r\n\tGeodetic Datum:\t" + noaa->m_geodeticDatum;
        t += "\r\n\tDepth Units:\t" + noaa->m_depthUnits;
        t += "\r\n\tSounding Datum:\t" + noaa->m_soundingDatum;
        t += "\r\n\tProjection:\t" + noaa->m_projection;
        t += "\r\n\tSkew Angle:\t" + pf::Format("%f", noaa->m_skew);
        t += "\r\n\r\nChart Boundaries";
        // Three corners give the four borders: top and left come from the northwest, bottom from
        // the southwest, right from the southeast.
        t += "\r\n\tTop Border Lat:\t" + noaa->m_calNW.position.FormatLatitude();
        t += "\r\n\tLeft Border Lon:\t" + noaa->m_calNW.position.FormatLongitude();
        t += "\r\n\tBottom Border Lat:\t" + noaa->m_calSW.position.FormatLatitude();
        t += "\r\n\tRight Border Lon:\t" + noaa->m_calSE.position.FormatLongitude();
        t += "\r\n\r\nChart Edition Data";
        t += "\r\n\tPaper Chart Edition:\t\t" + noaa->m_sourceEdition;
        t += "\r\n\tRaster Chart Image Edition:\t" + noaa->m_rasterEdition;
        t += "\r\n\tPaper Chart Correction Date:\t" + noaa->m_editionDate;
        return t;
    }
    if (const auto* maptech = dynamic_cast<const CInstalledChartMaptech*>(&record)) {
        t += "Chart Path";
        t += "\r\n\t" + maptech->m_headerPath;
        t += "\r\n\r\nTechnical Data";
        t += "\r\n\tSource Scale:\t1:" + pf::Format("%i", int(maptech->m_scale));
        t += "\r\n\tGeodetic Datum:\t" + maptech->m_datum;
        t += "\r\n\tDepth Units:\t" + maptech->m_depthUnits;
        t += "\r\n\tProjection:\t" + maptech->m_projection;
        t += "\r\n\r\nChart Boundaries";
        t += "\r\n\tTop Border Lat:\t" + maptech->m_cornerNW.FormatLatitude();
        t += "\r\n\tLeft Border Lon:\t" + maptech->m_cornerNW.FormatLongitude();
        t += "\r\n\tBottom Border Lat:\t" + maptech->m_cornerSW.FormatLatitude();
        t += "\r\n\tRight Border Lon:\t" + maptech->m_cornerSE.FormatLongitude();
        return t;
    }
    t += "Technical Data";
    t += "\r\n\tSource Scale:\t1:" + pf::Format("%i", int(record.m_scale));
    // These records are given a fixed datum and projection instead of fields of their own.
    t += "\r\n\tGeodetic Datum:\tWGS84";
    t += "\r\n\tProjection:\tMERCATOR";
    return t;
}

COpenChartDlg::COpenChartDlg(QWidget* parent)
    : pf::Dialog(kResourceId, parent, pf::WindowsListFactory()),
      m_backgroundBrush(pf::Brush::Solid(ColorOf(palette().color(QPalette::Button))))
{
    if (QWidget* frame = Item(kIdPreview)) {
        m_previewArea = new PreviewWidget(frame, [this](QWidget& area) { PaintPreview(area); });
        // The area is measured once, here; the placement of the picture later relies on the same
        // frame size.
        const pf::Rect a = PreviewArea();
        m_previewArea->setGeometry(a.left, a.top, std::max(0, a.Width()), std::max(0, a.Height()));
    }
    if (pf::ListBox* list = List()) {
        connect(list, &pf::ListBox::selChange, this, [this] { OnSelChange(); });
        connect(list, &pf::ListBox::dblClk, this, [this](int) { OnOK(); });
    }
    // The two edits are watched for losing the focus, which is when eventFilter checks what was
    // typed.
    for (int id : {kIdLatitude, kIdLongitude})
        if (QWidget* edit = Item(id))
            edit->installEventFilter(this);
}

COpenChartDlg::~COpenChartDlg() = default;

pf::ListBox* COpenChartDlg::List() const
{
    return ItemAs<pf::ListBox>(kIdList);
}

CInstalledChart* COpenChartDlg::SelectedRecord() const
{
    pf::ListBox* list = List();
    if (!list || !g_pChartManager)
        return nullptr;
    const int row = list->GetCurSel();
    // No row is selected, as in an empty list.
    if (row < 0)
        return nullptr;
    // The reverse of the cast in FillChartList. The address is only compared until the manager is
    // seen to hold it, so a row whose record has gone gives null.
    auto* record = reinterpret_cast<CInstalledChart*>(std::uintptr_t(list->GetItemData(row)));
    // Only the manager's records are listed; anything else is not followed.
    return g_pChartManager->m_records.Contains(record) ? record : nullptr;
}

pf::Rect COpenChartDlg::PreviewArea() const
{
    const QWidget* frame = Item(kIdPreview);
    if (!frame)
        return {};
    // Leaves 2 pixels on each side for the frame's edge: a frame of 104 by 84 gives an area of 100
    // by 80.
    return {2, 2, frame->width() - 2, frame->height() - 2};
}

pf::Rect COpenChartDlg::PicturePlacement() const
{
    if (!m_preview || !m_preview->HasPicture())
        return {};
    const pf::Rect area = PreviewArea();
    const std::int32_t bigW = area.Width();
    const std::int32_t bigH = area.Height();
    std::int32_t w = m_preview->ImageRect().Width();
    std::int32_t h = m_preview->ImageRect().Height();
    if (bigW <= 0 || bigH <= 0 || w <= 0 || h <= 0)
        return {};
    // Only a picture that is too large is scaled, by the stricter of the two ratios, so it keeps
    // its shape. In an area of 200 by 100, a picture of 400 by 300 has ratios 2 and 3; divided by
    // 3 it becomes 133 by 100, placed at left 33 and top 2.
    if (w > bigW || h > bigH) {
        const double factor = std::max(double(w) / bigW, double(h) / bigH);
        w = std::int32_t(w / factor);
        h = std::int32_t(h / factor);
    }
    // Half the free width and height of the area, measured in the frame, at least 2 in.
    const std::int32_t left = std::max(2, (bigW - w) / 2);
    const std::int32_t top = std::max(2, (bigH - h) / 2);
    return {left, top, left + w, top + h};
}

bool COpenChartDlg::OnInitDialog()
{
    CheckItem(kIdMaximized, m_openMaximized);

    ShowCreateButton(false);
    if (QWidget* label = Item(kIdNotAvailable))
        label->show();
    // Each run starts with the frame option off, both the shown choice and the remembered one.
    m_frameChoice = false;
    m_userFrameChoice = false;
    CheckItem(kIdFrame, false);
    if (QWidget* frameCheck = Item(kIdFrame))
        frameCheck->setEnabled(false);
    CheckItem(kIdQuickView, true);

    if (!m_position.IsUndefined()) {
        SetItemText(kIdLatitude, m_position.FormatLatitude());
        SetItemText(kIdLongitude, m_position.FormatLongitude());
    }

    // Has to be set before the next call and before FillChartList, since both read this check box.
    // Any stored value but "T" leaves it clear.
    CheckItem(kIdListAll, g_pSettings && g_pSettings->Value(AppSetting::OpenChartListAllCharts) == "T");
    UpdatePositionEnables();

    if (auto* text = ItemAs<QPlainTextEdit>(kIdTechnicalData))
        text->setTabStopDistance(pf::MulDiv(kTabStopDu, BaseUnits().cx, 4));

    FillChartList();
    if (pf::ListBox* list = List())
        list->setFocus();
    return false;
}

void COpenChartDlg::UpdatePositionEnables()
{
    // The full list ignores the position, so the fields for it are disabled while it is shown.
    const bool edits = !IsChecked(kIdListAll);
    for (int id : {kIdLatitude, kIdLongitude, kIdAvailableAt})
        if (QWidget* w = Item(id))
            w->setEnabled(edits);
}

void COpenChartDlg::FillChartList()
{
    pf::ListBox* list = List();
    if (!list)
        return;
    // Redrawing is off during the refill so that a long list is drawn once instead of row by row.
    list->SetRedraw(false);
    list->ResetContent();
    const bool all = IsChecked(kIdListAll);
    if (g_pChartManager) {
        for (CInstalledChart* record : g_pChartManager->m_records) {
            if (!all && !record->ContainsPosition(m_position))
                continue;
            const int row = list->AddString(record->m_name);
            // The record goes to the row AddString returned, so name and record stay paired
            // wherever the list puts the name.
            list->SetItemData(row, std::uint64_t(reinterpret_cast<std::uintptr_t>(record)));
        }
    }
    list->SetRedraw(true);
    if (list->GetCount() > 0)
        list->SetCurSel(0);
    // Called for an empty list too, so that the preview and text of an earlier chart do not stay
    // behind.
    OnSelChange();
}

// Three cases: a chart that needs a frame view has the option forced on, no chart or a grid has it
// forced off, and any other chart takes the user's own choice.
void COpenChartDlg::OnSelChange()
{
    CInstalledChart* record = SelectedRecord();
    QWidget* frameCheck = Item(kIdFrame);
    if (record && record->NeedsFrameView()) {
        m_frameChoice = true;
        if (frameCheck)
            frameCheck->setEnabled(false);
    } else {
        // The user's choice is kept apart from the forced values: tick the box, move to a grid
        // where it goes off, move back to a chart, and it is ticked again.
        m_frameChoice = m_userFrameChoice;
        if (!record || IsGrid(record)) {
            m_frameChoice = false;
            if (frameCheck)
                frameCheck->setEnabled(false);
        } else if (frameCheck) {
            frameCheck->setEnabled(true);
        }
    }
    CheckItem(kIdFrame, m_frameChoice);
    UpdatePreview();
    ShowTechnicalData(record);
}

void COpenChartDlg::ShowCreateButton(bool shown)
{
    // Remembered here because OnOK later needs to know whether the button was offered.
    m_createButtonShown = shown;
    if (QWidget* button = Item(kIdCreateQuickView))
        button->setVisible(shown);
}

void COpenChartDlg::UpdatePreview()
{
    // The old picture goes first, so when nothing can be loaded for the new record the area is
    // painted empty.
    m_preview.reset();
    CInstalledChart* record = SelectedRecord();
    QWidget* quickView = Item(kIdQuickView);
    if (!record || IsGrid(record)) {
        ShowCreateButton(false);
        CheckItem(kIdQuickView, false);
        if (quickView)
            quickView->setEnabled(false);
    } else {
        if (quickView)
            quickView->setEnabled(true);
        auto preview = std::make_unique<CThumbNail>();
        // The preview reports nothing, not even a QuickView file that has gone (the
        // reader shows a box for that one): a chart without its file offers to make one.
        std::error_code error;
        const bool present = !record->m_quickViewPath.empty() &&
                             std::filesystem::is_regular_file(record->m_quickViewPath, error);
        // The picture is kept only when the file exists, loads and has something to show; in all
        // other cases the create button is offered.
        if (present && preview->LoadQuickView(record->m_quickViewPath, false) && preview->HasPicture()) {
            m_preview = std::move(preview);
            ShowCreateButton(false);
            CheckItem(kIdQuickView, true);
        } else {
            ShowCreateButton(true);
            CheckItem(kIdQuickView, false);
        }
    }
    // The label and the picture exclude each other: the label shows exactly when no preview is
    // held.
    if (QWidget* label = Item(kIdNotAvailable))
        label->setVisible(!m_preview);
    if (m_previewArea)
        m_previewArea->update();
}

void COpenChartDlg::PaintPreview(QWidget& area)
{
    // The area is composed in memory and drawn in one go, so the background is not seen flashing
    // before the picture. An area without size gives a null image and nothing is drawn.
    QImage buffer(area.size(), QImage::Format_RGB32);
    if (buffer.isNull())
        return;
    {
        pf::Dc dc(buffer);
        dc.FillRect({0, 0, buffer.width(), buffer.height()}, m_backgroundBrush);
        const pf::Rect place = PicturePlacement();
        if (m_preview && !place.IsRectEmpty()) {
            // The area starts 2 pixels into the frame.
            const pf::Rect& image = m_preview->ImageRect();
            // The placement is in frame coordinates and the buffer starts at the area, so a left
            // edge of 33 is drawn at 31.
            dc.StretchBlt(place.left - 2, place.top - 2, place.Width(), place.Height(), m_preview->Bitmap(), 0, 0,
                          image.Width(), image.Height(), pf::Rop::SrcCopy);
        }
    }
    QPainter painter(&area);
    painter.drawImage(0, 0, buffer);
}

void COpenChartDlg::ShowTechnicalData(const CInstalledChart* record)
{
    auto* edit = ItemAs<QPlainTextEdit>(kIdTechnicalData);
    if (!edit)
        return;
    if (!record) {
        edit->clear();
        return;
    }
    QString text = QString::fromStdString(OpenChartTechnicalData(*record));
    // The edit takes a plain newline as its line end, so the carriage returns are removed first.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit->setPlainText(text);
}

void COpenChartDlg::OnCreateQuickViewNow()
{
    CInstalledChart* record = SelectedRecord();
    std::string chartFile;
    if (const auto* noaa = dynamic_cast<const CInstalledChartNOAARaster*>(record))
        chartFile = noaa->m_chartPath;
    else if (const auto* maptech = dynamic_cast<const CInstalledChartMaptech*>(record))
        chartFile = maptech->m_headerPath;
    // A grid has no chart file and therefore no QuickView to make.
    if (!record || chartFile.empty())
        return;
    bool made = false;
    {
        // Lives only in this block, so the wait window has gone before the preview is refreshed.
        CCreatingQuickViewDlg wait(this);
        // Override cursors belong to QApplication, so they are used only when the running
        // application is one. Qt stacks them: each set needs its restore.
        const bool cursor = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
        if (cursor)
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        CThumbNail maker;
        made = maker.CreateQuickView(CThumbNail::QuickViewFileName(LastComponent(chartFile)), *record);
        if (cursor)
            QApplication::restoreOverrideCursor();
    }
    // UpdatePreview reads the picture again through the record's path; after a failure the preview
    // and the button stay as they were.
    if (made)
        UpdatePreview();
}

void COpenChartDlg::OnListAllCharts()
{
    UpdatePositionEnables();
    FillChartList();
}

void COpenChartDlg::OnCommand(int id)
{
    switch (id) {
    case kIdListAll:
        OnListAllCharts();
        break;
    case kIdFrame:
        m_frameChoice = IsChecked(kIdFrame);
        // Only a click by the user reaches the remembered choice; OnSelChange changes just the
        // shown one.
        m_userFrameChoice = m_frameChoice;
        break;
    case kIdCreateQuickView:
        OnCreateQuickViewNow();
        break;
    case kIdInstall:
        if (g_pChartManager) {
            g_pChartManager->RunChartInstaller();
            // The installer may have changed the records, so the rows and their stored addresses
            // are built afresh.
            FillChartList();
        }
        break;
    case kIdHelp:
        OnHelp();
        break;
    default:
        break;
    }
}

void COpenChartDlg::OnOK()
{
    CInstalledChart* record = SelectedRecord();
    if (!record)
        return;  // nothing chosen (a Ctrl+click can clear the only selection)

    // Without a starting position the two fields are not read. Otherwise they are parsed once
    // more, because Enter can close the dialog while an edit still has the focus and has not been
    // checked.
    if (!m_position.IsUndefined()) {
        const auto text = [this](int id) { return QString::fromStdString(GetItemText(id)).left(kPositionTextLimit).toStdString(); };
        m_position.ParseLatitude(text(kIdLatitude));
        m_position.ParseLongitude(text(kIdLongitude));
        SetItemText(kIdLatitude, m_position.FormatLatitude());
        SetItemText(kIdLongitude, m_position.FormatLongitude());
    }
    m_chosenRecord = record;
    const bool all = IsChecked(kIdListAll);
    // A choice from the full list belongs to no position, so the caller gets a default one.
    if (all)
        m_position = LatLon{};
    if (g_pSettings)
        g_pSettings->SetValue(AppSetting::OpenChartListAllCharts, all ? "T" : "F");
    // UpdatePreview clears the QuickView box when there is no picture, so a tick beside the create
    // button means the user asked for one; it is made before the dialog closes.
    if (m_createButtonShown && IsChecked(kIdQuickView))
        OnCreateQuickViewNow();

    m_frameChoice = IsChecked(kIdFrame);
    m_openMaximized = IsChecked(kIdMaximized);
    // Read after the QuickView was made, because a refresh of the preview can set or clear this
    // box.
    m_quickViewChoice = IsChecked(kIdQuickView);
    EndDialog(pf::kIdOk);
}

bool COpenChartDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The user moved the focus inside the dialog: not another window taking it (the box
    // itself, another program), nor the dialog closing.
    if (event->type() == QEvent::FocusOut && isVisible() &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) {
        if (watched == Item(kIdLatitude))
            CheckPositionEdit(static_cast<QLineEdit*>(watched), true);
        else if (watched == Item(kIdLongitude))
            CheckPositionEdit(static_cast<QLineEdit*>(watched), false);
    }
    // The event is only observed and goes on to the base class, so the edit still handles its own
    // loss of focus.
    return pf::Dialog::eventFilter(watched, event);
}

void COpenChartDlg::CheckPositionEdit(QLineEdit* edit, bool latitude)
{
    // The box takes the focus from the edit: one box per failure.
    if (m_checkingEdit || !edit->isModified())
        return;
    const std::string text = edit->text().left(kPositionTextLimit).toStdString();
    // Parsed into a copy, so a rejected text leaves the position in use untouched.
    LatLon changed = m_position;
    if (latitude ? changed.ParseLatitude(text) : changed.ParseLongitude(text)) {
        edit->setModified(false);
        m_position = changed;
        // The list depends on the position, so an accepted coordinate refills it at once.
        FillChartList();
        return;
    }
    m_checkingEdit = true;
    const int answer = ShowMessageBox(MessageBoxRequest{"Invalid Format", PositionFormatMessage(latitude), MB_OKCANCEL});
    QPointer<QLineEdit> alive(edit);
    m_checkingEdit = false;
    if (!alive)
        return;
    if (answer == IDOK) {
        alive->setFocus();  // still marked modified: checked again when it loses the focus
    } else {
        // Cancel brings back the last accepted coordinate, or an empty field if there was none.
        alive->setText(QString::fromStdString(CoordinateText(m_position, latitude)));
        alive->setModified(false);
    }
}

void COpenChartDlg::changeEvent(QEvent* event)
{
    // The brush follows the palette (night colours change the application's).
    if (event->type() == QEvent::PaletteChange) {
        m_backgroundBrush = pf::Brush::Solid(ColorOf(palette().color(QPalette::Button)));
        if (m_previewArea)
            m_previewArea->update();
    }
    pf::Dialog::changeEvent(event);
}

std::optional<OpenChartChoice> RunOpenChartDialog(const LatLon& position, bool openMaximizedPreset)
{
    COpenChartDlg dialog(nullptr);
    // OnInitDialog, which fills the controls, reads these members, so they are set before DoModal.
    dialog.m_position = position;
    dialog.m_openMaximized = openMaximizedPreset;
    if (dialog.DoModal() != pf::kIdOk || !dialog.m_chosenRecord)
        return std::nullopt;
    OpenChartChoice choice;
    choice.record = dialog.m_chosenRecord;
    // The box was forced on for a chart that needs a frame and off for a grid, so this value
    // already respects the kind of record.
    choice.frameMode = dialog.m_frameChoice ? CHART_MODE_FRAME : CHART_MODE_GRID;
    choice.showQuickView = dialog.m_quickViewChoice;
    choice.maximized = dialog.m_openMaximized;
    choice.position = dialog.m_position;
    return choice;
}

// With nothing open the answer is true. Otherwise it is true as soon as one document outside the
// plan book template has a maximized frame around its first view; if only plan books are open it
// is false.
bool OpenMaximizedPreset(const pf::DocumentList& documents, const pf::DocTemplate* planBookTemplate)
{
    if (documents.empty())
        return true;
    for (const pf::Document* document : documents.Documents()) {
        if (planBookTemplate && document->GetTemplate() == planBookTemplate)
            continue;
        const pf::View* view = document->FirstView();
        const pf::ChildFrame* frame = view ? view->GetParentFrame() : nullptr;
        if (frame && frame->isMaximized())
            return true;
    }
    return false;
}

void InstallOpenChartDialog(std::function<bool()> openMaximizedPreset)
{
    // The hooks can only be replaced as a whole, so the current set is taken out, given this one
    // entry and put back; the other hooks keep their values.
    ChartManagerHooks hooks = SetChartManagerHooks({});
    hooks.openChartDialog = [preset = std::move(openMaximizedPreset)](const LatLon& position) {
        // The preset is asked each time the dialog opens, so it reflects the windows of that
        // moment. An empty function counts as true.
        return RunOpenChartDialog(position, preset ? preset() : true);
    };
    SetChartManagerHooks(std::move(hooks));
}

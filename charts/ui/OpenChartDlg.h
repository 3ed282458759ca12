#pragma once
// The Open Chart dialog (dialog 130): the installed charts at a position (or all of them),
// a QuickView preview and the technical data of the one selected, and how to open it
// (framed, maximised, with its QuickView window). The chart manager runs it through its
// openChartDialog hook and opens what it gives back; the shell installs the hook with
// InstallOpenChartDialog.
//
// The list rows carry the manager's records (g_pChartManager->m_records), which live as
// long as the dialog: only Install... adds records, and the list is refilled after it.
// GUI thread only.
#include "charts/manager/ChartManager.h"
#include "charts/manager/ThumbNail.h"
#include "model/core/LatLon.h"
#include "platform/gui/DrawObjects.h"
#include "platform/widgets/Dialog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CInstalledChart;
class QLineEdit;
class QWidget;

namespace pf {
class DocTemplate;
class DocumentList;
class ListBox;
} // namespace pf

// The technical data of a record as the dialog shows it: lines joined with "\r\n", the
// values after tabs.
std::string OpenChartTechnicalData(const CInstalledChart& record);

class COpenChartDlg : public pf::Dialog {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 130;
    static constexpr int kIdListAll = 1421;
    static constexpr int kIdAvailableAt = 1422;
    static constexpr int kIdLatitude = 1958;
    static constexpr int kIdLongitude = 1959;
    static constexpr int kIdList = 1002;
    static constexpr int kIdPreview = 1955;
    static constexpr int kIdCreateQuickView = 1988;
    static constexpr int kIdNotAvailable = 1992;
    static constexpr int kIdMaximized = 1956;
    static constexpr int kIdQuickView = 1957;
    static constexpr int kIdFrame = 1500;
    static constexpr int kIdTechnicalData = 1549;
    static constexpr int kIdInstall = 1184;
    static constexpr int kIdHelp = 1291;
    // The position edits read at most this many characters.
    static constexpr int kPositionTextLimit = 20;
    // The technical data's tab stops, in dialog units.
    static constexpr int kTabStopDu = 32;

    explicit COpenChartDlg(QWidget* parent = nullptr);
    ~COpenChartDlg() override;

    pf::Brush m_backgroundBrush;       // fills the preview area: the dialog's button face
    bool m_frameChoice = false;        // 1500
    bool m_openMaximized = false;      // 1956; the caller presets it
    bool m_quickViewChoice = false;    // 1957
    CInstalledChart* m_chosenRecord = nullptr;  // set by OK
    LatLon m_position;                 // set by the caller; undefined after OK with List All
    bool m_userFrameChoice = false;    // the user's last state of 1500
    bool m_createButtonShown = false;  // 1988 is visible
    std::unique_ptr<CThumbNail> m_preview;  // the selected record's QuickView, or null

    // The record of the selected row, or null.
    CInstalledChart* SelectedRecord() const;
    // The preview area inside frame 1955, in the frame's coordinates.
    pf::Rect PreviewArea() const;
    // Where the preview picture goes in the frame (empty without a preview).
    pf::Rect PicturePlacement() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    pf::ListBox* List() const;
    void FillChartList();
    void OnSelChange();
    void UpdatePreview();
    void ShowTechnicalData(const CInstalledChart* record);
    void OnCreateQuickViewNow();
    void OnListAllCharts();
    void UpdatePositionEnables();
    void CheckPositionEdit(QLineEdit* edit, bool latitude);
    void PaintPreview(QWidget& area);
    void ShowCreateButton(bool shown);

    QWidget* m_previewArea = nullptr;  // a child of frame 1955 covering PreviewArea()
    bool m_checkingEdit = false;       // a position edit's box is open
};

// Runs the dialog at the position with Open Maximized preset: the choice, or nothing for
// any answer but OK.
std::optional<OpenChartChoice> RunOpenChartDialog(const LatLon& position, bool openMaximizedPreset);

// Open Maximized's preset: true when no document is open, or when the child frame of some
// chart window (the first view of a document; the PlanBook's documents skipped) is
// maximised.
bool OpenMaximizedPreset(const pf::DocumentList& documents, const pf::DocTemplate* planBookTemplate);

// Adds the dialog to the chart manager's hooks (the others stay), its Open Maximized
// preset computed from the open documents at each run.
void InstallOpenChartDialog(std::function<bool()> openMaximizedPreset);

#pragma once
// The PlanBook's Tracks page (dialog 218): the recorded tracks in the manager's order with
// their vessel, number of points and length. Rows keep their tracks as identities. GUI
// thread only; the rows are built by plain code that reads a live track safely while the
// recording thread appends to it.
#include "planbook/PlanBookPage.h"

#include <cstdint>
#include <vector>

class CNavTrack;

namespace pf {
class ListBox;
} // namespace pf

inline constexpr std::uint32_t IDD_PLAN_TRACKS = 218;

class CPPPlanTracks : public CPlanBookPage {
    Q_OBJECT
public:
    static constexpr int kIdDeleteTrack = 1383;
    static constexpr int kIdProperties = 1387;
    static constexpr int kIdTrackList = 1392;
    static constexpr const char* kActiveTrackCaption = "Cannot Delete Active Track";
    static constexpr const char* kActiveTrackText =
        "The active track cannot be deleted. A track can be deactivated by turning off tracking in the "
        "Vessel's Track Property Page.";

    CPPPlanTracks();

    void OnNavUpdate(int hint, void* object) override;
    std::optional<PrintContent> MakePrintContent() const override;
    bool PrintEnabled() const override;

    CNavTrack* RowTrack(int row) const;
    CNavTrack* SelectedTrack() const;
    pf::ListBox* TrackList() const;

    void OnDeleteTrack();
    void OnTrackProperties();
    void OnTrackSelChange();
    void FillTrackList();

protected:
    bool OnInitDialog() override;
    void OnShowWindow(bool shown) override;
    void OnCommand(int id) override;

private:
    // The track's row replaced in place (appended when it has none), the selection kept.
    void ReplaceTrackRow(const CNavTrack& track);
    void EnableControls();

    std::vector<QWidget*> m_titles;
};

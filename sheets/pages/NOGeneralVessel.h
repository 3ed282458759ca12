#pragma once
// The boat's General page: its name, position and lock, the bearing reference and the
// magnetic variation, the line to the active mark and the predictor line with its length.
// Edits write back when they lose the focus (and only when the user changed them), boxes
// and radios at their click; the refresh never touches the field being typed in, and
// clears the modified flag only of the fields it really refilled. GUI thread.
#include "platform/widgets/PropertySheet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CCorvexEdit;
class CNavVesselBase;

// The variation as a number alone (-180 to 180, east positive) or a number from -180 to 180
// followed by E or W (either case; W negates it, so "-19.40 W" is 19.40 E); anything else
// gives nothing.
std::optional<double> ParseMagneticVariation(std::string_view text);
// "%3.2lf %c" of the magnitude with E (east), W (west) or a blank (zero).
std::string FormatMagneticVariation(double variationDeg);
// The predictor length, in ms of travel, that a minutes text gives: its leading number
// (0 for none), cut to whole minutes when `wholeMinutes`, negative as 0, at most 360
// minutes; rounded half away from zero.
int PredictorMsFromText(std::string_view text, bool wholeMinutes);

class CNOGeneralVessel : public pf::PropertyPage {
    Q_OBJECT
public:
    static constexpr std::uint32_t kResourceId = 192;
    static constexpr int kPredictorMaxMs = 21600000;  // 360 minutes

    CNOGeneralVessel();

    // The boat the page shows (not owned), null until the sheet selects it.
    void SetVessel(CNavVesselBase* vessel);
    CNavVesselBase* Vessel() const { return m_vessel; }

    // From the boat: with positionOnly the latitude and longitude only, else every field.
    void UpdateFields(bool positionOnly);

    CCorvexEdit* Edit(int id) const;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    void OnPositionLost(bool latitude);
    void OnNameLost();
    void OnVariationLost();
    void OnMinutesLost();
    void OnBearings(bool trueBearings);
    void OnLock();
    void OnActiveLine();
    void OnPredictor();
    void EnableVariation(bool enable);
    void ShowVariation();
    // The hint with the boat, from no sender.
    void Broadcast(int hint);

    CNavVesselBase* m_vessel = nullptr;
};

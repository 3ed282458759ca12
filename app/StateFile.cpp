/*
 * Reads and writes the window records field by field, each reader taking the fields in the order
 * its writer puts them. Nothing but the archive's position links the functions, so a field added
 * or moved on one side must be added or moved on the other. The header reader checks each length
 * before it uses it and reports the offset at which the bad field starts.
 */
#include "app/StateFile.h"

#include "platform/core/Archive.h"
#include "platform/core/ArchiveError.h"

#include <algorithm>
#include <array>

std::int32_t ReadSavedWindowCount(pf::Archive& ar)
{
    // A count below 0 names no window.
    return std::max(ar.ReadInt32(), std::int32_t(0));
}

SavedWindowHeader ReadSavedWindowHeader(pf::Archive& ar)
{
    SavedWindowHeader header;
    // Taken before the read, so that the error names the start of the field and not its end.
    std::uint64_t at = ar.Offset();
    if (ar.ReadInt32() != pf::WindowPlacement::kLength)
        throw pf::ArchiveError(pf::ArchiveError::Cause::Generic, at, "placement length other than 44");
    std::array<std::uint8_t, 44> placement{};
    ar.ReadBytes(placement);
    header.placement = pf::WindowPlacement::FromBytes(placement);
    at = ar.Offset();
    const std::int32_t length = ar.ReadInt32();
    // Must come before the cast below, where a length of -1 would turn into a huge unsigned count.
    if (length < 0 || length > kMaxSavedChartNameLength)
        throw pf::ArchiveError(pf::ArchiveError::Cause::Generic, at, "chart name length out of range");
    const std::vector<std::uint8_t> name = ar.ReadBlock(std::uint64_t(length));
    // The five bytes "ab", zero, "cd" give the name "ab"; without a zero byte the whole block is
    // the name.
    const auto end = std::find(name.begin(), name.end(), std::uint8_t(0));
    header.name.assign(name.begin(), end);
    header.frameMode = ar.ReadInt32();
    return header;
}

void WriteSavedWindowHeader(pf::Archive& ar, const SavedWindowHeader& header)
{
    ar.WriteInt32(pf::WindowPlacement::kLength);
    ar.WriteBytes(header.placement.ToBytes());
    // The length counts the closing zero byte: a name of 3 bytes is stored as 4, and an empty one
    // as 1.
    ar.WriteInt32(std::int32_t(header.name.size() + 1));
    ar.WriteBytes({reinterpret_cast<const std::uint8_t*>(header.name.data()), header.name.size()});
    ar.WriteUInt8(0);
    ar.WriteInt32(header.frameMode);
}

void WriteSavedViewValues(pf::Archive& ar, const SavedViewValues& v)
{
    for (std::int32_t value : {v.effectiveScale, v.boatPropertiesShown, v.boatOnChart, v.requestedZoom, v.panSector,
                               v.active, v.center.x, v.center.y, v.client.left, v.client.right, v.client.top,
                               v.client.bottom, v.quickView.left, v.quickView.top, v.quickView.right,
                               v.quickView.bottom, v.quickViewShown, v.quickViewAnchor})
        ar.WriteInt32(value);
}

SavedViewValues ReadSavedViewValues(pf::Archive& ar)
{
    // Asks for all 18 values of 4 bytes, 72 bytes, before the first is read.
    ar.RequireRemaining(18, 4);
    SavedViewValues v;
    v.effectiveScale = ar.ReadInt32();
    v.boatPropertiesShown = ar.ReadInt32();
    v.boatOnChart = ar.ReadInt32();
    v.requestedZoom = ar.ReadInt32();
    v.panSector = ar.ReadInt32();
    v.active = ar.ReadInt32();
    // An x of -5 is stored as 0xFFFFFFFB, whose low half 0xFFFB is -5 again as a signed 16-bit
    // number. Only an x from -32768 to 32767 comes back unchanged.
    const std::uint32_t packed = ar.ReadUInt32();
    v.center.x = std::int16_t(std::uint16_t(packed & 0xFFFFu));
    v.center.y = std::int16_t(std::uint16_t(packed >> 16));
    v.center.y = ar.ReadInt32();
    v.client.left = ar.ReadInt32();
    v.client.right = ar.ReadInt32();
    v.client.top = ar.ReadInt32();
    v.client.bottom = ar.ReadInt32();
    v.quickView.left = ar.ReadInt32();
    v.quickView.top = ar.ReadInt32();
    v.quickView.right = ar.ReadInt32();
    v.quickView.bottom = ar.ReadInt32();
    v.quickViewShown = ar.ReadInt32();
    v.quickViewAnchor = ar.ReadInt32();
    return v;
}

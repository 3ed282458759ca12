#include "platform/widgets/CommandTarget.h"

namespace pf {

bool CommandTarget::OnCmdMsg(std::uint32_t, CommandCall&)
{
    return false;
}

} // namespace pf

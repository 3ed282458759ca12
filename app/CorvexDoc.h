#pragma once
// The document of the chart and PlanBook windows. It holds nothing: the program's data
// lives in the process-wide services. The window layer takes it out of the application's
// list of open documents when it starts to close (pf::Document::OnCloseDocument). Only the
// application's templates make it; nothing creates it by class name.
#include "platform/widgets/Document.h"

class CCorvexDoc : public pf::Document {
};

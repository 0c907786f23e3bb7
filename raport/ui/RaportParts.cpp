#include "raport/ui/RaportParts.h"

namespace raport::ui {

RaportHost::~RaportHost() = default;
ReportNodes::~ReportNodes() = default;
TemplateVariables::~TemplateVariables() = default;
TemplateEventLists::~TemplateEventLists() = default;
StartupHint::~StartupHint() = default;

} // namespace raport::ui

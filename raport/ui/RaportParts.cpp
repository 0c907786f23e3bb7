/*
 * Gives the part interfaces their out-of-line virtual destructors, and turns a report-core message
 * into a host message box with its icon mapped to MsgIcon and its line ends made "\n".
 */
#include "raport/ui/RaportParts.h"

#include "raport/core/Generation.h"

namespace raport::ui {

RaportHost::~RaportHost() = default;
ReportNodes::~ReportNodes() = default;
TemplateVariables::~TemplateVariables() = default;
TemplateEventLists::~TemplateEventLists() = default;
StartupHint::~StartupHint() = default;
ReportOutputs::~ReportOutputs() = default;
GenerationWindow::~GenerationWindow() = default;
ReportGeneration::~ReportGeneration() = default;

void RaportHost::tell(const raport::Message& m)
{
    // Only Information and Error carry across; any other core icon shows no icon.
    MsgIcon icon = MsgIcon::None;
    if (m.icon == raport::Message::Icon::Information)
        icon = MsgIcon::Information;
    else if (m.icon == raport::Message::Icon::Error)
        icon = MsgIcon::Error;
    QString text = QString::fromStdString(m.text);
    // "\r\n" is replaced first so that it becomes one "\n". The lone-"\r" pass then catches the
    // rest: "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace('\r', '\n');
    message(text, QString::fromStdString(m.caption), icon);
}

} // namespace raport::ui

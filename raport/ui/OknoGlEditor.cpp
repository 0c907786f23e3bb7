// The template editor's handlers: the report type switch, the time mode, the change mark,
// the chart axis options, the variable grid's menu and the variable browser.
#include "raport/ui/OknoGl.h"
#include "raport/ui/QtText.h"

#include "platform/datetime/DateTime.h"
#include "platform/tables/Tables.h"
#include "raport/ui/DataModule.h"
#include "raport/ui/DateTimePicker.h"
#include "raport/ui/DlgBaza.h"
#include "raport/ui/UiTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

namespace raport::ui {

void TOknoGl::ModifyTempl()
{
    if (loading_ == 0)
        TemplateModified = true;
}

void TOknoGl::ComboTypChange()
{
    TemplateModified = true;
    for (QWidget* p : {TabSheet3, TabWykres, TabZdarzenia, TabOkresy})
        showTab(p, false);
    TabSheet3Hide();
    const int type = editor_->reportType();
    applyTypeLayout(type);
    showTypeTabs(type);
    if (reportKind(type).peakPeriods)
        editor_->setPeakPeriods(defaultPeakPeriods());
}

void TOknoGl::RadioCzasClick() { time_->modeClicked(); }

void TOknoGl::TabelaClick()
{
    if (!dm_)
        return;
    DmTable& t = dm_->TableVariable;
    t.close();
    t.setFolder(DataDir);
    if (!t.open()) {
        // A table that stands there is named by its reason, as it is on the disk.
        message(u(text::VariableTableMissing) + '\n' +
                    (t.reasonNamesFile() ? QString() : DataDir + QStringLiteral("variable.db") + '\n') +
                    QString::fromStdString(t.reason()),
                u(text::Blad), MsgIcon::Error);
        return;
    }
    TDlgBaza d(*this, t);
    if (!d.load()) {
        // The reason names the file, and says so when the table is damaged.
        message(u(text::VariableTableMissing) + '\n' + d.error, u(text::Blad), MsgIcon::Error);
        t.close();
        return;
    }
    runModal(d);
    t.close();
}

} // namespace raport::ui

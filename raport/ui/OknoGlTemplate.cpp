// The template file in and out of the main window's parts. The file itself is the widget-free
// codec of raport/core/Template.h; the parts map its fields onto their controls.
#include "raport/ui/OknoGl.h"
#include "raport/ui/QtText.h"

#include "raport/ui/ColumnFit.h"

#include "platform/ansi/Cp1250.h"
#include "platform/datetime/DateTime.h"
#include "platform/format/Format.h"
#include "raport/ui/DateTimePicker.h"
#include "raport/ui/UiTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

namespace raport::ui {

void TOknoGl::applyTypeLayout(int type)
{
    const uint8_t fields = reportKind(type).fields;
    editor_->setLayoutFields(fields);
    grid_->showColumnsFor(type);
}

void TOknoGl::showTab(QWidget* page, bool visible)
{
    PageControl1->setTabVisible(PageControl1->indexOf(page), visible);
}

void TOknoGl::showTypeTabs(int type)
{
    const uint8_t tabs = reportKind(type).tabs;
    showTab(TabSheet3, tabs & ttVariables);
    showTab(TabWykres, tabs & ttChart);
    showTab(TabZdarzenia, tabs & ttEvents);
    showTab(TabOkresy, tabs & ttPeriods);
}

void TOknoGl::applyTemplate(const ReportTemplate& t, ApplyMode mode)
{
    ++loading_;
    time_->applyTemplate(t);
    editor_->applyFields(t);
    lists_->apply(t);
    if (mode == ApplyMode::Reset || reportKind(editor_->reportType()).peakPeriods)
        editor_->setPeakPeriods(t.periods);
    grid_->setRows(t.rows);
    // The same rule as a click on the time mode.
    time_->applyMode(false);

    if (mode == ApplyMode::Load) {
        editor_->setTitle(NodeName); // the title line of the file is not used
        Memo2->setPlainText(editor_->headerText());
        editor_->takeLimits();
        applyTypeLayout(editor_->reportType());
    } else {
        Memo2->clear();
        editor_->resetLimits();
    }
    --loading_;
}

bool TOknoGl::templateFromControls(ReportTemplate& t, bool strict)
{
    TemplateHeader& h = t.head;
    h = TemplateHeader{};
    h.flags = 0;
    time_->readMode(t);
    lists_->store(t);

    // 1. The flags and the charts; a chart number that does not convert is told first.
    if (!editor_->readFields(t, strict))
        return false;
    // 2.
    if (!time_->readTemplate(t, strict))
        return false;
    t.periods = editor_->peakPeriods();
    t.rows = gridRows();
    return true;
}

bool TOknoGl::LoadTemplate(const QString& path)
{
    const TemplateError e = loadTemplateFrom(path);
    return e.ok();
}

TemplateError TOknoGl::loadTemplateFrom(const QString& path)
{
    // 1. The editor is cleared first; it stays so when the file cannot be read.
    ++loading_;
    editor_->clearHeader();
    Memo2->clear();
    grid_->setRows({});
    --loading_;
    ReportTemplate t;
    const TemplateError e = loadTemplateFile(path.toStdString(), t);
    if (e.code == TemplateError::CannotOpen)
        return e;
    if (!e.ok()) {
        message(QString::fromStdString(e.message()), u(text::Blad), MsgIcon::Error);
        return e;
    }
    applyTemplate(t, ApplyMode::Load);
    return e;
}

bool TOknoGl::saveTemplateTo(const QString& path, bool noteMarkKept)
{
    ReportTemplate t;
    if (!templateFromControls(t, true))
        return false;
    const TemplateError e = saveTemplateFile(path.toStdString(), t);
    if (!e.ok()) {
        QString text = QString::fromStdString(e.message());
        if (noteMarkKept)
            text += '\n' + u(text::TemplateNotSaved);
        message(text, u(text::Blad), MsgIcon::Error);
        return false;
    }
    // 6. The report-time limits follow the template's limits that are offered.
    editor_->limitsSaved();
    return true;
}

bool TOknoGl::SaveTemplate(const QString& path) { return saveTemplateTo(path, false); }

void TOknoGl::ResetTemplate()
{
    ReportTemplate t;
    templateFromControls(t, false); // keeps the summary, the event filter and the title
    resetTemplate(t);
    applyTemplate(t, ApplyMode::Reset);
    if (TemplateEditing && PageControl1->isTabVisible(PageControl1->indexOf(TabTyp)))
        showTypeTabs(editor_->reportType());
}

int TOknoGl::LoadNodeTemplate(const QString& fileName)
{
    const QString path = ConfigDir + fileName;
    if (!QFileInfo::exists(path) || !LoadTemplate(path))
        ResetTemplate();
    return editor_->reportType();
}

void TOknoGl::BtnOtworzClick()
{
    const QString path =
        services_.files->openFile(this, ConfigDir, u(text::TemplateFilter), QStringLiteral("rap"));
    if (path.isEmpty())
        return;
    // The template's edits are offered for saving before another one takes their place.
    if (!templateEditsSettled())
        return;
    LoadTemplate(path);
    SetTemplateEditing(true);
    // The loaded content is not yet in the selected report's own file.
    TemplateModified = true;
}

void TOknoGl::BtnZapiszClick()
{
    // The mark is cleared only when the template was written.
    if (saveTemplateTo(TemplatePath, true))
        TemplateModified = false;
}

void TOknoGl::BtnZapiszJakoClick()
{
    const QString path =
        services_.files->saveFile(this, ConfigDir, u(text::TemplateFilter), QStringLiteral("rap"));
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path) &&
        ask(u(raport::text::FileExists) + '\n' + path + '\n' + u(raport::text::Replace), MsgResult::Yes) !=
            MsgResult::Yes)
        return;
    SaveTemplate(path);
}

void TOknoGl::BtnNowyClick()
{
    if (ask(u(text::NewTemplateQuestion), MsgResult::No) != MsgResult::No) {
        ResetTemplate();
        TemplateModified = true;
    }
}

void TOknoGl::TabSheet3Hide()
{
    grid_->leave();
}

} // namespace raport::ui

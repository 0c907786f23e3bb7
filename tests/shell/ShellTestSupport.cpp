#include "tests/shell/ShellTestSupport.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include "kalvero/app/MainForm.h"

namespace kalvero::test {

namespace {

QWidget* MdiChild(TMainForm* main, const char* name)
{
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    if (main)
        main->MdiArea()->addSubWindow(w)->show();
    return w;
}

} // namespace

QWidget* RecordingParts::CreateAlarmWindow()
{
    Note("CreateAlarmWindow");
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("WAlarms"));
    return w;
}

QWidget* RecordingParts::CreateTrendWindow()
{
    Note("CreateTrendWindow");
    return MdiChild(main_, "Wykresy");
}

QWidget* RecordingParts::CreateTableWindow()
{
    Note("CreateTableWindow");
    return MdiChild(main_, "Tabele");
}

void RecordingParts::Attach(TMainForm& main)
{
    main_ = &main;
    screens.Attach(main);
}

} // namespace kalvero::test

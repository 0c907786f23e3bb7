/*
 * Hands a TMainForm plain QWidgets named and titled like its real alarm, trend and table windows,
 * noting each creation by name through Note. Trend and table windows join the form's MDI area only
 * after Attach has stored the form. The alarm window is never added there.
 */
#include "tests/shell/ShellTestSupport.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include "kalvero/app/MainForm.h"

namespace kalvero::test {

namespace {

// Named and captioned as the real window.
QWidget* MdiChild(TMainForm* main, const char* name, const char* caption)
{
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    w->setWindowTitle(QString::fromUtf8(caption));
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
    return MdiChild(main_, "Wykresy", "Wykresy");
}

QWidget* RecordingParts::CreateTableWindow()
{
    Note("CreateTableWindow");
    return MdiChild(main_, "Tabele", "Tabela");
}

void RecordingParts::Attach(TMainForm& main)
{
    // Must come before the Create calls, or MdiChild gets a null form and leaves the windows
    // unparented.
    main_ = &main;
    screens.Attach(main);
}

} // namespace kalvero::test

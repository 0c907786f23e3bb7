#include "kalvero/screens/ScreenPart.h"

#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "kalvero/screens/Okno.h"
#include "platform/binio/ByteStream.h"
#include "platform/fileio/AtomicFile.h"

Q_LOGGING_CATEGORY(lcScreenPart, "kalvero.screens")

namespace kalvero {

void TScreenWindowsPart::LoadScreens(QMdiArea& area, const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return;
    const auto bytes = platform::readFile(file.string());
    if (!bytes)
        return;
    platform::ByteReader in(bytes->data(), bytes->size());
    while (in.pos() < in.size()) {
        QPointer<TOkno> previous = Okno;
        auto* w = new TOkno(area);
        try {
            w->LoadFromStream(in);
        } catch (const std::exception& e) {
            // A damaged record ends loading without a message; the windows before it stay,
            // and the last of them stays the current screen window.
            qCWarning(lcScreenPart) << "Obrazy.gfc:" << e.what();
            w->Free();
            Okno = previous;
            break;
        }
    }
}

bool TScreenWindowsPart::SaveScreens(QMdiArea& area, const std::filesystem::path& file, std::string* error)
{
    platform::ByteWriter out;
    // From the bottom of the window stack to the top, so reading the file in order restores
    // the stacking.
    for (QMdiSubWindow* frame : area.subWindowList(QMdiArea::StackingOrder))
        if (TOkno* w = ScreenWindowOf(frame))
            w->SaveToStream(out);
    return platform::writeFileAtomic(file.string(), out.data(), error);
}

void TScreenWindowsPart::NewScreenWindow(QMdiArea& area, bool editing)
{
    auto* w = new TOkno(area);
    w->Obraz1Click();
    w->FormShow(editing);
}

bool TScreenWindowsPart::DeleteScreenWindow(QMdiSubWindow* frame)
{
    TOkno* w = ScreenWindowOf(frame);
    if (!w)
        return false;
    w->Free();
    return true;
}

QWidget* TScreenWindowsPart::CurrentScreenWindow() const { return Okno; }

void TScreenWindowsPart::FreeCurrentScreenWindow()
{
    if (!Okno)
        return;
    TOkno* current = Okno;
    Okno.clear();
    current->Free();
}

void TScreenWindowsPart::ShowScreens(QMdiArea& area, bool editing)
{
    for (QMdiSubWindow* frame : area.subWindowList())
        if (TOkno* w = ScreenWindowOf(frame))
            w->FormShow(editing);
}

} // namespace kalvero

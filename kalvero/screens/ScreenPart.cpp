#include "kalvero/screens/ScreenPart.h"

#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "kalvero/screens/Okno.h"
#include "kalvero/screens/ScreenServices.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "kalvero/frame/ShellServices.h"
#include "platform/binio/ByteStream.h"
#include "platform/fileio/AtomicFile.h"

Q_LOGGING_CATEGORY(lcScreenPart, "kalvero.screens")

namespace kalvero {

namespace {

// "Obrazy.gfc: okno Hala („Hala główna”), strona „Kotłownia”, tabela Tabela1: ...", a line
// for each note of the window just read.
std::string ReadNotesOf(const TOkno& window, const std::vector<TReadNotes::Note>& notes)
{
    std::string lines;
    for (const TReadNotes::Note& note : notes) {
        if (!note.element)
            continue;
        QString where = QStringLiteral("Obrazy.gfc: okno %1 („%2”)").arg(window.objectName(), window.windowTitle());
        if (const auto* page = qobject_cast<const TPTabSheet*>(note.element->parentWidget()))
            where += QStringLiteral(", strona „%1”").arg(page->Caption());
        lines += (where + QStringLiteral(", ") + note.text + QStringLiteral(".\n")).toStdString();
    }
    return lines;
}

} // namespace

TScreenWindowsPart::~TScreenWindowsPart()
{
    // The host is gone by now; only the tree it lent is compared.
    if (system_ && ScreenServices().system == system_)
        ScreenServices() = TScreenServices{};
}

void TScreenWindowsPart::Attach(TShellHost& host)
{
    system_ = &host.System();
    ScreenServices().system = system_;
    ScreenServices().clock = host.Environment().clock;
    ScreenServices().programFolder = ProgramFolderOf(host.Environment());
    ScreenServices().changed = [&host] { host.NoteChange(); };
}

TScreensLoad TScreenWindowsPart::LoadScreens(QMdiArea& area, const std::filesystem::path& file)
{
    ScreenServices().configurationFolder = QString::fromStdString(file.parent_path().string());
    TScreensLoad result;
    // Only a missing file means no screens; anything else that cannot be read is said, as a
    // damaged record is. Nothing but a regular file is opened (a pipe would block the start).
    const platform::FileContent content = platform::readFileOrProblem(file.string());
    if (content.problem == platform::FileProblem::Missing)
        return result;
    if (content.problem != platform::FileProblem::None) {
        result.problem = content.problem;
        result.message = "Obrazy.gfc: nie odczytano żadnego okna, nie można otworzyć pliku " + file.string() + ": " +
                         platform::fileProblemText(content.problem) + ".";
        return result;
    }
    platform::ByteReader in(content.bytes.data(), content.bytes.size());
    // What the elements changed of what they read, one line each, before any damage.
    std::string changed;
    TReadNotes notes;
    for (int record = 1; in.pos() < in.size(); ++record) {
        QPointer<TOkno> previous = Okno;
        const size_t start = in.pos();
        auto* w = new TOkno(area);
        try {
            w->LoadFromStream(in);
        } catch (const std::exception& e) {
            // The windows before the damaged record stay, the last of them the current one;
            // the file is not touched until the user saves.
            qCWarning(lcScreenPart) << "Obrazy.gfc: record" << record << "at byte" << start << ":" << e.what();
            w->Free();
            Okno = previous;
            result.damagedRecord = record;
            result.damagedAt = start;
            result.message = changed + "Obrazy.gfc: nie można odczytać okna " + std::to_string(record) + " (bajt " +
                             std::to_string(start) + "): " + e.what() + ". Odczytane okna przed nim: " +
                             std::to_string(record - 1) + "; plik pozostaje bez zmian do zapisania konfiguracji.";
            return result;
        }
        changed += ReadNotesOf(*w, notes.Take());
    }
    if (!changed.empty())
        changed.pop_back(); // the last line's break
    result.message = std::move(changed);
    return result;
}

std::vector<uint8_t> TScreenWindowsPart::EncodeScreens(QMdiArea& area)
{
    platform::ByteWriter out;
    // From the bottom of the window stack to the top, so reading the file in order restores
    // the stacking.
    for (QMdiSubWindow* frame : area.subWindowList(QMdiArea::StackingOrder))
        if (TOkno* w = ScreenWindowOf(frame))
            w->SaveToStream(out);
    return std::move(out.data());
}

bool TScreenWindowsPart::SaveScreens(QMdiArea& area, const std::filesystem::path& file, std::string* error)
{
    ScreenServices().configurationFolder = QString::fromStdString(file.parent_path().string());
    std::vector<uint8_t> bytes;
    try {
        bytes = EncodeScreens(area);
    } catch (const std::exception& e) {
        // Nothing is written: the file on disk stays as it was.
        if (error)
            *error = e.what();
        return false;
    }
    // Through a temporary file and a rename: a failed write leaves the old file whole.
    return platform::writeFileAtomic(file.string(), bytes, error);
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

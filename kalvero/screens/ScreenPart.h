#pragma once
// TScreenWindowsPart: the main window's screen part on TOkno and the screens file Obrazy.gfc,
// a plain sequence of screen records with no header and no count.
#include "kalvero/frame/ShellParts.h"

namespace kalvero {

class TScreenWindowsPart final : public TScreenPart {
public:
    ~TScreenWindowsPart() override;
    // The screens resolve their paths in the host's tree and read the host's clock.
    void Attach(TShellHost& host);

    TScreensLoad LoadScreens(QMdiArea& area, const std::filesystem::path& file) override;
    bool SaveScreens(QMdiArea& area, const std::filesystem::path& file, std::string* error) override;
    std::vector<uint8_t> EncodeScreens(QMdiArea& area) override;
    void NewScreenWindow(QMdiArea& area, bool editing) override;
    bool DeleteScreenWindow(QMdiSubWindow* frame) override;
    QWidget* CurrentScreenWindow() const override;
    void FreeCurrentScreenWindow() override;
    void ShowScreens(QMdiArea& area, bool editing) override;

private:
    TSystem* system_ = nullptr;
};

} // namespace kalvero

#pragma once
// The Generate command on the window's behalf: the time range and the grid checked, the reader
// of the report type run into the work table "~temp.db" while the progress window shows how far
// it got, and the results of the run kept for the output commands.
#include <chrono>

#include "raport/ui/RaportParts.h"

namespace raport::ui {

class ReportGenerationPart : public ReportGeneration {
public:
    ReportGenerationPart(RaportHost& host, GenerationWindow& window) : host_(host), window_(window) {}

    void generate() override;
    const GenerationResults& results() const override { return results_; }
    GenerationResults& results() { return results_; }
    // How often a walk updates the progress window and handles window messages.
    void setProgressEvery(std::chrono::milliseconds every) { progressEvery_ = every; }

private:
    RaportHost& host_;
    GenerationWindow& window_;
    GenerationResults results_;
    std::chrono::milliseconds progressEvery_{30};
};

} // namespace raport::ui

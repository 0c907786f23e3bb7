// What each place that treats kinds alike answers for a kind code: the properties dialog's page
// and help, the Alarm table's device rows, the DDE server and the device parameter dialog. Each
// place keeps its own rule, so the answers differ at the edges of the device codes.
#include <gtest/gtest.h>

#include "kalvero/archive/DataModule.h"
#include "kalvero/devdialogs/ProgramPresenter.h"
#include "kalvero/editor/PropertyPages.h"
#include "kalvero/links/SvrDde.h"

namespace kalvero {
namespace {

TEST(KindRules, EachPlaceAnswersByItsOwnRule)
{
    const struct {
        int32_t kind;
        int page;
        int help;
        bool alarmRow; // devices 80 to 199 and the codes with 4 in bits 8 to 15
        bool dde;      // 64 to 203 and 1024 to 1279
        bool tree;     // 50 to 199, 1024 to 1279 and the TCP lists
    } cases[] = {
        {5, kPageVariable, 119, false, false, false},       // a register data type without a row
        {9, kPageVariable, 123, false, false, false},       // expression
        {79, kPageDevice, 0, false, true, true},            // display clock, below the Alarm table's devices
        {80, kPageDevice, 118, true, true, true},           // register driver
        {83, kPageDevice, 118, true, true, true},           // event-logging concentrator
        {84, kPageDevice, 118, true, true, true},           // digital display
        {88, kPageDevice, 118, true, true, true},           // generic Modbus device
        {150, kPageDevice, 118, true, true, true},          // no row, among the register drivers
        {192, kPageDevice, 118, true, true, true},          // the highest driver code below 200
        {200, kPageEmpty, 0, false, true, false},           // system list
        {202, kPageEmpty, 0, false, true, false},           // alarm list
        {203, kPageEmpty, 0, false, true, false},           // expression list
        {204, kPageArchive, 124, false, false, false},      // archive list: a link row, not a device row
        {209, kPageDdeClient, 120, false, false, false},
        {210, kPageTcpClient, 121, false, false, true},
        {211, kPageDevice, 0, false, false, false},         // averages device: period only
        {300, kPageDevice, 0, false, false, false},         // link list: period only
        {1000, kPageEmpty, 0, false, false, false},         // the template catalogue
        {1204, kPageDevice, 0, true, true, true},           // a model above 1024: no help topic
        {1280, kPageEmpty, 0, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(PageForKind(c.kind), c.page);
        EXPECT_EQ(HelpTopicForKind(c.kind), c.help);
        EXPECT_EQ(IsDeviceKind(c.kind), c.alarmRow);
        EXPECT_EQ(TSvrDde::IsPublishedKind(c.kind), c.dde);
        EXPECT_EQ(HasParameterTree(c.kind), c.tree);
    }
}

} // namespace
} // namespace kalvero

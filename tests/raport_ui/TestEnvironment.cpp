// The Qt application of the test binary.
#include "UiTestSupport.h"

static ::testing::Environment* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new uitest::QtEnvironment);

#pragma once
// kalvero-cfg screens dump FILE / screens roundtrip IN OUT: the screens file, record by record.
int ScreensMain(int argc, char** argv);

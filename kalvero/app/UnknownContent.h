#pragma once
// What a configuration that loaded holds and the program does not know: a child whose stored
// kind code names no kind, a port record with a field no port can take. Such a file loads as
// always and those objects and records stay as they were read; the program names the first of
// each at load (the message and the Events table) and writes the file only when the user saves.
#include <string>
#include <vector>

#include <QString>

#include "kalvero/model/PortRecord.h"

namespace kalvero {

class TSystem;

struct TUnknownContent {
    // The message naming the file and the first object and port; empty when there is nothing.
    QString message;
    // One Events description per finding (Windows-1250), each beginning with the file's name.
    std::vector<std::string> events;
};

TUnknownContent FindUnknownContent(TSystem& system, const PortRecords& ports, const QString& path);

} // namespace kalvero

#pragma once
// Where "Program Raport" finds the report program: in the program folder when the plant keeps
// one there, else the one that comes with Kalvero, beside its executable (the build links it
// there, an install puts both programs in one bin folder).
#include <QString>
#include <QStringList>

namespace kalvero {

struct TProgramLookup {
    QString program;   // the first program found; empty when none was
    QStringList tried; // every path looked at, in order, up to the one found
};

// The first of the folders that holds an executable file of that name; a folder named twice is
// looked into once.
TProgramLookup FindProgram(const QString& fileName, const QStringList& folders);

} // namespace kalvero

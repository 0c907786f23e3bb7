#pragma once
// File dialogs tell a file's type and icon by its name alone. Qt's own guess reads the file when
// its name says nothing, in the GUI thread: a folder such as /proc holds files whose read never
// returns (kmsg), and the program would stop there, past even the end signals.
class QApplication;
class QFileSystemModel;

namespace platform {

// From now on every file dialog of the application, from its making, reads no file it lists:
// not to show it, not to start on it. Only the file the user chooses is opened, by the caller.
void installFileTypesByName(QApplication& app);

// The same for a model of folders or files a window builds itself.
void typeFilesByName(QFileSystemModel& model);

} // namespace platform

#pragma once
// Where the sockets of our DDE stand-in live and how they are opened (see DdeWire.h for what
// goes over them). Results are descriptors or -errno; reasons for the user in *error.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform::dde {

// The folder of the service sockets: $XDG_RUNTIME_DIR/kalvero-dde when the runtime folder is
// set (an absolute path), else /tmp/kalvero-dde-<uid>. Not created here.
std::filesystem::path DefaultSocketFolder();

// Creates the folder with mode 0700 when missing; an existing one must be a real folder (not
// a link) owned by this user, and is narrowed to 0700. False with the reason otherwise.
bool PrepareSocketFolder(const std::filesystem::path& folder, std::string* error = nullptr);

// <folder>/<service in lower case>.dde. Empty when the service name is empty, holds a slash
// or a zero byte, or when the path would not fit a socket address.
std::filesystem::path SocketPath(const std::filesystem::path& folder, std::string_view service);

// A listening, non-blocking socket bound to path, made 0600. A socket file that nobody
// answers on is a stale one left by a crash: it is removed first. A live server at path, or
// any other file there, gives -EADDRINUSE.
int ListenAt(const std::filesystem::path& path, std::string* error = nullptr);

// A non-blocking, close-on-exec connection to the socket at path, or -errno (-ENOENT when no
// server ever published there, -ECONNREFUSED when it is gone, -EAGAIN when it does not
// accept).
int ConnectTo(const std::filesystem::path& path);

} // namespace platform::dde
